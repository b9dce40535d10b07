// The first program: probes the display and shows the settings dialog before the demo starts.
#include "program/program.h"

int main(int argc, char** argv) { runProgram(joinArguments(argc, argv), true); }

// The second program: starts the demo at once with the settings of its command line.
#include "program/program.h"

int main(int argc, char** argv) { runProgram(joinArguments(argc, argv), false); }

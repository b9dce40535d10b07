#include "engine/fatal_exit.h"

#include <cstdlib>
#include <iostream>

namespace {

void (*beforeFatalExit)() = nullptr;

}  // namespace

void setBeforeFatalExit(void (*prepare)()) { beforeFatalExit = prepare; }

void fatalExit(int code) {
  // The line that says why comes before anything an exit handler might print or hang on.
  std::cout.flush();
  if (beforeFatalExit) beforeFatalExit();
  std::exit(code);
}

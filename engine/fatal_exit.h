// Ending the process for a fault that nothing can draw past (a render target or shadow map whose
// framebuffer is incomplete, a driver that lacks what the drawing needs, no OpenGL window).
//
// These ways out skip the program's own exit path, yet the program may have to know that it is
// ending before any exit handler runs: handlers registered late (the editor's block lists', Mesa's)
// run first, and a stop signal during them must already find the process ending.
#pragma once

// Makes `prepare` run first in every fatalExit, before std::exit runs any exit handler. Null: none.
void setBeforeFatalExit(void (*prepare)());

// Flushes standard output, runs the preparation set, then std::exit(code).
[[noreturn]] void fatalExit(int code);

// Test support: the signal state a process a test starts begins with. A test program may itself be
// started with signals ignored (from nohup or a script's background job) or blocked; what it starts
// must not inherit them, or a test of how a program stops or ends sees its caller's setting instead
// of the program's own.
#pragma once

// Puts every ignored signal back at its default action and empties the calling thread's signal mask.
// Handlers stay (an exec resets them to the default action; in a test's own child they are the
// sanitizer's). Only async-signal-safe calls: it runs in a child between fork and exec.
void resetSignalsToDefaults();

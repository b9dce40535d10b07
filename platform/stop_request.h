// Requests to stop the program from outside: SIGINT (Ctrl+C) and SIGTERM.
//
// The handler only notes the request; the program acts on it where it checks (the settings dialog's
// wait for input, between the steps of loading, every frame) and ends through its ordinary exit
// path, which undoes a full-screen mode switch. SDL 1.2 would otherwise turn both signals into a quit
// event, which nothing can tell from a window's close request and which nothing reads while the demo
// loads. SDL installs its own handlers only where a signal still has its default action, so
// installStopRequestHandlers must run before SDL is initialised.
//
// A second request, or any once the exit path has begun, ends the process at once with the signal's
// default action: the first one cannot be honoured while a library holds the program up (an X
// teardown that waits for ever, SDL's full-screen window opening that waits for another program's
// pointer grab, a sound library stuck in its set-up), and the user must still be able to end it.
#pragma once

// Installs the handler for SIGINT and SIGTERM where a signal has its default action (one that the
// process was started with ignored stays ignored), and makes `stop` what honourStopRequest runs.
void installStopRequestHandlers(void (*stop)());

// True once SIGINT or SIGTERM has arrived since the handlers were installed, or once
// noteStopUnderway has been called. Long steps check it to give up early.
bool stopRequested();

// Tells that the process is ending (its exit path has begun): from here on a SIGINT or SIGTERM ends
// it at once, as a second request does.
void noteStopUnderway();

// Runs the stop function when a stop has been requested (it ends the process); otherwise, once a
// stop is under way, and in a process that installed no handlers, does nothing.
void honourStopRequest();

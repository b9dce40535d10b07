// The X authority the virtual server and the program share: one new cookie, in a file that exists
// only in memory (memfd), so that nothing of it stays on disk whatever ends the launcher.
#pragma once

#include <string>

// A close-on-exec descriptor of an authority file holding one new MIT-MAGIC-COOKIE-1 entry that
// stands for every display, or -1 with errno set.
int newXAuthority();

// The path under which a process that inherits `descriptor` opens that file: Xvfb reads its -auth
// file at its start and at each reset, Xlib reads XAUTHORITY at each connection; the path holds as
// long as the process keeps the descriptor, and nothing has to be removed afterwards.
std::string inheritedFilePath(int descriptor);

// Empty when inheritedFilePath(descriptor) opens that very file here, else why not. Where /proc is
// missing (some containers and chroots) or belongs to another pid namespace, the path names no file
// or another one: the server would load no cookie and let every local client in.
std::string whyInheritedFilePathFails(int descriptor);

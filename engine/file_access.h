// Opening data files for reading and replacing files safely, free of OpenGL.
#pragma once

#include <cstdio>
#include <string>

// Opens `path` for reading in binary mode. Anything but a regular file (a folder, a named pipe, a
// device) is refused, and the open itself never blocks, so a named pipe without a writer cannot
// hang the caller. Returns null on failure, with `reason` (when given) set to why: the system's
// message for the failed open ("No such file or directory", "Permission denied", ...) or "not a
// regular file". The caller closes the file.
FILE* openRegularFile(const std::string& path, std::string* reason = nullptr);

// Replaces the contents of the regular file at `path`, or creates it, with `size` bytes: they are
// written into a new temporary file in the same folder (named after `path`, cut short where needed
// so that it fits wherever `path` fits), every write, the flush to disk and the close are checked,
// and only then is the temporary file renamed over `path` (a link is followed to the file it names;
// a link to nothing or a loop of links is refused). An existing file keeps its permission bits; a
// new one gets 0666 less the umask. Nothing but a regular file or a missing path is replaced, and
// an existing file that may not be written is left alone. On failure the only file removed is the
// temporary one, whatever `path` names stays as it was, and `reason` says why. Not safe against
// other threads changing the umask.
bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& reason);

// Makes the stop signals SIGINT, SIGTERM, SIGHUP and SIGQUIT, where they have their default action,
// remove the temporary file of a replaceFile under way before they end the process as they
// otherwise would (SIGQUIT with its core dump): an interrupted replacement then leaves nothing behind. The first of them to come does so and ends the process;
// one that comes meanwhile finds the default action. For a process that replaces one file at a time
// with no other thread running meanwhile: replaceFile holds the signals back only in its own thread
// while it records the file's name. Other threads may run while no file is replaced: a signal one of
// them takes then finds no temporary file and ends the process all the same. A signal the process
// was started with ignored stays ignored.
void removeTemporaryFileOnStopSignals();

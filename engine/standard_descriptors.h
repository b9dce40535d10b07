// The standard descriptors of a process started with some of them closed.
//
// A closed descriptor 0, 1 or 2 is taken by the next file or connection the process opens, and what
// is meant for standard output or error then goes there: into an output file, or into the X
// server's connection, which leaves the demo frozen for good. Programs call this first in main,
// before anything opens a file.
#pragma once

// Opens /dev/null on each of the descriptors 0 (for reading), 1 and 2 (for writing) that is closed;
// open ones stay as they are. There is nothing to report a failure on, so a descriptor that cannot
// be opened stays closed.
void openClosedStandardDescriptors();

// What the virtual X server writes (its standard error): kept in memory, and on failure only its last
// lines are shown, since a server that fails can write hundreds of thousands of lines, the reason last.
#pragma once

#include <string>

// A close-on-exec descriptor of an empty file in memory, or -1 with errno set.
int newServerMessagesFile();

// The last `count` lines of the file, each ending in a newline.
std::string lastLines(int file, int count);

// Test support: watching processes a test has started, and what they started, through /proc.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid);

bool isStopped(pid_t pid);

// Whether `signal` waits to be delivered to the process (sent to it, blocked or while it is stopped).
bool isPending(pid_t pid, int signal);

// Whether `signal` is ignored in the process (its disposition, not whether it is blocked).
bool isIgnored(pid_t pid, int signal);

// Whether the process is gone or on its way out: it has begun to exit, or SIGKILL waits for it (as a
// parent's death signal leaves it).
bool isEnding(pid_t pid);

// The live processes whose environment holds `entry` ("NAME=VALUE"): a test gives a run an entry of
// its own, which everything the run starts inherits, to find what outlived it.
std::vector<pid_t> processesCarrying(const std::string& entry);

// An environment entry no other run of this process, nor of another test process, carries.
std::string uniqueMarkEntry();

// Polls until `holds` is true (true) or `timeoutMs` passes (false).
bool waitUntil(const std::function<bool()>& holds, int timeoutMs);

// A library with thread-local data of its own, for the leak check test: loaded with dlopen, so
// glibc allocates its thread-local block for a thread with malloc when the thread first uses it.
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
thread_local void* slots[3];
}

extern "C" {

// Size of the module's thread-local block.
size_t leakCheckModuleBlockSize() { return sizeof slots; }

// First use in the calling thread: keeps a new heap block in the thread-local data only, and
// returns the address of that data.
void* leakCheckModuleTouch() {
  slots[1] = std::malloc(40);
  std::memset(slots[1], 7, 40);
  return &slots[0];
}

}  // extern "C"

// The leak check that runs when a sanitized program exits, under the options ./check gives it: it
// reports a block the program lost, keeps blocks held in a loaded library's thread-local data, and
// survives that data lying 16 bytes past a page boundary (where a guess of the sanitizer runtime
// reads the allocator's own header as the data's bounds and the check crashes).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)

namespace {

constexpr int kMaxHeldBlocks = 20000;
void* volatile heldBlocks[kMaxHeldBlocks];

// Drops the only pointer to a new block before it returns.
__attribute__((noinline)) void loseBlock(size_t size) {
  void* volatile block = std::malloc(size);
  std::memset(block, 1, size);
  block = nullptr;
}

// Overwrites the stack below the caller so that no stale copy of a dropped pointer stays there.
__attribute__((noinline)) void scrubStack() {
  volatile char pad[16384];
  std::memset(const_cast<char*>(pad), 0, sizeof pad);
}

// Loads the module and has glibc allocate its thread-local block for this thread 16 bytes past a
// page boundary: blocks of that size are taken from the allocator (and kept) until the next one
// would lie there. Returns the block's address, 0 when the module cannot be used.
uintptr_t moduleBlockAtPagePlus16() {
  void* module = dlopen(VELMORA_LEAK_CHECK_MODULE, RTLD_NOW);
  if (!module) return 0;
  auto blockSize = reinterpret_cast<size_t (*)()>(dlsym(module, "leakCheckModuleBlockSize"));
  auto touch = reinterpret_cast<void* (*)()>(dlsym(module, "leakCheckModuleTouch"));
  if (!blockSize || !touch) return 0;
  uintptr_t previous = 0;
  for (int i = 0; i < kMaxHeldBlocks; ++i) {
    void* block = std::malloc(blockSize());
    heldBlocks[i] = block;
    const uintptr_t at = reinterpret_cast<uintptr_t>(block);
    if (previous && ((at + (at - previous)) & 0xfff) == 0x10) break;
    previous = at;
  }
  return reinterpret_cast<uintptr_t>(touch());
}

// Runs in the child of a death test: places the module's block, optionally loses a block, and exits
// through the leak check (code 3: the block could not be placed).
[[noreturn]] void exitWithModuleBlockAtPagePlus16(bool lose) {
  if ((moduleBlockAtPagePlus16() & 0xfff) != 0x10) std::_Exit(3);
  if (lose) loseBlock(1234);
  scrubStack();
  std::exit(0);
}

bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3; }

}  // namespace

TEST(LeakCheckAtExit, ThreadLocalDataOfALoadedLibraryAtPagePlus16) {
  // Nothing is lost: the check passes, and the block held only in the thread-local data is not
  // reported.
  EXPECT_EXIT(exitWithModuleBlockAtPagePlus16(false), ::testing::ExitedWithCode(0), "");
  // A lost block is still reported, with its size.
  EXPECT_EXIT(exitWithModuleBlockAtPagePlus16(true), failed,
              "LeakSanitizer: detected memory leaks.*Direct leak of 1234 byte");
}

#else

TEST(LeakCheckAtExit, ThreadLocalDataOfALoadedLibraryAtPagePlus16) { GTEST_SKIP() << "not a sanitized build"; }

#endif

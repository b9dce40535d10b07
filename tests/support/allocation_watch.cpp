/*
 * Counts allocations, releases and the largest allocation size reported by the sanitizer hooks
 * while an AllocationWatch is open. The counters are file-wide atomics shared by every watch: the
 * constructor zeroes them before opening the gate, and the destructor closes it.
 */
#include "allocation_watch.h"

#include <atomic>

namespace {

std::atomic<bool> open{false};
std::atomic<size_t> allocationCount{0};
std::atomic<size_t> largestSize{0};
std::atomic<size_t> releaseCount{0};

}  // namespace

// AddressSanitizer calls these on every allocation and release when the program defines them.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t size) {
  if (!open.load(std::memory_order_relaxed)) return;
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  size_t seen = largestSize.load(std::memory_order_relaxed);
  // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends once
  // this size is stored or a larger one is already there (seen 64 and size 100 stores 100; seen
  // 128 leaves 128).
  while (size > seen && !largestSize.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
extern "C" void __sanitizer_free_hook(const volatile void*) {
  if (open.load(std::memory_order_relaxed)) releaseCount.fetch_add(1, std::memory_order_relaxed);
}

AllocationWatch::AllocationWatch() {
  allocationCount = 0;
  largestSize = 0;
  releaseCount = 0;
  open = true;
}

AllocationWatch::~AllocationWatch() { open = false; }

// A count of zero means no hook ran.
bool AllocationWatch::watching() const { return allocationCount.load() > 0; }

size_t AllocationWatch::largest() const { return largestSize.load(); }

size_t AllocationWatch::count() const { return allocationCount.load(); }

size_t AllocationWatch::releases() const { return releaseCount.load(); }

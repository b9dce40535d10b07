// Test support: how many allocations and releases were made while a watch is open and the largest
// allocation, as seen by AddressSanitizer's allocation hooks. Without the sanitizer nothing reports
// allocations and `watching()` stays false; tests then skip what they would conclude from the figure.
#pragma once

#include <cstddef>

class AllocationWatch {
 public:
  AllocationWatch();   // starts watching from zero
  ~AllocationWatch();  // stops
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // True when any allocation has been reported since the watch opened.
  bool watching() const;
  // The largest allocation, in bytes, since the watch opened.
  size_t largest() const;
  // The number of allocations since the watch opened.
  size_t count() const;
  // The number of releases since the watch opened.
  size_t releases() const;
};

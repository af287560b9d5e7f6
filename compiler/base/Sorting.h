// Sorting of any indexed collection through a compare and a swap operation.
// For `sort` (quicksort) compare.test(i, j) answers whether j belongs after i;
// for `shellSort` and `insertionSort` whether i must move behind j. The
// insertion sort is stable.
#pragma once

#include <cstdint>

namespace qjit::fe {

class SortCompare {
 public:
  virtual bool test(int32_t i, int32_t j) = 0;

 protected:
  ~SortCompare() = default;
};

class SortSwap {
 public:
  virtual void swap(int32_t i, int32_t j) = 0;

 protected:
  ~SortSwap() = default;
};

// Two references that a sorted table keeps together; a swap of two entries
// copies through a third record.
struct PairRecord {
  const void* first = nullptr;
  const void* second = nullptr;
  // Copies both references from `other`; answers this record.
  PairRecord& copyFrom(const PairRecord& other) {
    first = other.first;
    second = other.second;
    return *this;
  }
};

struct Sorting {
  // Module initialisation: sets the once flag; the sorts keep no state.
  static void init();
  static bool initialised();
  static void sort(int32_t n, SortCompare& compare, SortSwap& swap);
  static void shellSort(int32_t n, SortCompare& compare, SortSwap& swap);
  static void insertionSort(int32_t n, SortCompare& compare, SortSwap& swap);
};

}  // namespace qjit::fe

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

struct Sorting {
  static void sort(int32_t n, SortCompare& compare, SortSwap& swap);
  static void shellSort(int32_t n, SortCompare& compare, SortSwap& swap);
  static void insertionSort(int32_t n, SortCompare& compare, SortSwap& swap);
};

}  // namespace qjit::fe

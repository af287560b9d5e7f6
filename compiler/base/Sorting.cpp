/*
 * Sorts by index alone: the callbacks compare and exchange entries, so the data is never touched
 * here. `sort` partitions a range around its first entry; the other two shift entries back by
 * swaps over a gap or between neighbours. None of them looks at the once flag.
 */
#include "compiler/base/Sorting.h"

namespace qjit::fe {

namespace {

bool gInitialised = false;

void sortRange(int32_t lo, int32_t hi, SortCompare& compare, SortSwap& swap) {
  while (lo < hi) {
    int32_t i = lo + 1, j = hi;
    while (i <= j) {
      while (i <= j && !compare.test(lo, i)) ++i;
      while (j >= i && compare.test(lo, j)) --j;
      if (i < j) {
        swap.swap(i, j);
        ++i;
        --j;
      }
    }
    if (j != lo) swap.swap(j, lo);
    // The shorter side is recursed into and the longer one looped on, which keeps the depth
    // logarithmic. With lo 0, hi 9 and j 7, 9 < 14 recurses into 8..9 and loops on 0..6.
    if (static_cast<int64_t>(lo) + hi < 2 * static_cast<int64_t>(j)) {
      sortRange(j + 1, hi, compare, swap);
      hi = j - 1;
    } else {
      sortRange(lo, j - 1, compare, swap);
      lo = j + 1;
    }
  }
}

}  // namespace

void Sorting::init() {
  gInitialised = true;
}

bool Sorting::initialised() {
  return gInitialised;
}

void Sorting::sort(int32_t n, SortCompare& compare, SortSwap& swap) {
  if (n > 0) sortRange(0, n - 1, compare, swap);
}

void Sorting::shellSort(int32_t n, SortCompare& compare, SortSwap& swap) {
  for (int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (int32_t i = gap; i < n; ++i) {
      for (int32_t j = i - gap; j >= 0 && compare.test(j, j + gap); j -= gap) swap.swap(j, j + gap);
    }
  }
}

void Sorting::insertionSort(int32_t n, SortCompare& compare, SortSwap& swap) {
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = i; j > 0 && compare.test(j - 1, j); --j) swap.swap(j - 1, j);
  }
}

}  // namespace qjit::fe

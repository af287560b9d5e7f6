// A growable list of references: entries 0 .. count-1 in use; the list grows
// by its increment, or doubles when the increment is 0.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/CompilerError.h"

namespace qjit::fe {

class ObjList {
 public:
  ObjList() { init(); }

  void init() {
    items_.assign(10, nullptr);
    count_ = 0;
    increment_ = 0;
  }
  void setIncrement(int32_t increment) { increment_ = increment; }
  int32_t count() const { return count_; }
  int32_t length() const { return static_cast<int32_t>(items_.size()); }
  void* at(int32_t i) const {
    if (i < 0 || i >= count_) u::Traps::indexOutOfBounds(i, count_);
    return items_[static_cast<size_t>(i)];
  }

  void ensureCapacity(int32_t n) {
    int32_t length = this->length();
    if (n <= length) return;
    int32_t grown = increment_ != 0 ? length + increment_ : 2 * length;
    if (grown < n) grown = n;
    std::vector<void*> bigger(static_cast<size_t>(grown), nullptr);
    for (int32_t i = 0; i < count_; ++i) bigger[static_cast<size_t>(i)] = at(i);
    items_.swap(bigger);
  }
  void add(void* reference) {
    ensureCapacity(count_ + 1);
    items_[static_cast<size_t>(count_++)] = reference;
  }
  // Takes the entry at `from` out and puts it at `to`.
  void move(int32_t from, int32_t to) {
    if (from == to) return;
    void* moved = at(from);
    (void)at(to);
    if (from < to) {
      for (int32_t i = from; i < to; ++i) items_[static_cast<size_t>(i)] = at(i + 1);
    } else {
      for (int32_t i = from; i > to; --i) items_[static_cast<size_t>(i)] = at(i - 1);
    }
    items_[static_cast<size_t>(to)] = moved;
  }
  // The same count and the identical reference at every index.
  bool equals(const ObjList& other) const {
    if (&other == this) return true;
    if (other.count_ != count_) return false;
    for (int32_t i = 0; i < count_; ++i) {
      if (other.at(i) != at(i)) return false;
    }
    return true;
  }

 private:
  std::vector<void*> items_;
  int32_t count_ = 0;
  int32_t increment_ = 0;
};

}  // namespace qjit::fe

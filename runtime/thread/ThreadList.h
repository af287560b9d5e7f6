// Every live thread record, in one circular doubly linked list through
// ExecEnv.next and ExecEnv.prev; the head's prev is the last record, and new
// records are appended at the end. Changed under the thread-list lock.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"

namespace qkrn::thread {

struct ExecEnv;

struct ThreadList {
  struct Iterator {
    ExecEnv* current;
    ExecEnv* last;
  };

  static void init() noexcept;
  static void add(ExecEnv* record) noexcept;
  static void remove(ExecEnv* record) noexcept;
  static void clear() noexcept { head = nullptr; }
  static ExecEnv* first() noexcept { return head; }
  static ExecEnv* last() noexcept;
  // Starts at {head, head.prev}; {null, null} for an empty list.
  static void startIteration(Iterator* it) noexcept;
  // Answers the current record and advances; null at the end.
  static ExecEnv* next(Iterator* it) noexcept;
  // A java.lang.Thread array of the live count, filled in list order with
  // the objects of the records that have one; 0 with an exception pending.
  static uint64_t toThreadArray(ExecEnv* self) noexcept;

  static os::CriticalSection& lock() noexcept { return listLock; }

 private:
  static constinit inline ExecEnv* head = nullptr;
  static constinit inline os::CriticalSection listLock{};
};

}  // namespace qkrn::thread

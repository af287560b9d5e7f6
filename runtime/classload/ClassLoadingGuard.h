// Per pair of class name and class loader, which threads are defining the
// class and which are loading its supertypes. A request that would recurse
// into itself becomes ClassCircularityError; a second thread of a loader
// that is not parallel capable waits until the first has finished and then
// finds the class the first one registered.
//
// All state is guarded by the Java monitor of LOCK, on which waiting threads
// wait. Threads are told apart by their thread records. Every successful
// begin must be paired with its end, also when the load fails.
#pragma once

#include <cstdint>

#include "runtime/classload/KernelLockObject.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

// The threads of one role: none, one, or a set once a second one joined
// (a set stays a set when threads leave).
// The threads of one role of a record. The first thread is kept in the
// record itself (most records only ever have one); more go to a block of
// their own.
struct GuardThreads {
  thread::ExecEnv** items;
  uint32_t count;
  uint32_t capacity;
  thread::ExecEnv* first;

  bool add(thread::ExecEnv* ee) noexcept;
  void remove(thread::ExecEnv* ee) noexcept;
  bool contains(thread::ExecEnv* ee) const noexcept;
  bool isEmpty() const noexcept { return count == 0; }
  void free() noexcept;
};

struct InProgressRecord {
  InProgressRecord* next;
  char* name;  // the binary name ('.' separators), a private copy after the record
  int32_t nameHash;
  uint64_t loader;  // held while a thread is in the record
  GuardThreads definers;
  GuardThreads supertypeLoaders;

  bool isInProgressHere(thread::ExecEnv* ee) const noexcept {
    return definers.contains(ee) || supertypeLoaders.contains(ee);
  }
  bool isEmpty() const noexcept { return definers.isEmpty() && supertypeLoaders.isEmpty(); }
};

struct ClassLoadingGuard {
  // Exactly one of the fields is set on success; neither with an exception
  // pending (ClassCircularityError, OutOfMemoryError, InterruptedException).
  struct Begin {
    uint64_t loadedClass;
    InProgressRecord* record;
  };

  // Creates LOCK; a later call (tests) forgets every record.
  static void init() noexcept;
  static uint64_t lockRef() noexcept { return LOCK.ref(); }

  // The caller holds the loader's monitor unless the loader is parallel
  // capable.
  static Begin beginDefinition(thread::ExecEnv* ee, const char* name, uint64_t loader) noexcept;
  static void endDefinition(thread::ExecEnv* ee, InProgressRecord* record) noexcept;
  static InProgressRecord* beginSupertypeLoad(thread::ExecEnv* ee, const char* name,
                                              uint64_t loader) noexcept;
  static void endSupertypeLoad(thread::ExecEnv* ee, InProgressRecord* record) noexcept;
  static bool isParallelCapable(uint64_t loader) noexcept;

  // For tests: the number of records in the table.
  static uint32_t recordCount() noexcept;

  static constinit inline KernelLockObject LOCK = {};
  static constinit inline InProgressRecord* table = nullptr;
};

}  // namespace qkrn::classload

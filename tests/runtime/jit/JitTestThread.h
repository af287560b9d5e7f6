// The calling thread as a thread record over the tests' heap, so that raised
// Java exceptions have somewhere to stay pending.
#pragma once

#include "runtime/os/ThreadLocalStorage.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace qvm::testing {

struct JitTestThread {
  ThreadRecord record;
  JitTestThread() {
    ensureHeap();
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::ThreadLocalStorage::set(record.bytes);
  }
  ~JitTestThread() { qkrn::os::ThreadLocalStorage::set(nullptr); }
};

}  // namespace qvm::testing

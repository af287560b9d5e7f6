// Shared by the run-time compiler's kernel tests: the calling thread as a
// thread record over the tests' heap, so that raised Java exceptions have
// somewhere to stay pending; and a reservation split into code and data
// pools like the run-time one, with an output handler over them.
#pragma once

#include <sys/mman.h>

#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace qvm::testing {

struct JitTestThread {
  // The record the preallocated exceptions were made on: raises create real
  // exception objects over the tests' heap.
  ThreadRecord& record = exceptionHeapRecord();
  JitTestThread() {
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::ThreadLocalStorage::set(record.ee());
  }
  ~JitTestThread() { qkrn::os::ThreadLocalStorage::set(nullptr); }
};

struct JitPools {
  static constexpr uint64_t kSize = uint64_t{64} << 20;
  uint64_t base = reinterpret_cast<uint64_t>(qkrn::os::VirtualMemory::reserve(kSize));
  qkrn::jit::mem::JitMemoryPoolImpl code{base, kSize / 2, PROT_READ | PROT_WRITE | PROT_EXEC};
  qkrn::jit::mem::JitMemoryPoolImpl data{base + kSize / 2, kSize / 2, PROT_READ | PROT_WRITE};
  qkrn::jit::mem::CompilerOutputHandlerImpl handler{code, data, base, kSize};
  // Takes the base's first byte, as the run-time memory does, unless a test
  // needs a segment at the base itself.
  explicit JitPools(bool takeBase = true) {
    if (takeBase) code.allocate(uint64_t{1}, 1);
  }
  ~JitPools() { munmap(reinterpret_cast<void*>(base), kSize); }
  JitPools(const JitPools&) = delete;
  JitPools& operator=(const JitPools&) = delete;
};

}  // namespace qvm::testing

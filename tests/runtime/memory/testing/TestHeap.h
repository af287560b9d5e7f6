// A heap region of 64 MB and thread records for allocation tests: the
// memory manager's start-up steps, once per process, and a zero-filled
// record of the thread record's declared size with its memory-manager area
// initialised.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qvm::testing {

inline qkrn::memory::jalloc::engines::small::SmallEngineSettings& testEngineSettings() {
  static qkrn::memory::jalloc::engines::small::SmallEngineSettings s;
  return s;
}

// Ends the process when a start-up step of the test heap fails (the heap is
// also used by programs without a test framework, such as fuzz targets).
inline void requireHeapStep(bool ok, const char* step) {
  if (!ok) {
    std::fprintf(stderr, "test heap: %s failed\n", step);
    std::abort();
  }
}

// The heap region is made once per process, with the reserve of the first
// call (64 MB unless a test asks for more).
inline void ensureHeap(uint64_t reserve = uint64_t{64} << 20) {
  using namespace qkrn::memory;
  if (!rtalloc::RuntimeAllocator::heapRegionExists()) {
    rtalloc::RuntimeAllocator::setInitialReserveSize(reserve);
    rtalloc::PageTable::init();
    requireHeapStep(rtalloc::ChunkArea::init(), "ChunkArea::init");
    MemoryManager::init();
    requireHeapStep(jalloc::LargeEngine::init(), "LargeEngine::init");
    jalloc::engines::small::SmallEngineSettings::current = &testEngineSettings();
    // A stand-in object for the preallocated OutOfMemoryError.
    static uint64_t oom[4] = {};
    qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError =
        reinterpret_cast<uint64_t>(oom) + 0x11;
  }
}

struct ThreadRecord {
  alignas(16) unsigned char bytes[0x79c] = {};
  ThreadRecord() { qkrn::memory::jalloc::ThreadLocalMMData::of(ee())->init(); }
  qkrn::thread::ExecEnv* ee() { return reinterpret_cast<qkrn::thread::ExecEnv*>(bytes); }
  // The record's allocation data goes with it as at a thread's exit: its
  // heaplets, its own free-object index and its LARGE cache and list, so a
  // later collection finds no chunk that only a vanished record knew of.
  ~ThreadRecord() {
    qkrn::memory::MemoryManager::lockHeap();
    mm()->release();
    qkrn::memory::MemoryManager::unlockHeap();
  }
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;
  qkrn::memory::jalloc::ThreadLocalMMData* mm() {
    return qkrn::memory::jalloc::ThreadLocalMMData::of(ee());
  }
  uint64_t pending() { return qkrn::excepts::StandardExceptions::pending(ee()); }
  void clearPending() { qkrn::excepts::StandardExceptions::clearPending(ee()); }
};

}  // namespace qvm::testing

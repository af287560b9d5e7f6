// Test fake of a RuntimeAllocator instance: forwards to the C heap, records
// every request (size, and whether it ran inside a GC-safe region), and can
// be told to fail. One instance at a time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc::testing {

class RecordingAllocator {
 public:
  enum class Op { kMalloc, kRealloc, kFree };
  struct Call {
    Op op;
    std::uint64_t size;
    void* block;  // the block given (realloc, free) or returned (malloc)
    int gcDepth;  // GC-safe regions the caller was inside
  };

  RecordingAllocator() { current() = this; }
  ~RecordingAllocator() { current() = nullptr; }

  const RuntimeAllocator* table() const { return &kTable; }
  std::vector<Call> calls;
  bool fail = false;
  // When set, allocations answer this block instead of calling the C heap
  // (for sizes no test can afford); freeing it is only recorded.
  void* fakeBlock = nullptr;

 private:
  static RecordingAllocator*& current() {
    static RecordingAllocator* instance = nullptr;
    return instance;
  }
  static int depth() { return gc::sections::testing::GCSafeCounter::depth(); }
  static void* doMalloc(std::uint64_t size) noexcept {
    RecordingAllocator* self = current();
    void* block = self->fail ? nullptr : self->fakeBlock ? self->fakeBlock : std::malloc(size);
    self->calls.push_back({Op::kMalloc, size, block, depth()});
    return block;
  }
  static void* doRealloc(void* block, std::uint64_t size) noexcept {
    RecordingAllocator* self = current();
    self->calls.push_back({Op::kRealloc, size, block, depth()});
    if (self->fail) return nullptr;
    if (self->fakeBlock != nullptr) return self->fakeBlock;
    return std::realloc(block, size);
  }
  static void doFree(void* block) noexcept {
    RecordingAllocator* self = current();
    self->calls.push_back({Op::kFree, 0, block, depth()});
    if (block != self->fakeBlock) std::free(block);
  }
  static constexpr RuntimeAllocator kTable{doMalloc, doRealloc, doFree};
};

}  // namespace qkrn::memory::rtalloc::testing

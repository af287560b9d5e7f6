#include "runtime/excepts/CodeSegmentIndex.h"

#include <atomic>

namespace qkrn::excepts {

namespace {

constinit std::atomic<CodeSegment*> slots[CodeSegmentIndex::kCapacity]{};

}  // namespace

CodeSegment* CodeSegmentIndex::find(std::uint64_t address) noexcept {
  for (auto& slot : slots) {
    CodeSegment* segment = slot.load(std::memory_order_acquire);
    if (segment != nullptr && segment->contains(address)) return segment;
  }
  return nullptr;
}

bool CodeSegmentIndex::insert(CodeSegment* segment) noexcept {
  for (auto& slot : slots) {
    CodeSegment* expected = nullptr;
    if (slot.compare_exchange_strong(expected, segment, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void CodeSegmentIndex::remove(CodeSegment* segment) noexcept {
  for (auto& slot : slots) {
    CodeSegment* expected = segment;
    slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

}  // namespace qkrn::excepts

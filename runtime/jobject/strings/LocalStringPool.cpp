/*
 * Replaces literal numbers by String references in place, after growing the literal table once for
 * the whole batch. Each slot is read as a number, looked up through ConstantStrings and then
 * overwritten, so a slot may go through only once. The form that takes a thread record can meet
 * heap Strings and registers their slots.
 */
#include "runtime/jobject/strings/LocalStringPool.h"

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"

namespace qkrn::jobject::strings {

namespace {

constexpr const char* kFailed = "Failed to initialize local string pool";

// The upper half of the slot is dropped: 0x500000007 gives literal number 7.
uint32_t literalNumber(uint64_t slot) noexcept {
  return static_cast<uint32_t>(slot);
}

}  // namespace

void LocalStringPool::resolve_gc_aware(thread::ExecEnv* ee, uint64_t* slots, uint32_t n,
                                       bincomps::ComponentDescriptor* cd) noexcept {
  StringPool::prepareForBulkConstLiteralsInterning_gc_aware(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t s =
        ConstantStrings::getLiteral(ee, &cd->globalJavaStringsPool, literalNumber(slots[i]));
    if (s == 0) QKRN_OUT_OF_MEMORY("%s", kFailed);
    if (!JavaObj::isPermanent(JavaObj::fromReference(s))) {
      // The slot is a root from now on: it holds no stale number while the
      // registration runs.
      slots[i] = 0;
      DirectGlobalReferenceManager::add_gc_aware(&slots[i]);
    }
    // Stored last and with release order, so a reader that acquires the slot also sees the
    // String's contents written before it.
    __atomic_store_n(&slots[i], s, __ATOMIC_RELEASE);
  }
}

void LocalStringPool::resolve(uint64_t* slots, uint32_t n,
                              bincomps::ComponentDescriptor* cd) noexcept {
  StringPool::prepareForBulkConstLiteralsInterning(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t s =
        ConstantStrings::findLiteral(&cd->globalJavaStringsPool, literalNumber(slots[i]));
    if (s == 0) QKRN_OUT_OF_MEMORY("%s", kFailed);
    __atomic_store_n(&slots[i], s, __ATOMIC_RELEASE);
  }
}

}  // namespace qkrn::jobject::strings

/*
 * Resolves a component's literal records to String references on demand. prepareLiteral has to run
 * first, because the strings handed out later read their characters from the array it completes.
 * getLiteral and findLiteral follow one pattern: load the slot, ask the string pool when it is 0,
 * then publish the answer, so that later calls end at the first load. newLiteralString looks at
 * the same slot but allocates outside the pool and publishes nothing.
 */
#include "runtime/jobject/strings/ConstantStrings.h"

#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"

#include "runtime/bincomps/LiteralChars.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::jobject::strings {

namespace hw = memory::heapword;

const LiteralRecord* ConstantStrings::record(const bincomps::GlobalStringPool* pool,
                                             uint32_t i) noexcept {
  return reinterpret_cast<const LiteralRecord*>(pool->stringsInfo) + i;
}

void ConstantStrings::prepareLiteral(bincomps::GlobalStringPool* pool,
                                     bincomps::ComponentDescriptor* cd) noexcept {
  // Without a character array there is nothing to prepare, and a header address derived from 0
  // would be meaningless.
  if (pool->javaStringChars == 0) return;
  // The header sits in front of the address in javaStringChars, so that memory must be writable.
  HeapObj* header = JavaObj::headerOf(reinterpret_cast<void*>(pool->javaStringChars));
  header->tsWord = LITERAL_CHARS_TAGS;
  header->unnamed4 = 0;
  header->typeDesc = reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  auto* body = reinterpret_cast<JavaArray*>(JavaObj::bodyOf(header));
  body->lockWord = 0;
  body->bundle = JavaArray::FOR_CHAR_ARRAY_1D;
  body->elemType =
      reinterpret_cast<uint64_t>(typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_CHAR));
  bincomps::LiteralChars::unmask(reinterpret_cast<void*>(pool->javaStringChars), cd->encryptionKey);
}

uint64_t ConstantStrings::newLiteralString(thread::ExecEnv* ee, bincomps::GlobalStringPool* pool,
                                           uint32_t i) noexcept {
  const uint64_t slot = reinterpret_cast<const hw::u64*>(pool->strings)[i];
  if (slot != 0) return slot;
  const LiteralRecord* r = record(pool, i);
  auto hash = static_cast<int32_t>(r->hash);
  // The computed hash is not written back to the record, so a literal whose real hash is 0 is
  // hashed again on each call that gets this far.
  if (hash == 0) {
    // The offset counts 16-bit characters, not bytes: offset 5 starts 10 bytes into the array's
    // elements.
    const auto* chars =
        reinterpret_cast<const uint16_t*>(pool->javaStringChars + JavaArray::BODY_OFFS) + r->offset;
    hash = JavaString::hashOfChars(static_cast<int32_t>(r->length), chars);
  }
  return memory::jalloc::Allocator::newStringObject(
      ee, JavaObj::toReference(reinterpret_cast<void*>(pool->javaStringChars)),
      static_cast<int32_t>(r->offset), static_cast<int32_t>(r->length), hash);
}

uint64_t ConstantStrings::getLiteral(thread::ExecEnv* ee, bincomps::GlobalStringPool* pool,
                                     uint32_t i) noexcept {
  uint64_t* s = slot(pool, i);
  // Pairs with the release store below: a thread that sees a non-zero slot also sees the String
  // contents written before it was published.
  const uint64_t resolved = __atomic_load_n(s, __ATOMIC_ACQUIRE);
  if (resolved != 0) return resolved;
  const LiteralRecord* r = record(pool, i);
  const uint64_t string = StringPool::internLiteral(
      ee, reinterpret_cast<void*>(pool->javaStringChars), static_cast<int32_t>(r->offset),
      static_cast<int32_t>(r->length), static_cast<int32_t>(r->hash));
  if (string == 0) return 0;
  // Registration comes before the store, so this method never leaves a heap String in a slot the
  // collector does not know. Until the store, a walk finds 0 there and has nothing to mark.
  if (!JavaObj::isPermanent(JavaObj::fromReference(string))) {
    DirectGlobalReferenceManager::add_gc_aware(s);
  }
  __atomic_store_n(s, string, __ATOMIC_RELEASE);
  return string;
}

uint64_t ConstantStrings::findLiteral(bincomps::GlobalStringPool* pool, uint32_t i) noexcept {
  uint64_t* s = slot(pool, i);
  const uint64_t resolved = __atomic_load_n(s, __ATOMIC_ACQUIRE);
  if (resolved != 0) return resolved;
  const LiteralRecord* r = record(pool, i);
  // The record's hash goes to the pool as it stands, even when it is 0.
  const uint64_t string = StringPool::findOrAddLiteral(
      reinterpret_cast<void*>(pool->javaStringChars), static_cast<int32_t>(r->offset),
      static_cast<int32_t>(r->length), static_cast<int32_t>(r->hash));
  if (string != 0) __atomic_store_n(s, string, __ATOMIC_RELEASE);
  return string;
}

}  // namespace qkrn::jobject::strings

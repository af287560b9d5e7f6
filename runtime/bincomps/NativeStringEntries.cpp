/*
 * Builds and tears down the records used as C-string hash table entries. Creation takes two blocks
 * from one allocator, the record and then its key copy, and gives the first back if the second
 * fails. No record remembers its allocator, so the matching free must be passed the same one.
 * Linking into a table is left to the caller.
 */
#include "runtime/bincomps/NativeStringEntries.h"

#include <cstring>

namespace qkrn::bincomps {

namespace {

const NativeAllocator* orChecked(const NativeAllocator* allocator) noexcept {
  return allocator != nullptr ? allocator : NativeAllocator::checkedMallocTable();
}

// A copy of the text with its NUL, or null.
char* copyOf(const char* text, const NativeAllocator* a) noexcept {
  // The text must not be null; "abc" takes 4 bytes, since the terminator is copied too.
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(a->allocate(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

NativeStringRecord* NativeStringRecord::create(const char* text, std::int32_t value,
                                               const NativeAllocator* allocator) noexcept {
  const NativeAllocator* a = orChecked(allocator);
  auto* entry = static_cast<NativeStringRecord*>(a->allocate(sizeof(NativeStringRecord)));
  if (entry == nullptr) return nullptr;
  char* copy = copyOf(text, a);
  if (copy == nullptr) {
    a->release(entry);
    return nullptr;
  }
  *entry = NativeStringRecord{copy, value, nullptr, 0, 0};
  return entry;
}

void NativeStringRecord::free(NativeStringRecord* entry,
                              const NativeAllocator* allocator) noexcept {
  const NativeAllocator* a = orChecked(allocator);
  // The key pointer lives inside the entry, so it is read and released before the entry goes.
  a->release(entry->text);
  a->release(entry);
}

NativeStringListRecord* NativeStringListRecord::create(const char* text, std::int32_t hash,
                                                       const NativeAllocator* allocator) noexcept {
  const NativeAllocator* a = orChecked(allocator);
  auto* entry = static_cast<NativeStringListRecord*>(a->allocate(sizeof(NativeStringListRecord)));
  if (entry == nullptr) return nullptr;
  char* copy = copyOf(text, a);
  if (copy == nullptr) {
    a->release(entry);
    return nullptr;
  }
  *entry = NativeStringListRecord{copy, hash, nullptr, nullptr};
  return entry;
}

bool NativeStringListRecord::addValue(NativeStringListRecord* entry, std::uint64_t value,
                                      const NativeAllocator* allocator) noexcept {
  auto* node =
      static_cast<NativeStringValue*>(orChecked(allocator)->allocate(sizeof(NativeStringValue)));
  if (node == nullptr) return false;
  *node = NativeStringValue{value, entry->valueList};
  // The node already points at the old head, so adding 5 and then 7 gives 7, 5; duplicates are
  // kept.
  entry->valueList = node;
  return true;
}

void NativeStringListRecord::free(NativeStringListRecord* entry,
                                  const NativeAllocator* allocator) noexcept {
  const NativeAllocator* a = orChecked(allocator);
  a->release(entry->text);
  // The list head goes with the entry, so any values must be released through freeValues first.
  a->release(entry);
}

void NativeStringListRecord::freeValues(NativeStringListRecord* entry,
                                        const NativeAllocator* allocator) noexcept {
  const NativeAllocator* a = orChecked(allocator);
  for (NativeStringValue* n = entry->valueList; n != nullptr;) {
    // The link is read before the release, after which the node must not be touched.
    NativeStringValue* following = n->next;
    a->release(n);
    n = following;
  }
  // An empty list lets the entry take new values or be passed here again.
  entry->valueList = nullptr;
}

}  // namespace qkrn::bincomps

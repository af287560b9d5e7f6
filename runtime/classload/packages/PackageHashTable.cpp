/*
 * Chains package descriptors into 64 buckets through their own next links, and walks them with a
 * cursor that stays one descriptor ahead of its caller. Nothing is allocated here, and a
 * descriptor can stand in one chain only.
 */
#include "runtime/classload/packages/PackageHashTable.h"

#include <cstring>

#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::classload::packages {

using typedesc::JavaPackageDesc;

PackageHashTable* PackageHashTable::clear(PackageHashTable* table) noexcept {
  table->count = 0;
  return table;
}

JavaPackageDesc* PackageHashTable::find(const PackageHashTable* table, const char* name) noexcept {
  const auto hash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(name));
  for (JavaPackageDesc* d = table->buckets[bucketOf(hash)]; d != nullptr; d = d->nextDesc()) {
    // The hash comparison spares most strcmp calls. It relies on desc->hash being the javaHashCode
    // of the name, which insert does not check.
    if (d->hash == hash && std::strcmp(d->nameText(), name) == 0) return d;
  }
  return nullptr;
}

int32_t PackageHashTable::insert(PackageHashTable* table, JavaPackageDesc* desc) noexcept {
  JavaPackageDesc*& head = table->buckets[bucketOf(desc->hash)];
  desc->setNext(head);
  head = desc;
  return ++table->count;
}

PackageTableCursor* PackageTableCursor::init(PackageTableCursor* cursor,
                                             const PackageHashTable* table) noexcept {
  cursor->table = table;
  // advance increments before it looks, so -1 makes bucket 0 the first one examined.
  cursor->bucket = -1;
  cursor->current = table->count > 0 ? advance(cursor) : nullptr;
  return cursor;
}

JavaPackageDesc* PackageTableCursor::advance(PackageTableCursor* cursor) noexcept {
  while (++cursor->bucket < PackageHashTable::kBuckets) {
    JavaPackageDesc* head = cursor->table->buckets[cursor->bucket];
    if (head != nullptr) return head;
  }
  // A further call past the end would otherwise leave 65 here; this keeps it at 64.
  cursor->bucket = PackageHashTable::kBuckets;
  return nullptr;
}

JavaPackageDesc* PackageTableCursor::next(PackageTableCursor* cursor) noexcept {
  JavaPackageDesc* answer = cursor->current;
  if (answer == nullptr) return nullptr;
  JavaPackageDesc* following = answer->nextDesc();
  cursor->current = following != nullptr ? following : advance(cursor);
  return answer;
}

}  // namespace qkrn::classload::packages

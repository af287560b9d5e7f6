/*
 * Fills a class descriptor in place from a name, an instance size, a level and reference offsets.
 * The hash and name text are taken from the stored copy of the name, so that copy must be made
 * first.
 */
#include "runtime/common/KernelClassDesc.h"

#include <cstring>

#include "runtime/common/ByteString.h"

namespace qkrn::common {

void KernelClassDesc::build(const char* dottedName, uint32_t size, uint32_t level,
                            std::initializer_list<uint32_t> references) noexcept {
  typedesc::ClassTypeDesc* c = td();
  // The last byte of the array is never written, so a name of 48 or more characters ends properly
  // only in zeroed storage.
  std::strncpy(name, dottedName, sizeof name - 1);
  c->tag = typedesc::TAG_CLASS;
  c->elemTypeCode = typedesc::ETC_OTHER;
  c->elemLog2size = 3;
  c->magic = typedesc::TD_MAGIC;
  c->nameHash = static_cast<uint32_t>(
      byteStringHash(reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
  c->setNameText(name);
  c->objTypeInfo = size | 1;
  c->size = size - 16;
  c->level = level;
  c->initialized = 1;
  c->setModifier(typedesc::mods::PREPARED | typedesc::mods::RUNTIME);
  c->setAncestorAt(level, c);
  // The map counts from the 16-byte header; the fields from the lock word.
  uint32_t n = 0;
  for (uint32_t offset : references) {
    if (n == kMaxReferenceFields) break;
    // An offset of 8 from the lock word is stored as 24.
    referenceFields[n++] = static_cast<int32_t>(offset + 16);
  }
  referenceFields[n] = 1;
  c->refFieldOffs = n == 0 ? 0 : reinterpret_cast<uint64_t>(referenceFields);
}

}  // namespace qkrn::common

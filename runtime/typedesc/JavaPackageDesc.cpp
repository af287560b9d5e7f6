/*
 * Makes package descriptors usable, whether they come from a component image or are built at run
 * time. For an image, prepare picks the key and prepareWithKey passes each text field to
 * relocateField; for a run-time package, init stores plain addresses. Both end with the prepared
 * flag set, which keeps a later prepare from adding field addresses to pointers that are already
 * absolute.
 */
#include "runtime/typedesc/JavaPackageDesc.h"

#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/TextScrambler.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typedesc {

void JavaPackageDesc::relocateField(JavaPackageDesc* desc, std::size_t fieldOffset,
                                    uint8_t key) noexcept {
  auto* field = reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(desc) + fieldOffset);
  if (*field == 0) return;
  // Each offset is relative to its own field, not to the descriptor.
  *field += reinterpret_cast<uint64_t>(field);
  // The text is unmasked in place, so it must be writable. A field at 0x1000 holding 0x200 leads
  // to the text at 0x1200.
  util::TextScrambler::unscramble(reinterpret_cast<char*>(*field), key);
}

void JavaPackageDesc::prepareWithKey(JavaPackageDesc* desc, uint8_t key) noexcept {
  if (desc->isPrepared()) return;
  for (int32_t i = 0; i < kTextFields; ++i) {
    relocateField(desc, static_cast<std::size_t>(i) * sizeof(uint64_t), key);
  }
  // Set only after all eight fields are done, since isPrepared is the sole guard against
  // relocating twice.
  desc->setPrepared();
}

void JavaPackageDesc::prepare(JavaPackageDesc* desc,
                              const bincomps::ComponentDescriptor* cd) noexcept {
  prepareWithKey(desc, cd != nullptr ? cd->encryptionKey : 0);
}

void JavaPackageDesc::init(JavaPackageDesc* desc, const char* name, const char* jar) noexcept {
  std::memset(desc, 0, sizeof *desc);
  desc->name = reinterpret_cast<uint64_t>(name);
  desc->jar = reinterpret_cast<uint64_t>(jar);
  desc->prepared = 1;
  desc->hash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(name));
}

void JavaPackageDesc::constr(JavaPackageDesc*) noexcept {
  QKRN_RUNTIME_ERROR("%s", "JavaPackageDesc.constr is expanded inline and never called");
}

}  // namespace qkrn::typedesc

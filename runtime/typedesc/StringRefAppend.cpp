// BStringBuffer's appenders of stored strings: they read a component's encrypted string table, so
// they live with the type descriptors rather than on the ground floor (runtime/util/BStringBuffer.h
// declares them).
#include <cstdint>

#include "runtime/typedesc/StringRef.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::util {

using util::runGCSafe;

void BStringBuffer::appendStringRef(const bincomps::ComponentDescriptor* cd,
                                    uint32_t ref) noexcept {
  uint32_t n = 0;
  const uint8_t* stored = typedesc::StringRef::bytes(cd, ref, &n);
  ensureCapacity(static_cast<std::int64_t>(length_) + n + 1);
  const uint8_t key = cd->encryptionKey;
  for (uint32_t i = 0; i < n; ++i)
    data_[length_ + static_cast<int32_t>(i)] = static_cast<char>(stored[i] ^ key);
  length_ += static_cast<std::int32_t>(n);
  data_[length_] = '\0';
}

void BStringBuffer::appendStringRef_gc_aware(const bincomps::ComponentDescriptor* cd,
                                             uint32_t ref) noexcept {
  runGCSafe([&] { appendStringRef(cd, ref); });
}

}  // namespace qkrn::util

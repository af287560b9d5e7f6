/*
 * Copies a byte range one volatile access at a time, picking the direction that reads overlapping
 * bytes before overwriting them.
 */
#include "runtime/excepts/Utf16.h"

void VR_MOVE(const void* source, void* destination, int64_t n) noexcept {
  const auto* s = static_cast<const volatile unsigned char*>(source);
  auto* d = static_cast<volatile unsigned char*>(destination);
  if (n <= 0) return;
  if (s >= d) {
    for (int64_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    for (int64_t i = n - 1; i >= 0; --i) d[i] = s[i];
  }
}

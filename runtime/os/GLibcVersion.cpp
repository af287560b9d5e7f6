// The C library's version.
#include "runtime/os/GLibcVersion.h"

#include <gnu/libc-version.h>
#include <unistd.h>

#include <cstring>

#include "runtime/os/OSFailure.h"
#include "runtime/os/VersionNumbers.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

namespace {

// Both stay 0 until parse accepts a text.
constinit int32_t glibcMajor = 0;
constinit int32_t glibcMinor = 0;

}  // namespace

bool GLibcVersion::get() noexcept {
  return parse(::gnu_get_libc_version());
}

bool GLibcVersion::parse(const char* text) noexcept {
  if (text == nullptr || text[0] == '\0') return false;
  const char* dot = std::strchr(text, '.');
  // A text without a dot is refused before either number changes. For "2.35" the two readings
  // start at "2.35" and at "35".
  if (dot == nullptr) return false;
  glibcMajor = VersionNumbers::leadingNumber(text);
  glibcMinor = VersionNumbers::leadingNumber(dot + 1);
  return true;
}

int32_t GLibcVersion::major() noexcept {
  return glibcMajor;
}

int32_t GLibcVersion::minor() noexcept {
  return glibcMinor;
}

void GLibcVersion::describe(util::BStringBuffer& out) noexcept {
  out.setLength(0);
  // Without a buffer, confstr only answers the size it needs, terminator included. Zero means the
  // value is not available, and the text is then built from the library's own version functions.
  const size_t length = ::confstr(_CS_GNU_LIBC_VERSION, nullptr, 0);
  if (length == 0) {
    out.appendFormat("glibc %s %s", ::gnu_get_libc_version(), ::gnu_get_libc_release());
    return;
  }
  out.ensureCapacity(static_cast<int64_t>(length) + 1);
  if (::confstr(_CS_GNU_LIBC_VERSION, out.chars(), static_cast<size_t>(out.capacity())) == 0) {
    QKRN_OS_FAILURE_ERRNO("confstr failed");
  }
  // confstr wrote straight into the storage, so the buffer's length is brought up to date last.
  out.syncLength();
}

}  // namespace qkrn::os

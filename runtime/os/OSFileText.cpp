/*
 * Reads a file in fixed chunks into a growable buffer, and resolves a path by stepping a
 * canonicalizer until it ends, fails or stops.
 */
#include "runtime/os/OSFileText.h"

#include <cstdint>

#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSFile.h"

namespace qkrn::os {

bool OSFileText::readTextFile(const char* path, util::BStringBuffer& out) noexcept {
  static constexpr uint32_t CHUNK = 1024;
  out.setLength(0);
  const int32_t fd = OSFile::open(path, OPEN_READ, nullptr);
  if (fd < 0) return false;
  char chunk[CHUNK];
  for (;;) {
    const int64_t n = OSFile::read(fd, chunk, CHUNK, nullptr);
    if (n <= 0) {
      OSFile::close(fd, nullptr);
      // 0 is the end of the file; a negative count is a failure, and out then keeps the chunks
      // read so far.
      return n == 0;
    }
    // The extra 1 leaves room for the terminator: a first full chunk asks for 1025.
    out.ensureCapacity(out.getLen() + static_cast<int32_t>(n) + 1);
    out.append(chunk, static_cast<int32_t>(n));
  }
}

bool OSFileText::canonicalize(const char* path, util::BStringBuffer& out) noexcept {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  bool ok = OSCanonicalizer::canonicalize(&c, path, nullptr);
  while (ok && !OSCanonicalizer::atEnd(&c)) {
    ok = OSCanonicalizer::step(&c, nullptr) && !OSCanonicalizer::isStopped(&c);
  }
  if (ok) {
    out.setLength(0);
    out.append(c.path.chars(), c.path.getLen());
  }
  OSCanonicalizer::free(&c);
  return ok;
}

}  // namespace qkrn::os

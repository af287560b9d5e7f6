// Reading text files and canonicalising paths of existing files.
#include "runtime/filesys/FSUtils.h"

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::filesys {

using memory::gc::sections::runGCSafe;

using os::OSCanonicalizer;
using os::OSFile;
using util::BStringBuffer;

bool FSUtils::canonicalize(const char* path, BStringBuffer& out) noexcept {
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

bool FSUtils::readTextFile(const char* path, BStringBuffer& out) noexcept {
  static constexpr uint32_t CHUNK = 1024;
  out.setLength(0);
  const int32_t fd = OSFile::open(path, os::OPEN_READ, nullptr);
  if (fd < 0) return false;
  char chunk[CHUNK];
  for (;;) {
    const int64_t n = OSFile::read(fd, chunk, CHUNK, nullptr);
    if (n <= 0) {
      OSFile::close(fd, nullptr);
      return n == 0;
    }
    out.ensureCapacity(out.getLen() + static_cast<int32_t>(n) + 1);
    out.append(chunk, static_cast<int32_t>(n));
  }
}

bool FSUtils::canonicalize_gc_aware(const char* path, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return canonicalize(path, out); });
}

bool FSUtils::readTextFile_gc_aware(const char* path, BStringBuffer& out) noexcept {
  return runGCSafe([&] { return readTextFile(path, out); });
}

}  // namespace qkrn::filesys

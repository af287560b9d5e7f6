// Path canonicalisation: realpath on the longest existing prefix, the rest
// kept as written, then "." and ".." removed textually.
#include "runtime/os/OSCanonicalizer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::runGCSafe;

using util::BStringBuffer;

namespace {

void resetWalk(OSCanonicalizer* c) noexcept {
  c->path.setLength(0);
  c->prefixBuffer.setLength(0);
  c->position = 0;
  c->lastComponentStart = 0;
  c->stopped = 0;
}

// Resolves the symbolic links of the longest existing prefix of the absolute
// path into resolved; the part that does not exist follows unchanged.
bool resolveExisting(const char* absolute, BStringBuffer& resolved, OSErrorInfo* info) noexcept {
  const size_t length = std::strlen(absolute);
  if (length > static_cast<size_t>(OSCanonicalizer::MAX_PATH_BYTES)) {
    OSErrorInfo::set(info, ENAMETOOLONG);
    return false;
  }
  resolved.setLength(0);
  resolved.ensureCapacity(OSCanonicalizer::MAX_PATH_BYTES + 1);
  if (::realpath(absolute, resolved.chars()) != nullptr) {
    resolved.syncLength();
    return true;
  }
  // The last component is kept by name whatever stopped its resolution (a
  // link loop there too); only a failing parent is an error, unless it is
  // missing as well.
  char copy[OSCanonicalizer::MAX_PATH_BYTES + 1];
  std::memcpy(copy, absolute, length + 1);
  for (;;) {
    char* cut = std::strrchr(copy, '/');
    if (cut == nullptr || cut == copy) {
      // Nothing but the root exists: the whole path as written.
      resolved.setLength(0);
      resolved.append(absolute);
      return true;
    }
    *cut = '\0';
    if (::realpath(copy, resolved.chars()) != nullptr) {
      resolved.syncLength();
      resolved.append(absolute + (cut - copy));
      return true;
    }
    if (!OSCanonicalizer::isNotFound(errno)) {
      OSErrorInfo::set(info, errno);
      return false;
    }
  }
}

// Rebuilds path from the components of text without empty components and
// ".", letting ".." remove the last component kept.
void normalizeInto(const char* text, BStringBuffer& path) noexcept {
  path.setLength(0);
  const char* p = text;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0 || (n == 1 && p[0] == '.')) {
      // dropped
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      const char* last = std::strrchr(path.chars(), '/');
      if (last != nullptr) path.setLength(static_cast<int32_t>(last - path.chars()));
    } else {
      path.append('/');
      path.append(p, static_cast<int32_t>(n));
    }
    p = end;
  }
  if (path.getLen() == 0) path.append('/');
}

}  // namespace

bool OSCanonicalizer::isNotFound(int error) noexcept {
  return error == ENOENT || error == EACCES || error == ENOTDIR || error == ENAMETOOLONG;
}

OSCanonicalizer* OSCanonicalizer::init(OSCanonicalizer* c) noexcept {
  c->path.init();
  c->prefixBuffer.init();
  c->position = 0;
  c->lastComponentStart = 0;
  c->stopped = 0;
  return c;
}

void OSCanonicalizer::free(OSCanonicalizer* c) noexcept {
  c->path.free();
  c->prefixBuffer.free();
}

bool OSCanonicalizer::canonicalize(OSCanonicalizer* c, const char* p, OSErrorInfo* info) noexcept {
  resetWalk(c);
  BStringBuffer absolute;
  absolute.init();
  BStringBuffer resolved;
  resolved.init();
  bool ok = OSFile::getAbsolutePath(p, absolute, info) &&
            resolveExisting(absolute.chars(), resolved, info);
  if (ok) normalizeInto(resolved.chars(), c->path);
  absolute.free();
  resolved.free();
  return ok;
}

bool OSCanonicalizer::step(OSCanonicalizer* c, OSErrorInfo* info) noexcept {
  if (atEnd(c)) return true;
  const int32_t oldPosition = c->position;
  const int32_t oldLength = c->prefixBuffer.getLen();
  const int32_t oldLast = c->lastComponentStart;

  c->prefixBuffer.append('/');
  c->lastComponentStart = c->prefixBuffer.getLen();
  const char* start = c->path.chars() + c->position + 1;
  const char* end = std::strchr(start, '/');
  const int32_t n =
      end == nullptr ? static_cast<int32_t>(std::strlen(start)) : static_cast<int32_t>(end - start);
  c->prefixBuffer.append(start, n);
  c->position = c->prefixBuffer.getLen();

  struct stat st;
  if (::stat(c->prefixBuffer.chars(), &st) == 0) return true;
  const int error = errno;
  // The last component stops the walk whatever the error, as it stops the
  // resolution of the existing prefix.
  if (isNotFound(error) || end == nullptr) {
    c->position = oldPosition;
    c->prefixBuffer.setLength(oldLength);
    c->lastComponentStart = oldLast;
    c->stopped = 1;
    return true;
  }
  OSErrorInfo::set(info, error);
  return false;
}

bool OSCanonicalizer::atEnd(const OSCanonicalizer* c) noexcept {
  return c->position >= c->path.getLen();
}

const char* OSCanonicalizer::remainder(const OSCanonicalizer* c) noexcept {
  if (atEnd(c)) return c->path.chars() + c->path.getLen();
  return c->path.chars() + c->position + 1;
}

bool OSCanonicalizer::isStopped(const OSCanonicalizer* c) noexcept {
  return c->stopped != 0;
}

const char* OSCanonicalizer::prefix(const OSCanonicalizer* c) noexcept {
  return c->prefixBuffer.chars();
}

const char* OSCanonicalizer::lastComponent(const OSCanonicalizer* c) noexcept {
  return c->prefixBuffer.chars() + c->lastComponentStart;
}

void OSCanonicalizer::startWithPrefix(OSCanonicalizer*, const char*) noexcept {
  QKRN_RUNTIME_ERROR("startWithPrefix is not supported on this OS");
}

void OSCanonicalizer::free_gc_aware(OSCanonicalizer* c) noexcept {
  runGCSafe([&] { return free(c); });
}

bool OSCanonicalizer::canonicalize_gc_aware(OSCanonicalizer* c, const char* p,
                                            OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return canonicalize(c, p, info); });
}

bool OSCanonicalizer::step_gc_aware(OSCanonicalizer* c, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return step(c, info); });
}

}  // namespace qkrn::os

bool OSCanonicalizer_canonicalize(qkrn::os::OSCanonicalizer* c, const char* p,
                                  qkrn::os::OSErrorInfo* info) noexcept {
  return qkrn::os::OSCanonicalizer::canonicalize(c, p, info);
}

bool OSCanonicalizer_canonicalize_gc_aware(qkrn::os::OSCanonicalizer* c, const char* p,
                                           qkrn::os::OSErrorInfo* info) noexcept {
  return qkrn::os::OSCanonicalizer::canonicalize_gc_aware(c, p, info);
}

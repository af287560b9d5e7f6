// Path helpers, the in-place splitter and the canonicalizing walker.
#include "runtime/filesys/vfs/Path.h"

#include <cstring>

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::filesys::vfs {

using memory::rtalloc::RuntimeAllocator;
using os::OSCanonicalizer;

// Compares bytes, so case counts and nothing is normalized: "/a" and "/a/" differ. Neither pointer
// may be null.
bool Path::equals(const char* a, const char* b) noexcept {
  return std::strcmp(a, b) == 0;
}

int32_t Path::hash(const char* p) noexcept {
  // Unsigned arithmetic lets the hash wrap modulo 2^32 without the undefined overflow of signed
  // integers. "ab" gives 31 * 97 + 98 = 3105.
  uint32_t h = 0;
  for (const unsigned char* b = reinterpret_cast<const unsigned char*>(p); *b != 0; ++b) {
    h = 31 * h + *b;
  }
  return static_cast<int32_t>(h);
}

int32_t Path::lastSeparator(const char* p) noexcept {
  const char* last = std::strrchr(p, '/');
  return last == nullptr ? -1 : static_cast<int32_t>(last - p);
}

char* Path::copy(const char* p) noexcept {
  return RuntimeAllocator::checkedInstance.duplicate(p);
}

void Path::freeCopy(char* p) noexcept {
  if (p != nullptr) RuntimeAllocator::checkedInstance.release(p);
}

// ---- PathComponents ----

void PathComponents::init(PathComponents* pc, char* string, bool started) noexcept {
  pc->current = string;
  pc->start = string;
  pc->cut = nullptr;
  pc->started = started ? 1 : 0;
}

void PathComponents::restoreSeparator(PathComponents* pc) noexcept {
  if (pc->cut != nullptr) {
    *pc->cut = '/';
    pc->cut = nullptr;
  }
}

bool PathComponents::hasNext(const PathComponents* pc) noexcept {
  return pc->current != nullptr && *pc->current != '\0';
}

// A returned component stays terminated only until the next call, which puts its separator back.
// With started 0, "/a/b" yields "", "a" and "b"; the third call finds no separator and leaves
// current null.
char* PathComponents::next(PathComponents* pc) noexcept {
  restoreSeparator(pc);
  char* begin = pc->current;
  if (begin == nullptr) return nullptr;
  char* separator;
  if (pc->started == 0) {
    // Only a leading '/' separates at first: it yields the empty component.
    pc->started = 1;
    separator = begin[0] == '/' ? begin : nullptr;
  } else {
    separator = std::strchr(begin, '/');
  }
  if (separator != nullptr) {
    *separator = '\0';
    pc->cut = separator;
    // After a trailing '/' this points at the final NUL, so hasNext() is false and no empty last
    // component is reported.
    pc->current = separator + 1;
  } else {
    pc->current = nullptr;
  }
  return begin;
}

// ---- PathWalker ----

void PathWalker::init(PathWalker* w, const char* path, bool canonicalize) noexcept {
  // Only the pointer is kept. A canonicalizing walk reads it at the first next(), so the caller's
  // string must live until then.
  w->path = path;
  w->canonicalizing = canonicalize ? 1 : 0;
  w->canonicalizerLive = 0;
  w->canonicalizerStarted = 0;
  w->componentsLive = 0;
  w->error.init();
  w->plainCopy = nullptr;
  if (canonicalize) {
    OSCanonicalizer::init(&w->canonicalizer);
    w->canonicalizerLive = 1;
  } else {
    w->plainCopy = Path::copy(path);
    PathComponents::init(&w->components, w->plainCopy, false);
    w->componentsLive = 1;
  }
}

bool PathWalker::hasNext(const PathWalker* w) noexcept {
  if (w->canonicalizing) {
    // The canonicalizer gets the path only in the first next(), so atEnd() is not asked before
    // that.
    return w->canonicalizerStarted == 0 || !OSCanonicalizer::atEnd(&w->canonicalizer);
  }
  return w->componentsLive != 0 && PathComponents::hasNext(&w->components);
}

const char* PathWalker::next(PathWalker* w) noexcept {
  if (!w->canonicalizing) return PathComponents::next(&w->components);
  OSCanonicalizer* c = &w->canonicalizer;
  if (w->canonicalizerStarted == 0) {
    w->canonicalizerStarted = 1;
    if (!OSCanonicalizer::canonicalize(c, w->path, &w->error)) return nullptr;
    // The walk starts at the root: the empty component before the leading '/'.
    return OSCanonicalizer::lastComponent(c);
  }
  if (!OSCanonicalizer::step(c, &w->error)) return nullptr;
  if (OSCanonicalizer::isStopped(c)) {
    // The rest does not exist on disk: split it as written, in place.
    w->canonicalizing = 0;
    // started is true because the rest begins inside the path, where each '/' separates. The
    // canonicalizer stays live, since the components now point into its remainder.
    PathComponents::init(&w->components, const_cast<char*>(OSCanonicalizer::remainder(c)), true);
    w->componentsLive = 1;
    return PathComponents::next(&w->components);
  }
  return OSCanonicalizer::lastComponent(c);
}

void PathWalker::close(PathWalker* w) noexcept {
  if (w->componentsLive) {
    // The cut may lie in the canonicalizer's remainder or in plainCopy, so the '/' is written back
    // before either is freed.
    PathComponents::restoreSeparator(&w->components);
    w->componentsLive = 0;
  }
  if (w->canonicalizerLive) {
    OSCanonicalizer::free(&w->canonicalizer);
    w->canonicalizerLive = 0;
  }
  Path::freeCopy(w->plainCopy);
  w->plainCopy = nullptr;
}

}  // namespace qkrn::filesys::vfs

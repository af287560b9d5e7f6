/*
 * Deletes directory trees by mutual recursion: removeAt tries a plain unlink and, for a directory,
 * opens it and passes the descriptor to clearAt, which calls removeAt for each entry. One failure
 * does not stop the walk; it only makes the result false. Each level being walked holds one
 * descriptor open.
 */
#include "runtime/os/OSFileTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDotOrDotDot(const char* name) noexcept {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

bool OSFileTree::clearAt(int fd) noexcept {
  // On success the stream owns fd, so closedir closes it; only the failure path closes it
  // directly.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is zeroed before every call.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (!isDotOrDotDot(name) && !removeAt(fd, name)) ok = false;
    errno = 0;
  }
  if (errno != 0) ok = false;
  ::closedir(dir);
  return ok;
}

bool OSFileTree::removeAt(int dirFd, const char* name) noexcept {
  if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
  // Linux answers EISDIR for a directory; EPERM where unlinking one is refused.
  if (errno != EISDIR && errno != EPERM) return false;
  const int child = ::openat(dirFd, name, kDirectoryFlags);
  if (child < 0) return errno == ENOENT;
  const bool emptied = clearAt(child);
  return emptied && (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool OSFileTree::remove(const char* path) noexcept {
  util::BStringBuffer parent;
  parent.append(path);
  // "a/b/" names b; the root itself is never removed.
  while (parent.getLen() > 1 && parent.chars()[parent.getLen() - 1] == '/') {
    parent.setLength(parent.getLen() - 1);
  }
  const char* text = parent.chars();
  const char* slash = std::strrchr(text, '/');
  util::BStringBuffer leaf;
  // The leaf is copied out first because text points into parent, which is cut or overwritten
  // next.
  leaf.append(slash != nullptr ? slash + 1 : text);
  if (slash == nullptr) {
    parent.setLength(0);
    parent.append('.');
  } else {
    // "/x" keeps length 1, the root; "a/b" keeps "a".
    parent.setLength(slash == text ? 1 : static_cast<int32_t>(slash - text));
  }
  bool gone = false;
  if (leaf.isEmpty() || isDotOrDotDot(leaf.chars())) {
    gone = false;
  } else {
    // Links in the parent path are followed here; only the last component is handled without
    // following.
    const int dirFd = ::open(parent.chars(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      gone = errno == ENOENT;
    } else {
      gone = removeAt(dirFd, leaf.chars());
      ::close(dirFd);
    }
  }
  parent.free();
  leaf.free();
  return gone;
}

bool OSFileTree::clear(const char* path) noexcept {
  const int fd = ::open(path, kDirectoryFlags);
  return fd >= 0 && clearAt(fd);
}

}  // namespace qkrn::os

/*
 * Splits an absolute path into a directory descriptor and a last name, ready for the *at calls.
 * locate() searches the held parents and, on a miss, has reach() pick the base or root as anchor
 * and openBeneath() open the rest. openBeneath() tries one openat2 call and otherwise walks the
 * components. These helpers return a descriptor or a negated errno, which reach() sorts into the
 * fields of a Held entry.
 */
#include "uninstaller/util/unix/ParentDirectoryCache.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>

#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

namespace {

// Whether openat2 is worth trying: cleared when the kernel (or a sandbox)
// refuses the call itself.
std::atomic<bool> gOpenat2Usable{true};
std::atomic<bool> gForceComponentWalk{false};

constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// One component below `directory`, not following a link. With O_PATH and
// O_NOFOLLOW a link is not refused by open itself, so a failure is examined.
int openComponent(int directory, const std::string& name) {
  int fd = ::openat(directory, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
  if (fd >= 0) return fd;
  int error = errno;
  // With these flags a link can fail with ENOTDIR just as a plain file does, so the entry is
  // examined without following it, and only a link is reported as ELOOP.
  if (error == ENOTDIR || error == ELOOP) {
    struct stat status;
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode))
      return -ELOOP;
  }
  return -error;
}

int walkComponents(int anchor, std::string_view relative) {
  int current = anchor;
  std::size_t start = 0;
  std::string name;
  // For "a//b" the passes take "a", then an empty piece that is skipped, then "b".
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) {
      name.assign(relative.substr(start, end - start));
      int next = name == ".." ? -ELOOP : openComponent(current, name);
      // The step just left is closed whether or not the next open worked; the anchor belongs to
      // the caller and stays open.
      if (current != anchor) ::close(current);
      if (next < 0) return next;
      current = next;
    }
    start = end + 1;
  }
  if (current != anchor) return current;
  // Nothing was opened on the way, so the anchor is reopened: the caller can close the result
  // without losing the anchor.
  int copy = ::openat(anchor, ".", kDirectoryFlags);
  return copy >= 0 ? copy : -errno;
}

}  // namespace

int openBeneath(int anchor, std::string_view relative) {
  if (!gForceComponentWalk.load(std::memory_order_relaxed) &&
      gOpenat2Usable.load(std::memory_order_relaxed)) {
    // The kernel answers ENOENT for an empty path, so the anchor itself is named ".".
    std::string path = relative.empty() ? std::string(".") : std::string(relative);
    struct open_how how {};
    how.flags = kDirectoryFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    long fd = ::syscall(SYS_openat2, anchor, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    int error = errno;
    // A path longer than the system takes in one string goes component by
    // component, each of which it takes.
    if (error == ENAMETOOLONG) return walkComponents(anchor, relative);
    // Other errors are answers about the path and are returned. These four count as a refusal of
    // the call, so openat2 is switched off for the whole process and the walk takes over.
    if (error != ENOSYS && error != EPERM && error != E2BIG && error != EINVAL) return -error;
    gOpenat2Usable.store(false, std::memory_order_relaxed);
  }
  return walkComponents(anchor, relative);
}

void ParentDirectoryCache::forceComponentWalk(bool force) {
  gForceComponentWalk.store(force, std::memory_order_relaxed);
}

ParentDirectoryCache::~ParentDirectoryCache() {
  release();
  if (baseFd_ >= 0) ::close(baseFd_);
  if (rootFd_ >= 0) ::close(rootFd_);
}

int ParentDirectoryCache::rootDescriptor() {
  // A failure is remembered in rootError_, so the open is not tried again.
  if (rootFd_ < 0 && rootError_ == 0) {
    rootFd_ = ::open("/", kDirectoryFlags);
    if (rootFd_ < 0) rootError_ = errno;
  }
  return rootFd_ >= 0 ? rootFd_ : -rootError_;
}

int ParentDirectoryCache::baseDescriptor() {
  if (!baseOpened_) {
    baseOpened_ = true;
    int root = rootDescriptor();
    // Dropping the leading slash makes the base relative to the root: "/opt/app" becomes
    // "opt/app". This needs a non-empty base_, which reach() checks first.
    int fd = root < 0 ? root : openBeneath(root, std::string_view(base_).substr(1));
    if (fd >= 0)
      baseFd_ = fd;
    else
      baseError_ = -fd;
  }
  return baseFd_ >= 0 ? baseFd_ : -baseError_;
}

std::string_view parentPart(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string_view();
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

void ParentDirectoryCache::close(Held& held) {
  // Held has no destructor, so an owned descriptor must pass through here before its entry is
  // dropped. Borrowed anchors are left for the cache's destructor.
  if (held.owns && held.descriptor >= 0) ::close(held.descriptor);
  held.descriptor = -1;
  held.owns = false;
}

ParentDirectoryCache::Held ParentDirectoryCache::reach(std::string_view parent) {
  Held held;
  held.parent.assign(parent);
  int anchor;
  std::string_view relative;
  // The character after the prefix must end the name: with base "/opt/app", "/opt/app/lib" matches
  // but "/opt/application" goes from the root.
  bool belowBase = !base_.empty() && held.parent.compare(0, base_.size(), base_) == 0 &&
                   (held.parent.size() == base_.size() || held.parent[base_.size()] == '/');
  if (belowBase) {
    anchor = baseDescriptor();
    relative = std::string_view(held.parent).substr(base_.size());
  } else {
    anchor = rootDescriptor();
    relative = std::string_view(held.parent);
  }
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  if (anchor < 0) {
    held.error = -anchor;
  } else if (relative.empty()) {
    // The anchor itself: shared, not closed on release.
    held.descriptor = anchor;
  } else {
    int fd = openBeneath(anchor, relative);
    if (fd >= 0) {
      held.descriptor = fd;
      held.owns = true;
    } else {
      held.error = -fd;
    }
  }
  return held;
}

ParentDirectoryCache::Item ParentDirectoryCache::locate(const std::string& path) {
  std::size_t slash = path.rfind('/');
  UNINSTALLER_CHECK(!path.empty() && path[0] == '/' && slash + 1 < path.size());
  std::string_view parent = parentPart(path);
  name_.assign(path, slash + 1, std::string::npos);
  // The last entry is the previous call's parent, so comparing with it is enough. After release()
  // the list is empty and even the same parent counts as new.
  bool changed = held_.empty() || held_.back().parent != parent;
  if (changed) {
    std::size_t found = held_.size();
    for (std::size_t i = 0; i < held_.size(); ++i)
      if (held_[i].parent == parent) found = i;
    if (found < held_.size()) {
      // Most recently used last.
      std::rotate(held_.begin() + static_cast<std::ptrdiff_t>(found),
                  held_.begin() + static_cast<std::ptrdiff_t>(found) + 1, held_.end());
    } else {
      // A ninth parent pushes out the least recently used one at the front. Failed parents take a
      // place too, and their error is repeated until they are evicted or released.
      if (held_.size() == kHeldParents) {
        close(held_.front());
        held_.erase(held_.begin());
      }
      held_.push_back(reach(parent));
    }
  }
  const Held& held = held_.back();
  return Item{held.descriptor, held.error, name_.c_str(), changed};
}

void ParentDirectoryCache::release() {
  for (Held& held : held_) close(held);
  held_.clear();
}

}  // namespace uninstaller::util

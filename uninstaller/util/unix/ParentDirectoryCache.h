// Items named by absolute paths, reached through their parent directory's
// descriptor. A walk over paths that come grouped by directory, as an install
// log's do, opens each directory once; every item is then examined or removed
// with the *at calls relative to it, so no full path is resolved per call.
//
// Parents are reached without following any symbolic link: a path below the
// base directory (the installation's own directory, opened once) goes down
// from the base's descriptor, any other absolute path from the root's, one
// component at a time or with a single openat2 that refuses links. A parent
// chain that holds a link, or a ".." component, is refused (ELOOP), so an item
// is never reached outside the directory that its logged path names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace uninstaller::util {

class ParentDirectoryCache {
 public:
  struct Item {
    // The parent's descriptor (opened with O_PATH), or -1 when the parent
    // could not be reached; `error` then holds the reason: ENOENT when a
    // component is missing (the item is gone), ELOOP when the chain holds a
    // link or a "..", anything else as the system reported it.
    int directory;
    int error;
    // The last component of the path.
    const char* name;
    // True when the parent is another than the previous call's: facts kept
    // per directory are to be taken again.
    bool newDirectory;
  };

  ParentDirectoryCache() = default;
  // `base`: an absolute native path whose descendants are reached from one
  // descriptor of it, opened on first use.
  explicit ParentDirectoryCache(std::string base) : base_(std::move(base)) {}
  ~ParentDirectoryCache();
  ParentDirectoryCache(const ParentDirectoryCache&) = delete;
  ParentDirectoryCache& operator=(const ParentDirectoryCache&) = delete;

  // The parent and name of `path`, an absolute path other than the root. The
  // parent is opened unless it is one of the few held already (the most
  // recently used ones); the item itself is left to the caller. The item
  // stays valid until the next call.
  Item locate(const std::string& path);
  // Closes the held directories (the base and root descriptors stay open).
  void release();

  // Tests only: resolve component by component even where openat2 exists.
  static void forceComponentWalk(bool force);

 private:
  // The anchor descriptor for absolute paths (opened on first use), or -errno.
  int rootDescriptor();
  int baseDescriptor();

  std::string base_;
  int baseFd_ = -1;
  int baseError_ = 0;
  bool baseOpened_ = false;
  int rootFd_ = -1;
  int rootError_ = 0;

  // One parent reached: its descriptor (or -1 and the error), and whether
  // the descriptor is this cache's own (not the base's or the root's).
  struct Held {
    std::string parent;
    int descriptor = -1;
    bool owns = false;
    int error = 0;
  };
  static void close(Held& held);
  // Reaches `parent` (opened below the base or the root).
  Held reach(std::string_view parent);

  // The parents held, the most recently used last: a log that alternates
  // between a few directories (a directory's files and the directory itself
  // in its parent, or files installed in turns) opens each once.
  static constexpr std::size_t kHeldParents = 8;
  std::vector<Held> held_;
  std::string name_;
};

// The parent part of an absolute path as locate takes it ("/" for an item of
// the root): the key that groups items by directory.
std::string_view parentPart(std::string_view path);

// Opens the directory `relative` (a path without "..", empty for the anchor
// itself) below `anchor` with O_PATH, following no symbolic link on the way;
// answers the descriptor or -errno (-ELOOP for a link).
int openBeneath(int anchor, std::string_view relative);

}  // namespace uninstaller::util

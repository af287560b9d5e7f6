// Items named by absolute paths, reached through their parent directory's
// descriptor. A walk over paths that come grouped by directory, as an install
// log's do, opens each directory once; every item is then examined or removed
// with the *at calls relative to it, so no full path is resolved per call.
#pragma once

#include <string>
#include <string_view>

namespace uninstaller::util {

class ParentDirectoryCache {
 public:
  struct Item {
    // The parent's descriptor (opened with O_PATH), or -1 when the parent
    // could not be opened; `error` then holds the reason, as a call on the
    // full path would have reported it (ENOENT: the item is gone).
    int directory;
    int error;
    // The last component of the path.
    const char* name;
    // True when this call opened the parent: facts kept per directory are
    // to be taken again.
    bool newDirectory;
  };

  ParentDirectoryCache() = default;
  ~ParentDirectoryCache() { release(); }
  ParentDirectoryCache(const ParentDirectoryCache&) = delete;
  ParentDirectoryCache& operator=(const ParentDirectoryCache&) = delete;

  // The parent and name of `path`, an absolute path other than the root. The
  // parent is opened unless it is the one held already; links in the parent's
  // path are followed as a call on the full path would follow them, the item
  // itself is left to the caller. The item stays valid until the next call.
  Item locate(const std::string& path);
  // Closes the held directory.
  void release();

 private:
  std::string parent_;
  std::string name_;
  int descriptor_ = -1;
  int error_ = 0;
  bool held_ = false;
};

}  // namespace uninstaller::util

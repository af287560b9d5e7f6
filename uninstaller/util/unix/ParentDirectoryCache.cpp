#include "uninstaller/util/unix/ParentDirectoryCache.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

ParentDirectoryCache::Item ParentDirectoryCache::locate(const std::string& path) {
  std::size_t slash = path.rfind('/');
  UNINSTALLER_CHECK(slash != std::string::npos && slash + 1 < path.size());
  std::string_view parent =
      slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
  name_.assign(path, slash + 1, std::string::npos);
  bool opened = false;
  if (!held_ || parent != parent_) {
    release();
    parent_.assign(parent);
    // O_PATH: the descriptor only anchors lookups, so a directory that may be
    // searched but not listed is reached as a full path reaches it.
    descriptor_ = ::open(parent_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    error_ = descriptor_ < 0 ? errno : 0;
    held_ = true;
    opened = true;
  }
  return Item{descriptor_, error_, name_.c_str(), opened};
}

void ParentDirectoryCache::release() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  error_ = 0;
  held_ = false;
}

}  // namespace uninstaller::util

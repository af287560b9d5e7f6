// Process-level file-system functions: working, home and temporary
// directories, the program's own file, and recursive removal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {

// The directory listener of the current installation's second log; defined
// with the installation package information.
DirectoryCreationListener& currentTemporaryDirectoryListener();

std::optional<std::wstring> timeText(std::int64_t time) {
  std::time_t value = static_cast<std::time_t>(time);
  char buffer[64];
  if (ctime_r(&value, buffer) == nullptr) return std::nullopt;
  return fromNativePath(buffer);
}

Directory rootDirectory() {
  return Directory(L"/");
}

Directory currentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return Directory(buffer.c_str());
    }
    if (errno != ERANGE) UNINSTALLER_FAIL();
    buffer.assign(buffer.size() * 2, '\0');
  }
}

std::optional<File> executableFile() {
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(length));
  return File(buffer.c_str());
}

int changeDirectory(const Directory& directory) {
  return chdir(directory.nativePath().c_str()) == 0 ? 0 : 1;
}

Directory homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Directory(".");
  return Directory(home);
}

std::optional<Directory> temporaryRoot() {
  Directory tmp("/tmp");
  if (!tmp.exists()) return std::nullopt;
  return tmp;
}

Directory createTemporaryDirectory() {
  DirectoryCreationListener& listener = currentTemporaryDirectoryListener();
  std::optional<Directory> root = temporaryRoot();
  Directory base = root ? *root : currentDirectory();
  for (int i = 0;; ++i) {
    Directory candidate(base, format(L"InstTemp%d", i));
    // Private and never an existing directory: a name taken by anyone else,
    // even between our test and our creation, moves on to the next number.
    if (mkdir(candidate.nativePath().c_str(), 0700) == 0) {
      listener.directoryCreated(candidate);
      return candidate;
    }
    if (errno != EEXIST || i == 1000000)
      throw FatalError(kMsgCannotCreateTempDir, candidate.path().c_str());
  }
}

std::int64_t freeSpace(const std::wstring& path) {
  struct statfs info;
  if (statfs(toNativePath(path).c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_bsize);
}

int renameFile(const char* oldPath, const char* newPath) {
  return std::rename(oldPath, newPath) == 0 ? 1 : 0;
}

int compareNames(const char* left, const char* right) {
  UNINSTALLER_CHECK(left != nullptr && right != nullptr);
  return std::strcmp(left, right);
}

bool samePath(const std::wstring& left, const std::wstring& right) {
  return left == right;
}

bool isRootPath(const std::string& path) {
  if (path.empty()) return false;
  for (char c : path)
    if (c != '/') return false;
  return true;
}

namespace {

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

RemovalStepHook gRemovalStepHook = nullptr;
void* gRemovalStepContext = nullptr;

// Descriptors held open at once by one removal, the caller's included. Past
// that, a level is closed and reopened by name from its nearest open ancestor
// when the removal comes back to it. The levels kept open are spread over the
// chain (the closed one is always the one whose open neighbours lie closest
// together), so that a way back never reopens more than the gap to the next
// open ancestor: a chain of any depth costs a few opens per level, not one
// walk from the top per level.
constexpr std::size_t kHeldLevels = 64;
// The deepest levels, the next to be listed again, are never the ones closed.
constexpr std::size_t kKeptDeepest = 16;

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One directory being emptied: its listing (null while its descriptor is
// closed to bound the descriptors in use), its name in its parent and its
// identity, and the entries that could not be removed (so they are not tried
// again when the listing starts over).
struct Level {
  DIR* dir = nullptr;
  int fd = -1;
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  std::set<std::string> failed;
};

class TreeRemoval {
 public:
  explicit TreeRemoval(int rootFd) {
    Level root;
    root.fd = rootFd;
    stack_.push_back(std::move(root));
  }
  ~TreeRemoval() {
    for (std::size_t i = 1; i < stack_.size(); ++i) closeLevel(stack_[i]);
  }
  TreeRemoval(const TreeRemoval&) = delete;
  TreeRemoval& operator=(const TreeRemoval&) = delete;

  void run();

 private:
  static void closeLevel(Level& level) {
    if (level.dir != nullptr)
      closedir(level.dir);  // the listing owns the descriptor
    else if (level.fd >= 0)
      close(level.fd);
    level.dir = nullptr;
    level.fd = -1;
  }
  // Gives the level a listing, reopening its descriptor when it was closed.
  bool openListing(std::size_t index);
  // Reopens the closed levels down to `index`, going down by name from the
  // nearest open ancestor; every level must still be the directory it was.
  bool reopen(std::size_t index);
  // Records the level at `index`, just opened at the deep end of the chain,
  // and keeps at most kHeldLevels descriptors open.
  void held(std::size_t index);
  void step(RemovalStep step, const std::string& name) const {
    if (gRemovalStepHook != nullptr)
      gRemovalStepHook(step, name.c_str(), static_cast<int>(stack_.size() - 1),
                       gRemovalStepContext);
  }

  std::vector<Level> stack_;
  // The indices of the open levels, in increasing order (0, the caller's,
  // first).
  std::vector<std::size_t> open_{0};
};

bool TreeRemoval::reopen(std::size_t index) {
  std::size_t open = index;
  while (stack_[open].fd < 0) --open;
  for (std::size_t i = open + 1; i <= index; ++i) {
    Level& level = stack_[i];
    int fd = openat(stack_[i - 1].fd, level.name.c_str(), kListFlags);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || status.st_dev != level.device ||
                    status.st_ino != level.inode)) {
      // Moved or replaced while closed: not the directory being emptied.
      close(fd);
      fd = -1;
    }
    if (fd < 0) return false;
    level.fd = fd;
    held(i);
  }
  return true;
}

bool TreeRemoval::openListing(std::size_t index) {
  Level& level = stack_[index];
  if (level.dir != nullptr) return true;
  if (level.fd < 0 && !reopen(index)) return false;
  // The caller's descriptor stays the caller's: it is listed through a copy.
  int listFd = index == 0 ? dup(level.fd) : level.fd;
  DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (dir == nullptr) {
    if (index == 0 && listFd >= 0) close(listFd);
    return false;
  }
  if (index == 0) rewinddir(dir);  // the copy shares the caller's position
  level.dir = dir;
  return true;
}

void TreeRemoval::held(std::size_t index) {
  open_.push_back(index);
  while (open_.size() > kHeldLevels) {
    // Closing open_[j] leaves a gap from open_[j - 1] to open_[j + 1]: the
    // narrowest such gap is the one closed.
    std::size_t chosen = 0;
    std::size_t narrowest = 0;
    for (std::size_t j = 1; j + 1 < open_.size() && open_[j] + kKeptDeepest <= index; ++j) {
      std::size_t gap = open_[j + 1] - open_[j - 1];
      if (chosen == 0 || gap < narrowest) {
        chosen = j;
        narrowest = gap;
      }
    }
    if (chosen == 0) break;
    closeLevel(stack_[open_[chosen]]);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(chosen));
  }
}

void TreeRemoval::run() {
  while (!stack_.empty()) {
    std::size_t index = stack_.size() - 1;
    bool listed = openListing(index);
    std::string descendInto;
    if (listed) {
      Level& level = stack_[index];
      int fd = dirfd(level.dir);
      while (struct dirent* entry = readdir(level.dir)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        if (level.failed.count(entry->d_name) != 0) continue;
        bool isDirectory;
        if (entry->d_type == DT_DIR) {
          isDirectory = true;
        } else if (entry->d_type != DT_UNKNOWN) {
          isDirectory = false;
        } else {
          struct stat status;
          if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
          isDirectory = S_ISDIR(status.st_mode);
        }
        if (!isDirectory) {
          // A link goes as a link: unlinkat never follows the name.
          if (unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT)
            level.failed.insert(entry->d_name);
          continue;
        }
        // Try the cheap case first: an empty directory.
        if (unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
        if (errno != ENOTEMPTY && errno != EEXIST) {
          level.failed.insert(entry->d_name);
          continue;
        }
        descendInto = entry->d_name;
        break;
      }
    }
    if (!descendInto.empty()) {
      Level& level = stack_[index];
      Level child;
      child.fd = openat(dirfd(level.dir), descendInto.c_str(), kListFlags);
      struct stat status;
      if (child.fd < 0 || fstat(child.fd, &status) != 0) {
        if (child.fd >= 0) close(child.fd);
        level.failed.insert(descendInto);
        continue;
      }
      child.name = descendInto;
      child.device = status.st_dev;
      child.inode = status.st_ino;
      stack_.push_back(std::move(child));
      held(stack_.size() - 1);
      step(RemovalStep::kEntered, descendInto);
      continue;
    }
    // This level is as empty as it can get: back to the parent's descriptor,
    // which was held (or is reopened from above by name), never reached
    // through "..", and the level's own name is removed there.
    if (index == 0) break;
    step(RemovalStep::kLeaving, stack_[index].name);
    Level done = std::move(stack_.back());
    stack_.pop_back();
    if (done.fd >= 0 && open_.back() == index) open_.pop_back();
    closeLevel(done);
    std::size_t parentIndex = stack_.size() - 1;
    if (stack_[parentIndex].fd < 0 && !reopen(parentIndex)) {
      // The way back no longer leads to the directory left: stop here.
      break;
    }
    Level& parent = stack_[parentIndex];
    // A directory moved away meanwhile is gone from here (ENOENT) and stays
    // wherever it went; the parent's own removal then reports what is left.
    if (unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR) != 0) parent.failed.insert(done.name);
  }
  if (!stack_.empty() && stack_[0].dir != nullptr) closedir(stack_[0].dir);
  if (!stack_.empty()) stack_[0].dir = nullptr;
}

void removeContents(int rootFd) {
  TreeRemoval removal(rootFd);
  removal.run();
}

}  // namespace

void setRemovalStepHook(RemovalStepHook hook, void* context) {
  gRemovalStepHook = hook;
  gRemovalStepContext = context;
}

int removeTree(const std::string& path, bool recursive) {
  if (isRootPath(path)) return 1;
  if (recursive) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      removeContents(fd);
      close(fd);
    }
  }
  return rmdir(path.c_str()) == 0 ? 0 : 1;
}

void removeDirectoryContents(int directoryFd) {
  removeContents(directoryFd);
}

}  // namespace uninstaller::util

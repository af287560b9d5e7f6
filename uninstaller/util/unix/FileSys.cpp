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

// One directory being emptied: its descriptor, its name in its parent, and the
// subdirectories that could not be removed (so they are not visited again).
struct Level {
  int fd;
  std::string name;
  std::set<std::string> failed;
};

// Removes every entry below the directory `rootFd` without following symbolic
// links and without holding more than two descriptors at a time, so that trees
// of any depth go. Failures of single entries are skipped.
void removeContents(int rootFd) {
  std::vector<Level> stack;
  stack.push_back(Level{rootFd, std::string(), {}});
  while (!stack.empty()) {
    Level& level = stack.back();
    int dupFd = dup(level.fd);
    DIR* dir = dupFd >= 0 ? fdopendir(dupFd) : nullptr;
    if (dir == nullptr) {
      if (dupFd >= 0) close(dupFd);
    }
    std::string descendInto;
    if (dir != nullptr) {
      // The duplicate shares the position of earlier listings: start over.
      rewinddir(dir);
      while (struct dirent* entry = readdir(dir)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        bool isDirectory;
        if (entry->d_type == DT_DIR) {
          isDirectory = true;
        } else if (entry->d_type != DT_UNKNOWN) {
          isDirectory = false;
        } else {
          struct stat status;
          if (fstatat(level.fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
          isDirectory = S_ISDIR(status.st_mode);
        }
        if (!isDirectory) {
          unlinkat(level.fd, entry->d_name, 0);
          continue;
        }
        if (level.failed.count(entry->d_name) != 0) continue;
        // Try the cheap case first: an empty directory.
        if (unlinkat(level.fd, entry->d_name, AT_REMOVEDIR) == 0) continue;
        if (errno != ENOTEMPTY && errno != EEXIST) {
          level.failed.insert(entry->d_name);
          continue;
        }
        descendInto = entry->d_name;
        break;
      }
      closedir(dir);
    }
    if (!descendInto.empty()) {
      int child =
          openat(level.fd, descendInto.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        level.failed.insert(descendInto);
        continue;
      }
      // Only the innermost descriptor stays open; parents are reopened
      // through ".." on the way back.
      if (stack.size() > 1) {
        close(level.fd);
        level.fd = -1;
      }
      stack.push_back(Level{child, descendInto, {}});
      continue;
    }
    // This level is as empty as it can get: go back up and remove it.
    if (stack.size() == 1) break;
    Level done = std::move(stack.back());
    stack.pop_back();
    Level& parent = stack.back();
    if (parent.fd < 0) {
      parent.fd = openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (parent.fd < 0) {
        close(done.fd);
        break;
      }
    }
    close(done.fd);
    if (unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR) != 0) parent.failed.insert(done.name);
  }
  for (std::size_t i = 1; i < stack.size(); ++i)
    if (stack[i].fd >= 0) close(stack[i].fd);
}

}  // namespace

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

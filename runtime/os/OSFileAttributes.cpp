// Path-level file operations: attributes, length and times, permissions,
// names, directories, the current directory and path text.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::runGCSafe;

using util::BStringBuffer;

// Returns 0 only when stat fails, since each successful answer carries ATTR_EXISTS. stat follows
// symbolic links, so the type bits describe the target. The permission bits come from access,
// which checks the real user and group of the process rather than the effective ones. A regular
// file that may only be read gives 0x01 | 0x80 | 0x08 = 0x89.
uint32_t OSFile::getAttributes(const char* path) noexcept {
  struct stat st;
  if (::stat(path, &st) != 0) return 0;
  uint32_t bits = ATTR_EXISTS;
  if (S_ISDIR(st.st_mode)) bits |= ATTR_DIRECTORY;
  if (S_ISREG(st.st_mode)) bits |= ATTR_REGULAR;
  if (::access(path, R_OK) == 0) bits |= ATTR_READABLE;
  if (::access(path, W_OK) == 0) bits |= ATTR_WRITABLE;
  if (::access(path, X_OK) == 0) bits |= ATTR_EXECUTABLE;
  return bits;
}

// A symbolic link whose target is gone counts as absent, because stat follows it.
bool OSFile::exists(const char* path) noexcept {
  struct stat st;
  return ::stat(path, &st) == 0;
}

bool OSFile::isDirectory(const char* path) noexcept {
  return (getAttributes(path) & ATTR_DIRECTORY) != 0;
}

// An empty file gives 0, so failure needs the separate answer -1.
int64_t OSFile::getLength(const char* path) noexcept {
  struct stat st;
  if (::stat(path, &st) != 0) return -1;
  return st.st_size;
}

// Milliseconds since the epoch, cut to whole seconds. The answer 0 stands for a failed stat as
// well as for the epoch itself.
int64_t OSFile::getLastModified(const char* path) noexcept {
  struct stat st;
  if (::stat(path, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000;
}

// utimes sets both times at once, so the access time is read first and passed back, in whole
// seconds, while the modification time changes.
bool OSFile::setLastModified(const char* path, int64_t millis) noexcept {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  struct timeval times[2];
  times[0].tv_sec = st.st_atim.tv_sec;
  times[0].tv_usec = 0;
  times[1].tv_sec = millis / 1000;
  times[1].tv_usec = (millis % 1000) * 1000;
  // Division rounds toward zero: -1500 gives -1 s and -500000 us, which the borrow turns into -2 s
  // and 500000 us, the same instant.
  if (times[1].tv_usec < 0) {
    // Times before the epoch: keep the microseconds in range.
    times[1].tv_sec -= 1;
    times[1].tv_usec += 1000000;
  }
  return ::utimes(path, times) == 0;
}

// The owner's bits follow the attributes alone; group and others keep read or write only where
// they already had it. The mode is built from 0, so a right not asked for is dropped for everyone:
// 0644 with only ATTR_READABLE becomes 0444.
bool OSFile::setPermission(const char* path, uint32_t attributes) noexcept {
  struct stat st;
  if (::stat(path, &st) != 0) return false;
  const mode_t old = st.st_mode;
  mode_t mode = 0;
  if ((attributes & ATTR_READABLE) != 0) mode |= S_IRUSR | (old & (S_IRGRP | S_IROTH));
  if ((attributes & ATTR_WRITABLE) != 0) mode |= S_IWUSR | (old & (S_IWGRP | S_IWOTH));
  // Execute for group and others follows their old read bits, not their old execute bits: 0640
  // with read and execute asked for becomes 0550.
  if ((attributes & ATTR_EXECUTABLE) != 0) {
    mode |= S_IXUSR;
    if ((old & S_IRGRP) != 0) mode |= S_IXGRP;
    if ((old & S_IROTH) != 0) mode |= S_IXOTH;
  }
  return ::chmod(path, mode) == 0;
}

bool OSFile::rename(const char* from, const char* to) noexcept {
  return ::rename(from, to) == 0;
}

// The C library's remove also deletes a directory, provided it is empty.
bool OSFile::remove(const char* path) noexcept {
  return ::remove(path) == 0;
}

bool OSFile::makeDirectory(const char* path) noexcept {
  return ::mkdir(path, 0777) == 0;
}

// getcwd writes straight into the buffer's storage. ERANGE means the path did not fit, so the
// buffer is expanded and the call repeated; another error ends the loop with an empty buffer.
bool OSFile::getCurrentDirectory(BStringBuffer& out, OSErrorInfo* info) noexcept {
  out.setLength(0);
  while (::getcwd(out.chars(), static_cast<size_t>(out.capacity())) == nullptr) {
    if (errno != ERANGE) {
      OSErrorInfo::set(info, errno);
      out.setLength(0);
      return false;
    }
    out.setLength(0);
    out.expand(out.capacity());
  }
  // getcwd bypassed the buffer's own bookkeeping, so the length must be brought in line with the
  // text.
  out.syncLength();
  return true;
}

bool OSFile::changeDirectory(const char* path, OSErrorInfo* info) noexcept {
  if (::chdir(path) == 0) return true;
  OSErrorInfo::set(info, errno);
  return false;
}

// Works on text only: "../x" under /home/u gives "/home/u/../x". The path must not point into out,
// which is overwritten before the path is read.
bool OSFile::getAbsolutePath(const char* path, BStringBuffer& out, OSErrorInfo* info) noexcept {
  if (isAbsolute(path)) {
    out.setLength(0);
    out.append(path);
    return true;
  }
  if (!getCurrentDirectory(out, info)) return false;
  out.append('/');
  out.append(path);
  return true;
}

// Collapses runs of separators and drops trailing ones: "//a///b/" becomes "/a/b". The parts "."
// and ".." stay as they are, and an empty path gives empty text.
bool OSFile::normalizePath(const char* path, BStringBuffer& out) noexcept {
  out.setLength(0);
  if (isAbsolute(path)) out.append('/');
  const char* p = path;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    if (end != p) {
      out.append(p, static_cast<int32_t>(end - p));
      out.append('/');
    }
    p = end;
  }
  // Each part was appended with a separator after it, so the last one goes. The length test keeps
  // the lone "/" of the root.
  if (out.getLen() > 1) out.setLength(out.getLen() - 1);
  return true;
}

bool OSFile::isAbsolute(const char* path) noexcept {
  return path[0] == '/';
}

bool OSFile::isAbsolute(const char16_t* path) noexcept {
  return path[0] == u'/';
}

int32_t OSFile::rootLength(const char* path) noexcept {
  return path[0] == '/' ? 0 : -1;
}

int32_t OSFile::indexOfSeparator(const char* path) noexcept {
  return indexOfSeparator(path, 0);
}

// Scans from the beginning even when start is larger, so a start beyond the terminator gives -1
// instead of reading past the text.
int32_t OSFile::indexOfSeparator(const char* path, int32_t start) noexcept {
  for (int32_t i = 0; path[i] != '\0'; ++i) {
    if (i >= start && path[i] == '/') return i;
  }
  return -1;
}

int32_t OSFile::lastIndexOfSeparator(const char* path) noexcept {
  const char* last = std::strrchr(path, '/');
  return last == nullptr ? -1 : static_cast<int32_t>(last - path);
}

void OSFile::raiseOpenFilesLimit() noexcept {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool OSFile::isValidMode(int32_t mode) noexcept {
  return mode >= 0 && mode <= 3;
}

// st must describe fd itself. Block devices do not report their capacity in st_size, so the kernel
// is asked for it in bytes.
int64_t OSFile::sizeOfOpenFile(int32_t fd, const struct stat& st, OSErrorInfo* info) noexcept {
  if (!S_ISBLK(st.st_mode)) return st.st_size;
  uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
    OSErrorInfo::set(info, errno);
    return -1;
  }
  return static_cast<int64_t>(bytes);
}

// fdatasync may leave out metadata that is not needed to read the data back, such as timestamps.
// Failure is -1 with the reason in errno.
int32_t OSFile::syncDescriptor(int32_t fd, bool withMetadata) noexcept {
  return withMetadata ? ::fsync(fd) : ::fdatasync(fd);
}

int32_t OSFile::bytesReadable(int32_t fd, int32_t* count) noexcept {
  return ::ioctl(fd, FIONREAD, count);
}

// ---- Twins for callers in managed state ----

uint32_t OSFile::getAttributes_gc_aware(const char* path) noexcept {
  // The lambda holds references to the arguments, so it has to finish before this call returns;
  // the same goes for the twins below.
  return runGCSafe([&] { return getAttributes(path); });
}
int64_t OSFile::getLength_gc_aware(const char* path) noexcept {
  return runGCSafe([&] { return getLength(path); });
}
bool OSFile::setLastModified_gc_aware(const char* path, int64_t millis) noexcept {
  return runGCSafe([&] { return setLastModified(path, millis); });
}
bool OSFile::setPermission_gc_aware(const char* path, uint32_t attributes) noexcept {
  return runGCSafe([&] { return setPermission(path, attributes); });
}
bool OSFile::rename_gc_aware(const char* from, const char* to) noexcept {
  return runGCSafe([&] { return rename(from, to); });
}
bool OSFile::getCurrentDirectory_gc_aware(BStringBuffer& out, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return getCurrentDirectory(out, info); });
}
bool OSFile::getAbsolutePath_gc_aware(const char* path, BStringBuffer& out,
                                      OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return getAbsolutePath(path, out, info); });
}
int64_t OSFile::sizeOfOpenFile_gc_aware(int32_t fd, const struct stat& st,
                                        OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return sizeOfOpenFile(fd, st, info); });
}
int32_t OSFile::syncDescriptor_gc_aware(int32_t fd, bool withMetadata) noexcept {
  return runGCSafe([&] { return syncDescriptor(fd, withMetadata); });
}

}  // namespace qkrn::os

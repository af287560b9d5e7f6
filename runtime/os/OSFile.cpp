// Descriptor-level file operations: open modes, reading and writing with
// interrupted calls retried, positioning, sizes, mapping, record locks and the
// pre-closed descriptor.
#include "runtime/os/OSFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::runGCSafe;

namespace {

// The socket end that preClose duplicates over a descriptor; -1 until
// initPreCloseFd has made it.
constinit std::atomic<int32_t> preClosed{-1};

// Longest path whose trailing slashes open removes in a copy; longer ones
// fail with ENAMETOOLONG.
constexpr size_t MAX_PATH_BYTES = 4096;

// The access flags are numbers, not bits that can be combined: O_RDONLY is 0 and O_WRONLY is 1, so
// joining them gives 1, which is write-only, while O_RDWR is 2. Hence the case for both comes
// first.
int32_t accessFlags(uint32_t mode) noexcept {
  const bool read = (mode & OPEN_READ) != 0;
  const bool write = (mode & OPEN_WRITE) != 0;
  if (read && write) return O_RDWR;
  if (read) return O_RDONLY;
  if (write) return O_WRONLY;
  QKRN_RUNTIME_ERROR("No read/write access in file open mode %d", static_cast<int32_t>(mode));
}

int32_t creationFlags(uint32_t mode) noexcept {
  // OPEN_CREATE_TRUNCATE decides alone: OPEN_CREATE and OPEN_APPEND are not looked at beside it.
  // With OPEN_EXCLUSIVE the file is new and needs no truncation.
  if ((mode & OPEN_CREATE_TRUNCATE) != 0) {
    return (mode & OPEN_EXCLUSIVE) != 0 ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
  }
  int32_t flags = 0;
  if ((mode & OPEN_CREATE) != 0) flags |= O_CREAT;
  if ((mode & OPEN_APPEND) != 0) flags |= O_APPEND;
  return flags;
}

// Reads errno, so it must directly follow the failed call, with no clean-up in between.
int32_t failWithErrno(OSErrorInfo* info) noexcept {
  OSErrorInfo::set(info, errno);
  return -1;
}

bool falseWithErrno(OSErrorInfo* info) noexcept {
  OSErrorInfo::set(info, errno);
  return false;
}

void closeKeepingErrno(int32_t fd) noexcept {
  // A failing close would overwrite errno, and the caller is to see the error that led here.
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

namespace {

// A file the kernel may write: a regular file of the effective user with
// exactly one link.
bool isOwnPlainFile(const struct stat& st) noexcept {
  // With a second link, truncating or writing would also change the file seen under another name.
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// For errors found by a check of our own, or saved before a clean-up call; it sets errno as well,
// so both ways of asking agree.
int32_t failWith(OSErrorInfo* info, int error) noexcept {
  OSErrorInfo::set(info, error);
  errno = error;
  return -1;
}

}  // namespace

// Opens the directory first and then names the file relative to that descriptor, so that the
// sticky check, the removal and the creation act on the same directory even if the path is renamed
// meanwhile. The result is an emptied file open for writing, or -1 with the error in info and
// errno.
int32_t OSFile::openOutputFile(const char* path, OSErrorInfo* info) noexcept {
  const char* slash = std::strrchr(path, '/');
  const char* leaf = slash != nullptr ? slash + 1 : path;
  // An empty path and a path that ends in a slash name no file.
  if (*leaf == '\0') return failWith(info, EISDIR);
  char directory[MAX_PATH_BYTES + 1];
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else {
    // The directory is what stands before the last slash: "/tmp/x.log" has it at index 4 and gives
    // "/tmp". For "/x.log" it is at index 0, and length 1 keeps the slash itself.
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (length > MAX_PATH_BYTES) return failWith(info, ENAMETOOLONG);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  int dirFd;
  do {
    dirFd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (dirFd < 0 && errno == EINTR);
  if (dirFd < 0) return failWithErrno(info);
  struct stat st;
  if (::fstat(dirFd, &st) != 0) {
    // Saved because close may change errno.
    const int error = errno;
    ::close(dirFd);
    return failWith(info, error);
  }
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
  // from waiting on a FIFO that has no reader. O_TRUNC is left out on purpose: the contents must
  // survive until the opened file has passed the check below.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // In a shared sticky directory (/tmp) anyone may have made the name
  // first: only a file this open creates is used, and only a leftover that
  // is plainly ours is removed to make room.
  if ((st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0) {
    // With O_EXCL the open fails with EEXIST if the name is still there or has been made again
    // since the removal, so the result of unlinkat needs no check.
    flags |= O_EXCL;
    struct stat old;
    if (::fstatat(dirFd, leaf, &old, AT_SYMLINK_NOFOLLOW) == 0 && isOwnPlainFile(old)) {
      ::unlinkat(dirFd, leaf, 0);
    }
  }
  int32_t fd;
  do {
    fd = ::openat(dirFd, leaf, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  const int openError = errno;
  ::close(dirFd);
  if (fd < 0) return failWith(info, openError);
  // The check looks at the open descriptor and not at the name, so it concerns the very file that
  // will be written. A device such as /dev/null, a file of another user and a file with several
  // links end in EPERM with their contents untouched.
  if (::fstat(fd, &st) != 0 || !isOwnPlainFile(st)) {
    ::close(fd);
    return failWith(info, EPERM);
  }
  int rc;
  do {
    rc = ::ftruncate(fd, 0);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    return failWith(info, error);
  }
  // Writes block as on any file from here on.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int32_t OSFile::openOutputFile_gc_aware(const char* path, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return openOutputFile(path, info); });
}

// Opens the file, then checks what it got and applies the mode bits that are handled after the
// open. Each failure reported after the open closes the descriptor first and leaves the error
// number in both info and errno.
int32_t OSFile::open(const char* path, uint32_t mode, OSErrorInfo* info) noexcept {
  const int32_t flags = accessFlags(mode) | creationFlags(mode) |
                        ((mode & (OPEN_SYNC | OPEN_DSYNC)) != 0 ? O_DSYNC : 0);
  // The permissions count only when the call creates the file, and the umask narrows them.
  const mode_t permissions = (mode & OPEN_OWNER_ONLY) != 0 ? 0600 : 0666;

  // A path written with trailing slashes is opened without them; a path of
  // slashes only becomes empty and is not found.
  size_t length = std::strlen(path);
  char trimmed[MAX_PATH_BYTES + 1];
  const char* name = path;
  // The copy is made only when there is a slash to drop: "dir/file//" has 10 bytes and is opened
  // as the 8 bytes "dir/file".
  if (length > 0 && path[length - 1] == '/') {
    while (length > 0 && path[length - 1] == '/') --length;
    // The limit applies to the shortened length; the array has one byte more for the terminator.
    if (length > MAX_PATH_BYTES) {
      OSErrorInfo::set(info, ENAMETOOLONG);
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(trimmed, path, length);
    trimmed[length] = '\0';
    name = trimmed;
  }

  int32_t fd;
  do {
    fd = ::open(name, flags, permissions);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failWithErrno(info);

  struct stat st;
  if (::fstat(fd, &st) != 0) {
    OSErrorInfo::set(info, errno);
    closeKeepingErrno(fd);
    return -1;
  }
  // Linux lets a directory be opened for reading, so only fstat shows it. It is refused with
  // EISDIR, the error that opening it for writing gives.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    OSErrorInfo::set(info, EISDIR);
    errno = EISDIR;
    return -1;
  }
  if ((mode & OPEN_NO_INHERIT) != 0) {
    const int descriptorFlags = ::fcntl(fd, F_GETFD);
    if (descriptorFlags >= 0) ::fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC);
  }
  // The name goes at once, while the data lives until the last descriptor of the file is closed.
  // The name is the one without trailing slashes, as it was opened.
  if ((mode & OPEN_DELETE_ON_CLOSE) != 0 && ::unlink(name) != 0) {
    OSErrorInfo::set(info, errno);
    closeKeepingErrno(fd);
    return -1;
  }
  return fd;
}

bool OSFile::close(int32_t fd, OSErrorInfo* info) noexcept {
  // The number -1 stands for no descriptor and counts as closed.
  if (fd == -1) return true;
  // A free number from 0 to 2 would go to the next open, and console output would then land in
  // that file.
  if (fd >= 0 && fd <= 2) {
    // The standard descriptors are never left closed: they are pointed at
    // /dev/null instead.
    const int32_t null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return falseWithErrno(info);
    int result;
    do {
      result = ::dup2(null, fd);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
      OSErrorInfo::set(info, errno);
      closeKeepingErrno(null);
      return false;
    }
    ::close(null);
    return true;
  }
  // An interrupted close is not repeated: Linux has released the number by then, and another
  // thread may already have it for a new file.
  if (::close(fd) != 0) {
    OSErrorInfo::set(info, errno);
    return false;
  }
  return true;
}

// Returns 0 at the end of the file and may return fewer bytes than asked for; only an interrupted
// call is repeated.
int64_t OSFile::read(int32_t fd, void* buffer, uint32_t count, OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

// Repeats until the whole count is out: if the first call takes 4 of 10 bytes, next moves on by 4
// and left drops to 6. After a failure part of the data may have been written, and the caller is
// not told how much. A count of 0 succeeds without a system call.
bool OSFile::write(int32_t fd, const void* buffer, uint32_t count, OSErrorInfo* info) noexcept {
  const char* next = static_cast<const char*>(buffer);
  uint32_t left = count;
  while (left > 0) {
    const ssize_t n = ::write(fd, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      OSErrorInfo::set(info, errno);
      return false;
    }
    if (n == 0) {
      // A descriptor that accepts nothing without reporting an error would
      // make this loop spin; call it an I/O error.
      errno = EIO;
      OSErrorInfo::set(info, EIO);
      return false;
    }
    next += n;
    left -= static_cast<uint32_t>(n);
  }
  return true;
}

// Unlike write, makes do with one successful call, so the result may be less than count and the
// caller must send the rest. On a non-blocking descriptor EAGAIN reaches the caller through info.
int64_t OSFile::writeSome(int32_t fd, const void* buffer, uint32_t count,
                          OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::write(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

// Reads at the given position and leaves the descriptor's own position alone, so threads can share
// a descriptor without a seek between them.
int64_t OSFile::pread(int32_t fd, void* buffer, uint32_t count, int64_t position,
                      OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::pread(fd, buffer, count, position);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

// Leaves the descriptor's position alone, like pread. On Linux a descriptor opened with O_APPEND
// appends the data whatever the position says.
int64_t OSFile::pwrite(int32_t fd, const void* buffer, uint32_t count, int64_t position,
                       OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::pwrite(fd, buffer, count, position);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

int64_t OSFile::readv(int32_t fd, const struct iovec* vector, int32_t count,
                      OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::readv(fd, vector, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

// The total may end in the middle of one of the buffers; the caller must then move the vector
// forward before the next call.
int64_t OSFile::writev(int32_t fd, const struct iovec* vector, int32_t count,
                       OSErrorInfo* info) noexcept {
  ssize_t n;
  do {
    n = ::writev(fd, vector, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failWithErrno(info);
  return n;
}

// Returns the new position counted from the start of the file, so offset 0 with mode 1 asks for
// the current one. Pipes and sockets have no position and fail with ESPIPE.
int64_t OSFile::seek(int32_t fd, int64_t offset, int32_t seekMode, OSErrorInfo* info) noexcept {
  int whence;
  switch (seekMode) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      QKRN_RUNTIME_ERROR("unknown seek mode %d", seekMode);
  }
  const off_t position = ::lseek(fd, offset, whence);
  if (position < 0) return failWithErrno(info);
  return position;
}

int64_t OSFile::size(int32_t fd, OSErrorInfo* info) noexcept {
  struct stat st;
  if (::fstat(fd, &st) != 0) return failWithErrno(info);
  return sizeOfOpenFile(fd, st, info);
}

// Asks the kernel for the waiting bytes of a terminal, pipe or socket. For other files, or when
// that request fails, it subtracts the position from the end: at 30 of 100 bytes the answer is 70,
// and past the end it is 0.
int64_t OSFile::available(int32_t fd, OSErrorInfo* info) noexcept {
  struct stat st;
  if (::fstat(fd, &st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) >= 0) return count < 0 ? 0 : count;
  }
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return failWithErrno(info);
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) return failWithErrno(info);
  // Measuring has moved the position to the end, so it is put back before the result is returned.
  if (::lseek(fd, position, SEEK_SET) < 0) return failWithErrno(info);
  return end > position ? end - position : 0;
}

bool OSFile::sync(int32_t fd, bool withMetadata, OSErrorInfo* info) noexcept {
  if (syncDescriptor(fd, withMetadata) != 0) return falseWithErrno(info);
  return true;
}

// Works both ways: a length beyond the end extends the file with zero bytes. The file position
// does not move.
bool OSFile::truncate(int32_t fd, int64_t length, OSErrorInfo* info) noexcept {
  if (::ftruncate(fd, length) != 0) return falseWithErrno(info);
  return true;
}

// Device and inode together identify a file, so two descriptors of the same file give equal keys
// even if it was opened under different names. On failure the destination is left as it was.
FileKey* OSFile::fileKey(FileKey* destination, int32_t fd, OSErrorInfo* info) noexcept {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    failWithErrno(info);
    return nullptr;
  }
  destination->device = st.st_dev;
  destination->inode = st.st_ino;
  return destination;
}

void* OSFile::map(int32_t fd, int32_t mapMode, int64_t position, uint64_t size,
                  OSErrorInfo* info) noexcept {
  // A mode outside the three cases keeps these values and gives a shared mapping whose pages
  // cannot be accessed.
  int protection = PROT_NONE;
  int flags = MAP_SHARED;
  switch (mapMode) {
    case MAP_READ_ONLY:
      protection = PROT_READ;
      break;
    case MAP_READ_WRITE:
      protection = PROT_READ | PROT_WRITE;
      break;
    // Writes go to private copies of the pages and do not reach the file, so a descriptor open for
    // reading is enough. The shared read-write mode needs one open for both.
    case MAP_PRIVATE_COPY:
      protection = PROT_READ | PROT_WRITE;
      flags = MAP_PRIVATE;
      break;
    default:
      break;
  }
  // The position must be a multiple of the page size and the size must not be 0, or mmap fails
  // with EINVAL.
  void* address = ::mmap(nullptr, size, protection, flags, fd, position);
  // MAP_FAILED is not a null pointer, so it has to be turned into the null that callers test for.
  if (address == MAP_FAILED) {
    failWithErrno(info);
    return nullptr;
  }
  return address;
}

bool OSFile::unmap(void* address, uint64_t size, OSErrorInfo* info) noexcept {
  if (::munmap(address, size) != 0) return falseWithErrno(info);
  return true;
}

// The descriptor is not needed: the call works on the address range, which must start on a page
// boundary.
bool OSFile::msync(int32_t, void* address, uint64_t size, OSErrorInfo* info) noexcept {
  if (::msync(address, size, MS_SYNC | MS_INVALIDATE) != 0) return falseWithErrno(info);
  return true;
}

// These locks belong to the process and not to the descriptor: two requests from the same process
// do not conflict, and closing any descriptor of the file drops them. A shared lock needs a
// descriptor open for reading, an exclusive one needs it open for writing.
int32_t OSFile::lock(int32_t fd, int64_t position, int64_t size, bool wait, OSErrorInfo* info,
                     bool shared) noexcept {
  struct flock request {};
  request.l_type = shared ? F_RDLCK : F_WRLCK;
  request.l_whence = SEEK_SET;
  request.l_start = position;
  // To fcntl a length of 0 means up to the end of the file, however far it grows.
  request.l_len = size == LOCK_TO_END ? 0 : size;
  if (::fcntl(fd, wait ? F_SETLKW : F_SETLK, &request) == 0) return LOCK_GRANTED;
  const int error = errno;
  OSErrorInfo::set(info, error);
  // An interrupted wait is reported and not repeated, so the caller can decide whether to go on
  // waiting.
  if (error == EINTR) return LOCK_INTERRUPTED;
  // POSIX allows either number for a range locked by another process. When waiting was asked for,
  // they count as plain failures.
  if (!wait && (error == EAGAIN || error == EACCES)) return LOCK_HELD_ELSEWHERE;
  return LOCK_FAILED;
}

bool OSFile::unlock(int32_t fd, int64_t position, int64_t size, OSErrorInfo* info) noexcept {
  struct flock request {};
  request.l_type = F_UNLCK;
  request.l_whence = SEEK_SET;
  request.l_start = position;
  // The same translation as in lock, so that equal arguments release the range that was locked.
  request.l_len = size == LOCK_TO_END ? 0 : size;
  if (::fcntl(fd, F_SETLK, &request) != 0) return falseWithErrno(info);
  return true;
}

// Keeps one end of a socket pair whose other end is closed: reading from it gives the end of the
// stream at once, and writing fails with EPIPE. It must run before the first preClose; if the pair
// cannot be made, the stored -1 makes preClose answer false.
void OSFile::initPreCloseFd() noexcept {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    preClosed.store(-1, std::memory_order_release);
    return;
  }
  ::close(pair[1]);
  preClosed.store(pair[0], std::memory_order_release);
}

int32_t OSFile::preClosedFd() noexcept {
  return preClosed.load(std::memory_order_acquire);
}

// dup2 swaps the file behind fd in one step while the number stays taken. Threads still using fd
// then meet the dead socket instead of a file that a new open put under the same number. The
// number itself still has to be released with close.
bool OSFile::preClose(int32_t fd, OSErrorInfo* info) noexcept {
  const int32_t source = preClosedFd();
  if (source < 0) return false;
  int result;
  do {
    result = ::dup2(source, fd);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return falseWithErrno(info);
  return true;
}

bool OSFile::adviseDontNeed(const char* path, OSErrorInfo* info) noexcept {
  const int32_t fd = open(path, OPEN_READ, info);
  if (fd < 0) return false;
  bool ok = true;
  struct stat st;
  // Pages not yet written back are not dropped by the advice, so the file is synced first.
  if (::fsync(fd) != 0 || ::fstat(fd, &st) != 0) {
    OSErrorInfo::set(info, errno);
    ok = false;
  } else {
    // posix_fadvise returns the error number and does not set errno.
    const int error = ::posix_fadvise(fd, 0, st.st_size, POSIX_FADV_DONTNEED);
    if (error != 0) {
      OSErrorInfo::set(info, error);
      ok = false;
    }
  }
  ::close(fd);
  return ok;
}

// ---- Twins for callers in managed state ----

int32_t OSFile::open_gc_aware(const char* path, uint32_t mode, OSErrorInfo* info) noexcept {
  // The twins run the plain operation inside runGCSafe. The lambda captures by reference, which
  // holds because the call finishes before the arguments go out of scope.
  return runGCSafe([&] { return open(path, mode, info); });
}
bool OSFile::close_gc_aware(int32_t fd, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return close(fd, info); });
}
int64_t OSFile::read_gc_aware(int32_t fd, void* buffer, uint32_t count,
                              OSErrorInfo* info) noexcept {
  // A read from a pipe or socket can block for long; in the GC-safe region a collection need not
  // wait for this thread.
  return runGCSafe([&] { return read(fd, buffer, count, info); });
}
bool OSFile::write_gc_aware(int32_t fd, const void* buffer, uint32_t count,
                            OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return write(fd, buffer, count, info); });
}
int64_t OSFile::writeSome_gc_aware(int32_t fd, const void* buffer, uint32_t count,
                                   OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return writeSome(fd, buffer, count, info); });
}
int64_t OSFile::pread_gc_aware(int32_t fd, void* buffer, uint32_t count, int64_t position,
                               OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return pread(fd, buffer, count, position, info); });
}
int64_t OSFile::pwrite_gc_aware(int32_t fd, const void* buffer, uint32_t count, int64_t position,
                                OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return pwrite(fd, buffer, count, position, info); });
}
int64_t OSFile::readv_gc_aware(int32_t fd, const struct iovec* vector, int32_t count,
                               OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return readv(fd, vector, count, info); });
}
int64_t OSFile::writev_gc_aware(int32_t fd, const struct iovec* vector, int32_t count,
                                OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return writev(fd, vector, count, info); });
}
int64_t OSFile::seek_gc_aware(int32_t fd, int64_t offset, int32_t seekMode,
                              OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return seek(fd, offset, seekMode, info); });
}
int64_t OSFile::size_gc_aware(int32_t fd, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return size(fd, info); });
}
int64_t OSFile::available_gc_aware(int32_t fd, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return available(fd, info); });
}
bool OSFile::sync_gc_aware(int32_t fd, bool withMetadata, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return sync(fd, withMetadata, info); });
}
bool OSFile::truncate_gc_aware(int32_t fd, int64_t length, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return truncate(fd, length, info); });
}
FileKey* OSFile::fileKey_gc_aware(FileKey* destination, int32_t fd, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return fileKey(destination, fd, info); });
}
void* OSFile::map_gc_aware(int32_t fd, int32_t mapMode, int64_t position, uint64_t size,
                           OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return map(fd, mapMode, position, size, info); });
}
bool OSFile::unmap_gc_aware(void* address, uint64_t size, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return unmap(address, size, info); });
}
bool OSFile::msync_gc_aware(int32_t fd, void* address, uint64_t size, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return msync(fd, address, size, info); });
}
int32_t OSFile::lock_gc_aware(int32_t fd, int64_t position, int64_t size, bool wait,
                              OSErrorInfo* info, bool shared) noexcept {
  // With wait set, this can block for as long as another process holds the range.
  return runGCSafe([&] { return lock(fd, position, size, wait, info, shared); });
}
bool OSFile::unlock_gc_aware(int32_t fd, int64_t position, int64_t size,
                             OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return unlock(fd, position, size, info); });
}
bool OSFile::preClose_gc_aware(int32_t fd, OSErrorInfo* info) noexcept {
  return runGCSafe([&] { return preClose(fd, info); });
}

}  // namespace qkrn::os

// The kernel's file layer: path-level operations (attributes, times,
// permissions, names, the current directory) and descriptor-level operations
// (open modes, reading and writing with interrupted calls retried, positioning,
// sizes, mapping, record locks and pre-closing).
//
// Failures are answers (-1, false, null, 0); the error number reaches the
// caller only through an optional OSErrorInfo. Two misuses are fatal: an open
// mode without read or write access and an unknown seek mode.
#pragma once

#include <sys/stat.h>
#include <sys/uio.h>

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct OSErrorInfo;
struct OSDirectoryStream;

// Attribute bits of getAttributes and setPermission.
enum OSFileAttribute : uint32_t {
  ATTR_EXISTS = 0x01,
  ATTR_DIRECTORY = 0x02,
  ATTR_WRITABLE = 0x04,
  ATTR_READABLE = 0x08,
  ATTR_EXECUTABLE = 0x40,
  ATTR_REGULAR = 0x80,
};

// The runtime's own open-mode bits.
enum FileOpenMode : uint32_t {
  OPEN_READ = 0x1,
  OPEN_WRITE = 0x2,
  OPEN_CREATE_TRUNCATE = 0x4,
  OPEN_EXCLUSIVE = 0x8,
  OPEN_DELETE_ON_CLOSE = 0x10,
  OPEN_CREATE = 0x20,
  OPEN_APPEND = 0x40,
  OPEN_NO_INHERIT = 0x80,
  OPEN_SYNC = 0x100,
  OPEN_DSYNC = 0x200,
  OPEN_OWNER_ONLY = 0x400,
};

// Map modes of OSFile::map.
enum FileMapMode : int32_t {
  MAP_READ_ONLY = 0,
  MAP_READ_WRITE = 1,
  MAP_PRIVATE_COPY = 2,
};

// Results of OSFile::lock.
inline constexpr int32_t LOCK_GRANTED = 0;
inline constexpr int32_t LOCK_HELD_ELSEWHERE = -1;
inline constexpr int32_t LOCK_INTERRUPTED = 2;
inline constexpr int32_t LOCK_FAILED = static_cast<int32_t>(0x80000000u);

// The size that stands for "up to the end of the file" in lock and unlock.
inline constexpr int64_t LOCK_TO_END = INT64_MAX;

// Device and inode of an open file.
struct FileKey {
  uint64_t device;
  uint64_t inode;
};

// The exported separators.
inline constexpr char FILE_SEPARATOR[] = "/";
inline constexpr char PATH_SEPARATOR[] = ":";
inline constexpr char LINE_SEPARATOR[] = "\n";

class OSFile {
 public:
  // ---- Paths and attributes ----
  static uint32_t getAttributes(const char* path) noexcept;
  static uint32_t getAttributes_gc_aware(const char* path) noexcept;
  static bool exists(const char* path) noexcept;
  static bool isDirectory(const char* path) noexcept;
  static int64_t getLength(const char* path) noexcept;
  static int64_t getLength_gc_aware(const char* path) noexcept;
  static int64_t getLastModified(const char* path) noexcept;
  static bool setLastModified(const char* path, int64_t millis) noexcept;
  static bool setLastModified_gc_aware(const char* path, int64_t millis) noexcept;
  static bool setPermission(const char* path, uint32_t attributes) noexcept;
  static bool setPermission_gc_aware(const char* path, uint32_t attributes) noexcept;
  static bool rename(const char* from, const char* to) noexcept;
  static bool rename_gc_aware(const char* from, const char* to) noexcept;
  static bool remove(const char* path) noexcept;
  static bool makeDirectory(const char* path) noexcept;
  static bool getCurrentDirectory(util::BStringBuffer& out, OSErrorInfo* info) noexcept;
  static bool getCurrentDirectory_gc_aware(util::BStringBuffer& out, OSErrorInfo* info) noexcept;
  static bool changeDirectory(const char* path, OSErrorInfo* info) noexcept;
  static bool getAbsolutePath(const char* path, util::BStringBuffer& out,
                              OSErrorInfo* info) noexcept;
  static bool getAbsolutePath_gc_aware(const char* path, util::BStringBuffer& out,
                                       OSErrorInfo* info) noexcept;
  static bool normalizePath(const char* path, util::BStringBuffer& out) noexcept;
  static bool isAbsolute(const char* path) noexcept;
  static bool isAbsolute(const char16_t* path) noexcept;
  static int32_t rootLength(const char* path) noexcept;
  static int32_t indexOfSeparator(const char* path) noexcept;
  static int32_t indexOfSeparator(const char* path, int32_t start) noexcept;
  static int32_t lastIndexOfSeparator(const char* path) noexcept;
  // Raises the soft open-files limit to the hard one; failures are ignored.
  // Start-up calls it when the property vex.max.fd.limit is set.
  static void raiseOpenFilesLimit() noexcept;
  static bool isValidMode(int32_t mode) noexcept;
  static int64_t sizeOfOpenFile(int32_t fd, const struct stat& st, OSErrorInfo* info) noexcept;
  static int64_t sizeOfOpenFile_gc_aware(int32_t fd, const struct stat& st,
                                         OSErrorInfo* info) noexcept;
  static int32_t syncDescriptor(int32_t fd, bool withMetadata) noexcept;
  static int32_t syncDescriptor_gc_aware(int32_t fd, bool withMetadata) noexcept;
  static int32_t bytesReadable(int32_t fd, int32_t* count) noexcept;

  // ---- Descriptors ----
  static int32_t open(const char* path, uint32_t mode, OSErrorInfo* info) noexcept;
  // Opens a file that the kernel itself writes (logs, dumps, reports) for
  // writing, safely in a directory others may write to: O_WRONLY | O_CREAT |
  // O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode 0666 before the umask, never
  // O_TRUNC at the open. The open file must then be a regular file of the
  // effective user with one link (so a planted link, FIFO, device, another
  // user's file or a hard link to a file elsewhere is closed unwritten, the
  // answer -1 with EPERM, or the open's own error); it is then truncated. In
  // a sticky directory that others may write to (/tmp) the file is made
  // with O_EXCL, after unlinking a leftover of the name only when lstat
  // shows a regular file of ours with one link. Every step is relative to
  // one descriptor of the file's directory.
  static int32_t openOutputFile(const char* path, OSErrorInfo* info) noexcept;
  static int32_t openOutputFile_gc_aware(const char* path, OSErrorInfo* info) noexcept;
  static int32_t open_gc_aware(const char* path, uint32_t mode, OSErrorInfo* info) noexcept;
  static bool close(int32_t fd, OSErrorInfo* info) noexcept;
  static bool close_gc_aware(int32_t fd, OSErrorInfo* info) noexcept;
  static int64_t read(int32_t fd, void* buffer, uint32_t count, OSErrorInfo* info) noexcept;
  static int64_t read_gc_aware(int32_t fd, void* buffer, uint32_t count,
                               OSErrorInfo* info) noexcept;
  // Writes all count bytes, continuing after partial writes; true only when
  // everything was written.
  static bool write(int32_t fd, const void* buffer, uint32_t count, OSErrorInfo* info) noexcept;
  static bool write_gc_aware(int32_t fd, const void* buffer, uint32_t count,
                             OSErrorInfo* info) noexcept;
  // One write call (retried on EINTR): the bytes written, or -1.
  static int64_t writeSome(int32_t fd, const void* buffer, uint32_t count,
                           OSErrorInfo* info) noexcept;
  static int64_t writeSome_gc_aware(int32_t fd, const void* buffer, uint32_t count,
                                    OSErrorInfo* info) noexcept;
  static int64_t pread(int32_t fd, void* buffer, uint32_t count, int64_t position,
                       OSErrorInfo* info) noexcept;
  static int64_t pread_gc_aware(int32_t fd, void* buffer, uint32_t count, int64_t position,
                                OSErrorInfo* info) noexcept;
  static int64_t pwrite(int32_t fd, const void* buffer, uint32_t count, int64_t position,
                        OSErrorInfo* info) noexcept;
  static int64_t pwrite_gc_aware(int32_t fd, const void* buffer, uint32_t count, int64_t position,
                                 OSErrorInfo* info) noexcept;
  static int64_t readv(int32_t fd, const struct iovec* vector, int32_t count,
                       OSErrorInfo* info) noexcept;
  static int64_t readv_gc_aware(int32_t fd, const struct iovec* vector, int32_t count,
                                OSErrorInfo* info) noexcept;
  static int64_t writev(int32_t fd, const struct iovec* vector, int32_t count,
                        OSErrorInfo* info) noexcept;
  static int64_t writev_gc_aware(int32_t fd, const struct iovec* vector, int32_t count,
                                 OSErrorInfo* info) noexcept;
  static int64_t seek(int32_t fd, int64_t offset, int32_t seekMode, OSErrorInfo* info) noexcept;
  static int64_t seek_gc_aware(int32_t fd, int64_t offset, int32_t seekMode,
                               OSErrorInfo* info) noexcept;
  static int64_t size(int32_t fd, OSErrorInfo* info) noexcept;
  static int64_t size_gc_aware(int32_t fd, OSErrorInfo* info) noexcept;
  static int64_t available(int32_t fd, OSErrorInfo* info) noexcept;
  static int64_t available_gc_aware(int32_t fd, OSErrorInfo* info) noexcept;
  static bool sync(int32_t fd, bool withMetadata, OSErrorInfo* info) noexcept;
  static bool sync_gc_aware(int32_t fd, bool withMetadata, OSErrorInfo* info) noexcept;
  static bool truncate(int32_t fd, int64_t length, OSErrorInfo* info) noexcept;
  static bool truncate_gc_aware(int32_t fd, int64_t length, OSErrorInfo* info) noexcept;
  static FileKey* fileKey(FileKey* destination, int32_t fd, OSErrorInfo* info) noexcept;
  static FileKey* fileKey_gc_aware(FileKey* destination, int32_t fd, OSErrorInfo* info) noexcept;
  static void* map(int32_t fd, int32_t mapMode, int64_t position, uint64_t size,
                   OSErrorInfo* info) noexcept;
  static void* map_gc_aware(int32_t fd, int32_t mapMode, int64_t position, uint64_t size,
                            OSErrorInfo* info) noexcept;
  static bool unmap(void* address, uint64_t size, OSErrorInfo* info) noexcept;
  static bool unmap_gc_aware(void* address, uint64_t size, OSErrorInfo* info) noexcept;
  static bool msync(int32_t fd, void* address, uint64_t size, OSErrorInfo* info) noexcept;
  static bool msync_gc_aware(int32_t fd, void* address, uint64_t size, OSErrorInfo* info) noexcept;
  static int32_t lock(int32_t fd, int64_t position, int64_t size, bool wait, OSErrorInfo* info,
                      bool shared) noexcept;
  static int32_t lock_gc_aware(int32_t fd, int64_t position, int64_t size, bool wait,
                               OSErrorInfo* info, bool shared) noexcept;
  static bool unlock(int32_t fd, int64_t position, int64_t size, OSErrorInfo* info) noexcept;
  static bool unlock_gc_aware(int32_t fd, int64_t position, int64_t size,
                              OSErrorInfo* info) noexcept;
  static void initPreCloseFd() noexcept;
  static int32_t preClosedFd() noexcept;
  static bool preClose(int32_t fd, OSErrorInfo* info) noexcept;
  static bool preClose_gc_aware(int32_t fd, OSErrorInfo* info) noexcept;
  static bool adviseDontNeed(const char* path, OSErrorInfo* info) noexcept;
};

}  // namespace qkrn::os

// Entry points for compiled code and start-up code (runtime/os/OSFileEntryPoints):
// second names of operations, forwarders that take no OSErrorInfo, and
// identity functions on a path, a descriptor and a length.
extern "C" {
bool OSFile_exists(const char* path) noexcept;
bool OSFile_isDirectory(const char* path) noexcept;
bool OSFile_rename(const char* from, const char* to) noexcept;
bool OSFile_remove(const char* path) noexcept;
bool OSFile_makeDirectory(const char* path) noexcept;

qkrn::os::OSDirectoryStream* OSDirectoryStream_open(qkrn::os::OSDirectoryStream* stream,
                                                    const char* path) noexcept;
void OSFile_initPreCloseFd() noexcept;
bool OSFile_getAbsolutePath(const char* path, qkrn::util::BStringBuffer* out) noexcept;
int64_t OSFile_getLength(const char* path) noexcept;
uint32_t OSFile_getAttributes(const char* path) noexcept;
int64_t OSFile_getLastModified(const char* path) noexcept;

const char* OSFile_identityPath(const char* path) noexcept;
int32_t OSFile_identityDescriptor(int32_t fd) noexcept;
int64_t OSFile_identityLength(int64_t length) noexcept;
}

// Open files of the virtual file system. VirtualFile is the interface the
// java.io streams, NIO channels, the zip library's callbacks and the kernel's
// own readers use; OSVirtualFile wraps a real file handle, PackedFileChannel
// is a read-only channel over an image in memory (MemoryFileChannel: a block
// registered as an in-memory file).
//
// Every operation takes the calling thread's record: failures leave a Java
// exception pending there and answer 0, -1 or null as noted. Channel-style
// operations answer the I/O status codes below instead of raising for
// transient errors.
#pragma once

#include <cstdint>
#include <new>

#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSErrorInfo.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::filesys::vfs {

// I/O status codes shared with the class library's channel code.
inline constexpr int32_t IO_EOF = -1;
inline constexpr int32_t IO_UNAVAILABLE = -2;
inline constexpr int32_t IO_INTERRUPTED = -3;
inline constexpr int32_t IO_THROWN = -5;

// Seek origins.
enum SeekMode : int32_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// A scatter/gather buffer record of readv and writev.
struct BufferRecord {
  uint64_t address;
  uint64_t length;
};
static_assert(sizeof(BufferRecord) == 16);

// The 16-byte record fstat fills: device, then inode.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};

class VirtualFile {
 public:
  VirtualFile() noexcept = default;
  VirtualFile(const VirtualFile&) = delete;
  VirtualFile& operator=(const VirtualFile&) = delete;

  virtual void close(thread::ExecEnv* ee) noexcept = 0;
  // The new position, or -1 with an exception pending.
  virtual int64_t seek(thread::ExecEnv* ee, int32_t whence, int64_t offset) noexcept = 0;
  // Maps a region of the file. Temporary: mapped regions are not built yet,
  // so every file answers null with an IOException pending.
  virtual void* map(thread::ExecEnv* ee, int32_t mapMode, int64_t position, int64_t size) noexcept;
  virtual FileIdentity* fstat(thread::ExecEnv* ee, FileIdentity* record) noexcept = 0;
  virtual void truncate(thread::ExecEnv* ee, int64_t size) noexcept = 0;
  virtual int32_t read(thread::ExecEnv* ee, void* address, int32_t count) noexcept = 0;
  virtual int64_t readv(thread::ExecEnv* ee, const BufferRecord* records,
                        int32_t count) noexcept = 0;
  virtual int32_t pread(thread::ExecEnv* ee, void* address, int32_t count,
                        int64_t position) noexcept = 0;
  virtual int32_t write(thread::ExecEnv* ee, const void* address, int32_t count,
                        bool append) noexcept = 0;
  virtual int64_t writev(thread::ExecEnv* ee, const BufferRecord* records,
                         int32_t count) noexcept = 0;
  virtual void unlock(thread::ExecEnv* ee, int64_t position, int64_t size) noexcept = 0;
  // 0 locked, -1 held elsewhere (non-blocking attempt), 2 interrupted.
  virtual int32_t lock(thread::ExecEnv* ee, int64_t position, int64_t size, bool blocking,
                       bool shared) noexcept = 0;
  virtual void force(thread::ExecEnv* ee, bool metaData) noexcept = 0;
  virtual int32_t nioRead(thread::ExecEnv* ee, void* address, int32_t count) noexcept = 0;
  virtual int32_t pwrite(thread::ExecEnv* ee, const void* address, int32_t count,
                         int64_t position) noexcept = 0;
  virtual int32_t nioWrite(thread::ExecEnv* ee, const void* address, int32_t count,
                           int32_t ignored) noexcept = 0;
  virtual int64_t available(thread::ExecEnv* ee) noexcept = 0;
  virtual void preClose(thread::ExecEnv* ee) noexcept = 0;
  virtual int64_t size(thread::ExecEnv* ee) noexcept = 0;

  // Files live on the runtime allocator; release destroys and frees one
  // (after close).
  static void release(VirtualFile* file) noexcept;

 protected:
  virtual ~VirtualFile() = default;
};

class OSVirtualFile final : public VirtualFile {
 public:
  // A new file over the handle (append false); null with OutOfMemoryError
  // pending when it cannot be allocated.
  static OSVirtualFile* create(thread::ExecEnv* ee, int32_t handle) noexcept;
  // A file over standard stream 0, 1 or 2; any other number is fatal.
  static OSVirtualFile* standardStream(thread::ExecEnv* ee, int32_t n) noexcept;
  // The handle of a real file; -1 with an IOException pending for null or a
  // packed channel.
  static int32_t nativeHandle(thread::ExecEnv* ee, VirtualFile* file) noexcept;

  int32_t handle() const noexcept { return handle_; }
  void setAppend(bool append) noexcept { append_ = append; }

  void close(thread::ExecEnv* ee) noexcept override;
  int64_t seek(thread::ExecEnv* ee, int32_t whence, int64_t offset) noexcept override;
  FileIdentity* fstat(thread::ExecEnv* ee, FileIdentity* record) noexcept override;
  void truncate(thread::ExecEnv* ee, int64_t size) noexcept override;
  int32_t read(thread::ExecEnv* ee, void* address, int32_t count) noexcept override;
  int64_t readv(thread::ExecEnv* ee, const BufferRecord* records, int32_t count) noexcept override;
  int32_t pread(thread::ExecEnv* ee, void* address, int32_t count,
                int64_t position) noexcept override;
  int32_t write(thread::ExecEnv* ee, const void* address, int32_t count,
                bool append) noexcept override;
  int64_t writev(thread::ExecEnv* ee, const BufferRecord* records, int32_t count) noexcept override;
  void unlock(thread::ExecEnv* ee, int64_t position, int64_t size) noexcept override;
  int32_t lock(thread::ExecEnv* ee, int64_t position, int64_t size, bool blocking,
               bool shared) noexcept override;
  void force(thread::ExecEnv* ee, bool metaData) noexcept override;
  int32_t nioRead(thread::ExecEnv* ee, void* address, int32_t count) noexcept override;
  int32_t pwrite(thread::ExecEnv* ee, const void* address, int32_t count,
                 int64_t position) noexcept override;
  int32_t nioWrite(thread::ExecEnv* ee, const void* address, int32_t count,
                   int32_t ignored) noexcept override;
  int64_t available(thread::ExecEnv* ee) noexcept override;
  void preClose(thread::ExecEnv* ee) noexcept override;
  int64_t size(thread::ExecEnv* ee) noexcept override;

  explicit OSVirtualFile(int32_t handle) noexcept : handle_(handle) {}

 private:
  int32_t handle_;
  bool append_ = false;
};

class PackedFileChannel : public VirtualFile {
 public:
  virtual int64_t imageSize() const noexcept = 0;
  virtual void copyOut(int64_t position, void* destination, int32_t count) const noexcept = 0;

  void close(thread::ExecEnv* ee) noexcept override;
  int64_t seek(thread::ExecEnv* ee, int32_t whence, int64_t offset) noexcept override;
  void* map(thread::ExecEnv* ee, int32_t mapMode, int64_t position,
            int64_t size) noexcept override = 0;
  // No packed channel has an identity: AbstractMethodError.
  FileIdentity* fstat(thread::ExecEnv* ee, FileIdentity* record) noexcept override;
  void truncate(thread::ExecEnv* ee, int64_t size) noexcept override;
  int32_t read(thread::ExecEnv* ee, void* address, int32_t count) noexcept override;
  // Reads the records in order; a record length is capped at 2^31-1 and a
  // non-positive one reads nothing.
  int64_t readv(thread::ExecEnv* ee, const BufferRecord* records, int32_t count) noexcept override;
  int32_t pread(thread::ExecEnv* ee, void* address, int32_t count,
                int64_t position) noexcept override;
  int32_t write(thread::ExecEnv* ee, const void* address, int32_t count,
                bool append) noexcept override;
  int64_t writev(thread::ExecEnv* ee, const BufferRecord* records, int32_t count) noexcept override;
  void unlock(thread::ExecEnv* ee, int64_t position, int64_t size) noexcept override;
  int32_t lock(thread::ExecEnv* ee, int64_t position, int64_t size, bool blocking,
               bool shared) noexcept override;
  void force(thread::ExecEnv* ee, bool metaData) noexcept override;
  int32_t nioRead(thread::ExecEnv* ee, void* address, int32_t count) noexcept override;
  int32_t pwrite(thread::ExecEnv* ee, const void* address, int32_t count,
                 int64_t position) noexcept override;
  int32_t nioWrite(thread::ExecEnv* ee, const void* address, int32_t count,
                   int32_t ignored) noexcept override;
  int64_t available(thread::ExecEnv* ee) noexcept override;
  void preClose(thread::ExecEnv* ee) noexcept override;
  int64_t size(thread::ExecEnv* ee) noexcept override;

  bool isClosed() const noexcept { return closed_; }
  int64_t position() const noexcept { return position_; }

 protected:
  // The bytes read, -1 at the end of the image, or another negative answer
  // with an IOException pending.
  int32_t readAt(thread::ExecEnv* ee, void* address, int32_t count, int64_t position) noexcept;
  bool checkOpen(thread::ExecEnv* ee) noexcept;

  os::CriticalSection monitor_;
  bool closed_ = false;
  int64_t position_ = 0;
};

class MemoryFileChannel final : public PackedFileChannel {
 public:
  static MemoryFileChannel* create(thread::ExecEnv* ee, const void* base, int64_t size) noexcept;

  int64_t imageSize() const noexcept override { return size_; }
  void copyOut(int64_t position, void* destination, int32_t count) const noexcept override;
  void* map(thread::ExecEnv* ee, int32_t mapMode, int64_t position, int64_t size) noexcept override;

  MemoryFileChannel(const void* base, int64_t size) noexcept
      : base_(static_cast<const uint8_t*>(base)), size_(size) {}

 private:
  const uint8_t* base_;
  int64_t size_;
};

// Small routines shared by the file-system code.
struct VFSHelpers {
  // IOException with the OS error text of the error number.
  static void throwFromOSError(thread::ExecEnv* ee, const os::OSErrorInfo& error) noexcept;
  static void throwIOException(thread::ExecEnv* ee, const char* message) noexcept;
  // FileNotFoundException "Unable to open \"<path>\": <reason>".
  static void throwCannotOpen(thread::ExecEnv* ee, const char* path, const char* reason) noexcept;
  // Creates the parent directory of path and its missing ancestors on disk.
  static bool createParentDirectoriesOf(const char* path) noexcept;
  // The same, only when the virtual file system knows the parent as an
  // existing directory.
  static bool createParentDirectories(thread::ExecEnv* ee, const char* path) noexcept;
  // Copies the rest of source into destination; false with the exception
  // pending when a read or write failed.
  static bool copyContents(thread::ExecEnv* ee, VirtualFile* source,
                           VirtualFile* destination) noexcept;
  // Constructs a T on the runtime allocator; null with OutOfMemoryError
  // pending when it cannot be allocated.
  template <typename T, typename... Args>
  static T* allocate(thread::ExecEnv* ee, Args... args) noexcept;
  static void* allocateBytes(thread::ExecEnv* ee, uint64_t size) noexcept;
};

template <typename T, typename... Args>
T* VFSHelpers::allocate(thread::ExecEnv* ee, Args... args) noexcept {
  void* memory = allocateBytes(ee, sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(args...);
}

}  // namespace qkrn::filesys::vfs

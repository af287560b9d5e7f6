// The shared work of the java.io stream natives. A java.io.FileDescriptor
// holds in its `virtualFile` (a long) the address of the kernel's open-file
// record (`StreamFile`) over a virtual file of the virtual file system, 0
// when the descriptor is not open.
//
// Closing detaches: the record is taken out of the field by one atomic
// exchange, so of two concurrent closes only one gets it. The record counts
// its users (the descriptor's own reference and every native call working
// on it); the virtual file is closed and freed when the last user lets go,
// so a read in progress never uses a freed file and a descriptor number the
// system reuses is never closed a second time.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::filesys::vfs {
class VirtualFile;
}

namespace qkrn::natives::io {

struct StreamFile {
  filesys::vfs::VirtualFile* file;
  uint32_t users;  // atomic
};

// One user's hold of the descriptor's open file for the length of a native
// call; empty (file() null, "Invalid file" pending) when the descriptor is
// closed.
class FileUse {
 public:
  // A closed descriptor raises IOException "Invalid file", or
  // SyncFailedException "Invalid file" with syncFailure.
  FileUse(thread::ExecEnv* env, uint64_t fileDescriptor, bool syncFailure = false) noexcept;
  ~FileUse();
  FileUse(const FileUse&) = delete;
  FileUse& operator=(const FileUse&) = delete;
  filesys::vfs::VirtualFile* file() const noexcept {
    return record_ == nullptr ? nullptr : record_->file;
  }

 private:
  thread::ExecEnv* env_;
  StreamFile* record_;
};

struct IOUtils {
  // The FileDescriptor field `fd` of a FileInputStream, FileOutputStream or
  // RandomAccessFile (NullPointerException when it is null).
  static uint64_t descriptorOf(thread::ExecEnv* env, uint64_t stream) noexcept;
  // The address of the FileDescriptor's `virtualFile` and `fd` fields.
  static int64_t* virtualFileField(uint64_t fileDescriptor) noexcept;
  static int32_t* fdField(uint64_t fileDescriptor) noexcept;

  // Attaches a new record over an opened file to the descriptor (a record
  // already there is closed first); false with OutOfMemoryError pending.
  static bool attach(thread::ExecEnv* env, uint64_t fileDescriptor,
                     filesys::vfs::VirtualFile* file) noexcept;
  // Releases one user of a record: the last closes and frees the file.
  static void release(thread::ExecEnv* env, StreamFile* record) noexcept;

  static void open(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t path,
                   uint32_t mode) noexcept;
  static void close(thread::ExecEnv* env, uint64_t fileDescriptor) noexcept;
  static int32_t readByte(thread::ExecEnv* env, uint64_t fileDescriptor) noexcept;
  static int32_t readBytes(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t bytes,
                           int32_t offset, int32_t length) noexcept;
  static void writeByte(thread::ExecEnv* env, uint64_t fileDescriptor, int32_t b,
                        bool append) noexcept;
  static void writeBytes(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t bytes,
                         int32_t offset, int32_t length, bool append) noexcept;
  // NullPointerException for null; IndexOutOfBoundsException unless
  // offset >= 0, length >= 0 and length <= b.length - offset.
  static bool checkNotNull(thread::ExecEnv* env, uint64_t object) noexcept;
  static bool checkBounds(thread::ExecEnv* env, uint64_t bytes, int32_t offset,
                          int32_t length) noexcept;

  // Tests over objects without reflection records: the offsets of the
  // streams' `fd` and of FileDescriptor's `fd` and `virtualFile` (-1: looked
  // up again).
  static void setLayoutForTests(int32_t streamFd, int32_t fd, int32_t virtualFile) noexcept;

  // Open modes of the virtual file system.
  static constexpr uint32_t READ = 0x1;
  static constexpr uint32_t WRITE_CREATE_TRUNCATE = 0x6;
  static constexpr uint32_t WRITE_CREATE_APPEND = 0x62;
  static constexpr uint32_t READ_WRITE_CREATE = 0x23;
  static constexpr uint32_t SYNC_WRITES = 0x100;
  static constexpr uint32_t SYNC_DATA_WRITES = 0x200;
};

}  // namespace qkrn::natives::io

/*
 * Carries out RandomAccessFile's native calls by going from the stream object to its
 * FileDescriptor and on to the open file behind it. Opening, closing, reading and writing are
 * handed to IOUtils; the position and length calls hold a FileUse themselves, so a concurrent
 * close cannot free the file under them, and then call the virtual file. Failures travel as the
 * exception pending in env, and the 0 or -1 returned beside one carries no result. open0 has to
 * succeed before the others find a file.
 */
#include "runtime/natives/java/io/RandomAccessFileNatives.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::io {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using filesys::vfs::SEEK_FROM_CURRENT;
using filesys::vfs::SEEK_FROM_END;
using filesys::vfs::SEEK_FROM_START;

}  // namespace

// The read bit is tested first and wins over the rest. The sync bits count only together with
// read-write, and MODE_SYNC wins over MODE_DATA_SYNC: 2 gives 0x23, 2|4|8 gives 0x123, and 4 alone
// is fatal.
uint32_t RandomAccessFileNatives::openMode(int32_t mode) noexcept {
  if ((mode & MODE_READ) != 0) return IOUtils::READ;
  if ((mode & MODE_READ_WRITE) != 0) {
    if ((mode & MODE_SYNC) != 0) return IOUtils::READ_WRITE_CREATE | IOUtils::SYNC_WRITES;
    if ((mode & MODE_DATA_SYNC) != 0) return IOUtils::READ_WRITE_CREATE | IOUtils::SYNC_DATA_WRITES;
    return IOUtils::READ_WRITE_CREATE;
  }
  QKRN_RUNTIME_ERROR("Unsupported RandomAccessFile.open mode %d", mode);
}

void RandomAccessFileNatives::open0(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                    int32_t mode) noexcept {
  const uint32_t vfsMode = openMode(mode);
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::open(env, fd, name, vfsMode);
}

int32_t RandomAccessFileNatives::read0(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  return fd == 0 ? -1 : IOUtils::readByte(env, fd);
}

int32_t RandomAccessFileNatives::readBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes,
                                           int32_t offset, int32_t length) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  return fd == 0 ? 0 : IOUtils::readBytes(env, fd, bytes, offset, length);
}

void RandomAccessFileNatives::write0(thread::ExecEnv* env, uint64_t self, int32_t b) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  // The append flag is false here and in writeBytes: a random access file writes at its pointer,
  // not at the end.
  if (fd != 0) IOUtils::writeByte(env, fd, b, false);
}

void RandomAccessFileNatives::writeBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes,
                                         int32_t offset, int32_t length) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::writeBytes(env, fd, bytes, offset, length, false);
}

int64_t RandomAccessFileNatives::getFilePointer(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return 0;
  FileUse use(env, fd);
  // Seeking by 0 from the current position moves nothing and answers the pointer. The result is
  // computed before the destructor of use lets go of the record.
  return use.file() == nullptr ? 0 : use.file()->seek(env, SEEK_FROM_CURRENT, 0);
}

void RandomAccessFileNatives::seek0(thread::ExecEnv* env, uint64_t self,
                                    int64_t position) noexcept {
  if (position < 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IOException, "Negative seek offset");
    return;
  }
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return;
  FileUse use(env, fd);
  if (use.file() != nullptr) use.file()->seek(env, SEEK_FROM_START, position);
}

int64_t RandomAccessFileNatives::length(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return 0;
  FileUse use(env, fd);
  return use.file() == nullptr ? 0 : use.file()->size(env);
}

void RandomAccessFileNatives::setLength(thread::ExecEnv* env, uint64_t self,
                                        int64_t newLength) noexcept {
  if (newLength < 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IOException, "Negative length");
    return;
  }
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return;
  FileUse use(env, fd);
  filesys::vfs::VirtualFile* file = use.file();
  if (file == nullptr) return;
  // old is the file pointer, not the old length. A failed seek shows only as a pending exception,
  // so that is tested before the file is changed.
  const int64_t old = file->seek(env, SEEK_FROM_CURRENT, 0);
  if (env->exceptionObj != 0) return;
  file->truncate(env, newLength);
  if (env->exceptionObj != 0) return;
  // With the pointer at 100, a new length of 40 leaves it at 40, while 500 puts it back to 100.
  // Seeking back explicitly makes the result independent of where truncate leaves the pointer.
  if (newLength < old) {
    file->seek(env, SEEK_FROM_END, 0);
  } else {
    file->seek(env, SEEK_FROM_START, old);
  }
}

void RandomAccessFileNatives::close0(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::close(env, fd);
}

}  // namespace qkrn::natives::io

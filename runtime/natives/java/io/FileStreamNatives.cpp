/*
 * Forwards the file streams' operations to IOUtils. Each native first fetches the stream's
 * FileDescriptor with descriptorOf, which raises NullPointerException and answers 0 when the field
 * is null, so a 0 here means return at once with the exception pending. Skip and available work on
 * the file directly and therefore hold a FileUse of their own.
 */
#include "runtime/natives/java/io/FileStreamNatives.h"

#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::io {

namespace {

constexpr int64_t kIntMax = 2147483647;

}  // namespace

void FileInputStreamNatives::open0(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::open(env, fd, name, IOUtils::READ);
}

int32_t FileInputStreamNatives::read0(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  // The -1 stands for end of file as well as for failure; a pending exception tells them apart.
  return fd == 0 ? -1 : IOUtils::readByte(env, fd);
}

int32_t FileInputStreamNatives::readBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes,
                                          int32_t offset, int32_t length) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  return fd == 0 ? 0 : IOUtils::readBytes(env, fd, bytes, offset, length);
}

int64_t FileInputStreamNatives::skip(thread::ExecEnv* env, uint64_t self, int64_t n) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return 0;
  // One use spans both seeks, so they act on the same open file even if another thread closes the
  // stream in between.
  FileUse use(env, fd);
  if (use.file() == nullptr) return 0;
  // A seek by 0 from the current position reports the position without moving it. From 100, a skip
  // of 50 gives 150 - 100 = 50, and a negative n gives a negative distance.
  const int64_t current = use.file()->seek(env, filesys::vfs::SEEK_FROM_CURRENT, 0);
  if (env->exceptionObj != 0) return 0;
  const int64_t end = use.file()->seek(env, filesys::vfs::SEEK_FROM_CURRENT, n);
  if (env->exceptionObj != 0) return 0;
  return end - current;
}

int32_t FileInputStreamNatives::available(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return 0;
  FileUse use(env, fd);
  if (use.file() == nullptr) return 0;
  const int64_t left = use.file()->available(env);
  if (env->exceptionObj != 0) return 0;
  // The cap comes before the narrowing: 3000000000 bytes left answer 2147483647, where a bare cast
  // would give a negative number.
  return static_cast<int32_t>(left > kIntMax ? kIntMax : left);
}

void FileInputStreamNatives::close0(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::close(env, fd);
}

void FileOutputStreamNatives::open0(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                    uint8_t append) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd == 0) return;
  // The append flag picks the open mode here, and the write natives pass it again with each write.
  IOUtils::open(env, fd, name,
                append != 0 ? IOUtils::WRITE_CREATE_APPEND : IOUtils::WRITE_CREATE_TRUNCATE);
}

void FileOutputStreamNatives::write(thread::ExecEnv* env, uint64_t self, int32_t b,
                                    uint8_t append) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::writeByte(env, fd, b, append != 0);
}

void FileOutputStreamNatives::writeBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes,
                                         int32_t offset, int32_t length, uint8_t append) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::writeBytes(env, fd, bytes, offset, length, append != 0);
}

void FileOutputStreamNatives::close0(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t fd = IOUtils::descriptorOf(env, self);
  if (fd != 0) IOUtils::close(env, fd);
}

}  // namespace qkrn::natives::io

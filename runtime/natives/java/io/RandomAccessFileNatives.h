// The natives of java.io.RandomAccessFile over IOUtils.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::io {

struct RandomAccessFileNatives {
  // The class's mode bits (its O_RDONLY, O_RDWR, O_SYNC and O_DSYNC).
  static constexpr int32_t MODE_READ = 1;
  static constexpr int32_t MODE_READ_WRITE = 2;
  static constexpr int32_t MODE_SYNC = 4;
  static constexpr int32_t MODE_DATA_SYNC = 8;
  // The virtual file system's open mode of a RandomAccessFile mode; an
  // unsupported mode is fatal.
  static uint32_t openMode(int32_t mode) noexcept;

  static void open0(thread::ExecEnv* env, uint64_t self, uint64_t name, int32_t mode) noexcept;
  static int32_t read0(thread::ExecEnv* env, uint64_t self) noexcept;
  static int32_t readBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes, int32_t offset,
                           int32_t length) noexcept;
  static void write0(thread::ExecEnv* env, uint64_t self, int32_t b) noexcept;
  static void writeBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes, int32_t offset,
                         int32_t length) noexcept;
  static int64_t getFilePointer(thread::ExecEnv* env, uint64_t self) noexcept;
  // IOException "Negative seek offset" (before the file is looked at).
  static void seek0(thread::ExecEnv* env, uint64_t self, int64_t position) noexcept;
  static int64_t length(thread::ExecEnv* env, uint64_t self) noexcept;
  // Truncates or extends; the pointer moves to the new end when it lay
  // beyond it, else stays.
  static void setLength(thread::ExecEnv* env, uint64_t self, int64_t newLength) noexcept;
  static void close0(thread::ExecEnv* env, uint64_t self) noexcept;
};

}  // namespace qkrn::natives::io

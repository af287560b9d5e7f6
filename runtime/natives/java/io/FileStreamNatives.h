// The natives of java.io.FileInputStream and FileOutputStream: thin
// adapters over IOUtils on the stream's FileDescriptor.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::io {

struct FileInputStreamNatives {
  static void open0(thread::ExecEnv* env, uint64_t self, uint64_t name) noexcept;
  static int32_t read0(thread::ExecEnv* env, uint64_t self) noexcept;
  static int32_t readBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes, int32_t offset,
                           int32_t length) noexcept;
  // Moves by n from the current position; answers the distance moved.
  static int64_t skip(thread::ExecEnv* env, uint64_t self, int64_t n) noexcept;
  // The bytes left, at most Integer.MAX_VALUE.
  static int32_t available(thread::ExecEnv* env, uint64_t self) noexcept;
  static void close0(thread::ExecEnv* env, uint64_t self) noexcept;
};

struct FileOutputStreamNatives {
  static void open0(thread::ExecEnv* env, uint64_t self, uint64_t name, uint8_t append) noexcept;
  static void write(thread::ExecEnv* env, uint64_t self, int32_t b, uint8_t append) noexcept;
  static void writeBytes(thread::ExecEnv* env, uint64_t self, uint64_t bytes, int32_t offset,
                         int32_t length, uint8_t append) noexcept;
  static void close0(thread::ExecEnv* env, uint64_t self) noexcept;
};

}  // namespace qkrn::natives::io

// The natives behind the class library's file channels (sun.nio.ch.FileDispatcherImpl and
// FileChannelImpl): reads, writes, positioned transfers, size, truncation, force and byte-range
// locks on a java.io.FileDescriptor's open virtual file. Reads and writes answer the channel
// status codes (-1 end of stream, -2 unavailable, -3 interrupted); other failures leave an
// IOException pending ("Invalid file" for a closed descriptor).
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::nio::ch {

struct FileDispatcherImplNatives {
  static int32_t read0(thread::ExecEnv* env, uint64_t fd, int64_t address, int32_t len) noexcept;
  static int32_t pread0(thread::ExecEnv* env, uint64_t fd, int64_t address, int32_t len,
                        int64_t position) noexcept;
  static int32_t write0(thread::ExecEnv* env, uint64_t fd, int64_t address, int32_t len) noexcept;
  static int32_t pwrite0(thread::ExecEnv* env, uint64_t fd, int64_t address, int32_t len,
                         int64_t position) noexcept;
  static int64_t size0(thread::ExecEnv* env, uint64_t fd) noexcept;
  // Cuts or extends the file to size; answers 0.
  static int32_t truncate0(thread::ExecEnv* env, uint64_t fd, int64_t size) noexcept;
  // fsync with metaData, else fdatasync; answers 0.
  static int32_t force0(thread::ExecEnv* env, uint64_t fd, uint8_t metaData) noexcept;
  // 0 locked, -1 held elsewhere (when not blocking), 2 interrupted.
  static int32_t lock0(thread::ExecEnv* env, uint64_t fd, uint8_t blocking, int64_t position,
                       int64_t size, uint8_t shared) noexcept;
  static void release0(thread::ExecEnv* env, uint64_t fd, int64_t position, int64_t size) noexcept;
};

struct FileChannelImplNatives {
  // The allocation granularity of mappings: the page size.
  static int64_t initIDs(thread::ExecEnv* env) noexcept;
  // offset >= 0 moves the file position there; a negative one answers the position unmoved.
  static int64_t position0(thread::ExecEnv* env, uint64_t self, uint64_t fd,
                           int64_t offset) noexcept;
};

}  // namespace qkrn::natives::nio::ch

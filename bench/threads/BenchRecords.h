// Thread records and objects for the thread benchmarks: a record allocated
// at its thread-record size, and a zeroed 48-byte object (16-byte header,
// lock word first in the body), both kept for the whole run.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/thread/ExecEnv.h"

namespace benchthreads {

inline qkrn::thread::ExecEnv* newRecord() {
  using qkrn::thread::ExecEnv;
  auto* memory = static_cast<ExecEnv*>(std::aligned_alloc(8, (ExecEnv::kAllocatedSize + 7) & ~7u));
  return ExecEnv::init(memory, 0);
}

inline uint64_t newObject() {
  constexpr uint32_t kSize = 48;
  auto* memory = static_cast<char*>(std::aligned_alloc(16, kSize));
  std::memset(memory, 0, kSize);
  *reinterpret_cast<uint32_t*>(memory) = kSize;  // the header's size word
  return reinterpret_cast<uint64_t>(memory + 16) + 1;
}

}  // namespace benchthreads

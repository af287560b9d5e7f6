// The natives of java.io.FileDescriptor: the standard streams' descriptors
// and sync.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::io {

struct FileDescriptorNatives {
  // A FileDescriptor made without a constructor: fd -1, virtualFile the
  // kernel's file over standard stream 0, 1 or 2 (any other is fatal).
  // `descriptorClass` is java.io.FileDescriptor.
  static uint64_t standardStream(thread::ExecEnv* env, uint64_t descriptorClass,
                                 int32_t n) noexcept;
  // Forces data and metadata to storage. A closed descriptor raises
  // SyncFailedException "Invalid file"; an IOException of the file becomes
  // SyncFailedException "Sync failed: " + its message.
  static void sync(thread::ExecEnv* env, uint64_t self) noexcept;
};

}  // namespace qkrn::natives::io

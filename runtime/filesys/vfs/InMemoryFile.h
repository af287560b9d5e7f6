// A node file over a block of memory that the runtime registered as a file:
// read-only, hidden, never flushed to disk. The registry of in-memory files
// attaches these to nodes and marks them deleted or live again.
#pragma once

#include <cstdint>

#include "runtime/filesys/vfs/VirtualTree.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::filesys::vfs {

class InMemoryFile final : public NodeFile {
 public:
  // Null with OutOfMemoryError pending.
  static InMemoryFile* create(thread::ExecEnv* ee, const void* base, int64_t size) noexcept;
  // Frees a file that no node holds any more.
  static void release(InMemoryFile* file) noexcept;

  uint32_t getAttributes() const noexcept override;
  bool isFlushable() const noexcept override { return false; }
  VirtualFile* open(thread::ExecEnv* ee, uint32_t mode) noexcept override;
  bool flushToDisk(thread::ExecEnv* ee, const char* path) noexcept override;
  int64_t getLastModified() const noexcept override { return 0; }
  void describe(util::BStringBuffer& buffer) const noexcept override;
  int64_t getLength() const noexcept override { return deleted_ ? -1 : size_; }
  void setDeleted(bool deleted) noexcept { deleted_ = deleted; }

  InMemoryFile(const void* base, int64_t size) noexcept : base_(base), size_(size) {}

 private:
  bool deleted_ = false;
  const void* base_;  // not owned
  int64_t size_;
};

}  // namespace qkrn::filesys::vfs

// In-memory node files and their channels.
#include "runtime/filesys/vfs/InMemoryFile.h"

#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::filesys::vfs {

using excepts::FormattedExceptions;

namespace {
// The only bits a read-only open may carry: read and close-on-exec.
constexpr uint32_t kReadOnlyBits = 0x81;
}  // namespace

// The block at base is kept by pointer and not copied, so it must outlive the file and the
// channels opened on it.
InMemoryFile* InMemoryFile::create(thread::ExecEnv* ee, const void* base, int64_t size) noexcept {
  return VFSHelpers::allocate<InMemoryFile>(ee, base, size);
}

void InMemoryFile::release(InMemoryFile* file) noexcept {
  if (file == nullptr) return;
  // The destructor is called by hand because the memory goes back to the runtime allocator, not to
  // operator delete.
  file->~InMemoryFile();
  memory::rtalloc::RuntimeAllocator::checkedInstance.release(file);
}

uint32_t InMemoryFile::getAttributes() const noexcept {
  return deleted_ ? 0 : ATTR_EXISTS | ATTR_READABLE | ATTR_HIDDEN;
}

VirtualFile* InMemoryFile::open(thread::ExecEnv* ee, uint32_t mode) noexcept {
  if (deleted_) {
    FormattedExceptions::raise(ee, "java.io.FileNotFoundException", "%s", "File doesn't exist");
    return nullptr;
  }
  // Masking must leave mode unchanged: 0x81 passes, while 0x83 is cut to 0x81 and refused.
  if ((mode & kReadOnlyBits) != mode) {
    FormattedExceptions::raise(ee, "java.io.FileNotFoundException", "%s", "Unsupported open mode.");
    return nullptr;
  }
  // With deleted_ ruled out above, getLength() is size_ and not -1. The channel gets only address
  // and length, so a later setDeleted() does not reach it.
  return MemoryFileChannel::create(ee, base_, getLength());
}

bool InMemoryFile::flushToDisk(thread::ExecEnv* ee, const char*) noexcept {
  VFSHelpers::throwIOException(ee, "In-Memory FS doesn't support flushing");
  return false;
}

void InMemoryFile::describe(util::BStringBuffer& buffer) const noexcept {
  buffer.setLength(0);
  // The size is the low 32 bits in hex: 4096 shows as 1000.
  buffer.appendFormat("<MEMORY: %p-%x>", base_, static_cast<uint32_t>(size_));
}

}  // namespace qkrn::filesys::vfs

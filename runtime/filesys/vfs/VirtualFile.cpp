// Real-file and packed-image channels, and the shared file-system helpers.
#include "runtime/filesys/vfs/VirtualFile.h"

#include <sys/uio.h>

#include <algorithm>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::filesys::vfs {

using excepts::FormattedExceptions;
using excepts::StandardExceptions;
using memory::rtalloc::RuntimeAllocator;
using os::OSErrorInfo;
using os::OSFile;
using util::BStringBuffer;

// The vectored calls hand BufferRecord arrays to the OS layer as iovec, and fstat() lets it fill a
// FileIdentity as a FileKey. Equal sizes keep the array stride right and the write inside the
// record; the asserts do not check the order of fields.
static_assert(sizeof(BufferRecord) == sizeof(struct iovec));
static_assert(sizeof(FileIdentity) == sizeof(os::FileKey));

namespace {

constexpr int32_t kMaxCount = 2147483647;

const char kClosed[] = "The file is closed";
const char kUnsupported[] = "Unsupported operation";

// The channel style: an OS failure becomes an I/O status code; the error
// status raises the OS text.
int64_t channelAnswer(thread::ExecEnv* ee, int64_t answer, const OSErrorInfo& error,
                      bool read) noexcept {
  // Zero bytes mean the end only for a read; a write that moved nothing still answers 0.
  if (read && answer == 0) return IO_EOF;
  if (answer != -1) return answer;
  const int32_t status = error.toIOStatus();
  // Only this status leaves an exception pending. Any other status goes back as a plain code, and
  // the caller must look at it to learn of the failure.
  if (status == IO_THROWN) {
    VFSHelpers::throwFromOSError(ee, error);
    return IO_THROWN;
  }
  return status;
}

}  // namespace

// ---- VirtualFile ----

void* VirtualFile::map(thread::ExecEnv* ee, int32_t, int64_t, int64_t) noexcept {
  VFSHelpers::throwIOException(ee, "Mapping files is not supported yet");
  return nullptr;
}

void VirtualFile::release(VirtualFile* file) noexcept {
  if (file == nullptr) return;
  // The virtual destructor call reaches the concrete channel; the memory then returns to the
  // allocator that allocateBytes() takes it from.
  file->~VirtualFile();
  RuntimeAllocator::checkedInstance.release(file);
}

// ---- OSVirtualFile ----

OSVirtualFile* OSVirtualFile::create(thread::ExecEnv* ee, int32_t handle) noexcept {
  return VFSHelpers::allocate<OSVirtualFile>(ee, handle);
}

OSVirtualFile* OSVirtualFile::standardStream(thread::ExecEnv* ee, int32_t n) noexcept {
  // n itself becomes the descriptor, so only 0, 1 and 2 are accepted.
  if (n < 0 || n > 2) QKRN_RUNTIME_ERROR("unknown standard stream %d", n);
  return create(ee, n);
}

int32_t OSVirtualFile::nativeHandle(thread::ExecEnv* ee, VirtualFile* file) noexcept {
  // The cast also gives null for a null file, which therefore ends in the same exception as a
  // packed one.
  auto* real = dynamic_cast<OSVirtualFile*>(file);
  if (real == nullptr) {
    VFSHelpers::throwIOException(ee,
                                 "This operation is not implemented for files packed into the "
                                 "executable");
    return -1;
  }
  return real->handle_;
}

void OSVirtualFile::close(thread::ExecEnv* ee) noexcept {
  OSErrorInfo error;
  // handle_ keeps its number after this, so close() must be the last operation on the channel: the
  // OS may give the number to another file.
  if (!OSFile::close_gc_aware(handle_, &error)) VFSHelpers::throwFromOSError(ee, error);
}

int64_t OSVirtualFile::seek(thread::ExecEnv* ee, int32_t whence, int64_t offset) noexcept {
  // The whence values are passed to the OS layer as they are, so anything outside the range is
  // refused first. Either failure answers -1 with an IOException pending.
  if (whence < SEEK_FROM_START || whence > SEEK_FROM_END) {
    VFSHelpers::throwIOException(ee, "Unknown seek mode");
    return -1;
  }
  OSErrorInfo error;
  const int64_t position = OSFile::seek_gc_aware(handle_, offset, whence, &error);
  if (position == -1) VFSHelpers::throwFromOSError(ee, error);
  return position;
}

FileIdentity* OSVirtualFile::fstat(thread::ExecEnv* ee, FileIdentity* record) noexcept {
  OSErrorInfo error;
  if (OSFile::fileKey_gc_aware(reinterpret_cast<os::FileKey*>(record), handle_, &error) ==
      nullptr) {
    VFSHelpers::throwFromOSError(ee, error);
    return nullptr;
  }
  return record;
}

void OSVirtualFile::truncate(thread::ExecEnv* ee, int64_t size) noexcept {
  OSErrorInfo error;
  if (!OSFile::truncate_gc_aware(handle_, size, &error)) VFSHelpers::throwFromOSError(ee, error);
}

// The stream style: any OS failure raises an IOException and answers -1. nioRead() makes the same
// OS call but reports through channelAnswer(), where a failure may come back as a status code with
// nothing pending.
int32_t OSVirtualFile::read(thread::ExecEnv* ee, void* address, int32_t count) noexcept {
  OSErrorInfo error;
  const int64_t n =
      OSFile::read_gc_aware(handle_, address, static_cast<uint32_t>(std::max(count, 0)), &error);
  if (n == 0) return IO_EOF;
  if (n == -1) {
    VFSHelpers::throwFromOSError(ee, error);
    return -1;
  }
  return static_cast<int32_t>(n);
}

int64_t OSVirtualFile::readv(thread::ExecEnv* ee, const BufferRecord* records,
                             int32_t count) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::readv_gc_aware(handle_, reinterpret_cast<const struct iovec*>(records),
                                           count, &error);
  return channelAnswer(ee, n, error, true);
}

// The offset comes from the caller and the descriptor's own position stays where it was, so this
// can be mixed with read().
int32_t OSVirtualFile::pread(thread::ExecEnv* ee, void* address, int32_t count,
                             int64_t position) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::pread_gc_aware(
      handle_, address, static_cast<uint32_t>(std::max(count, 0)), position, &error);
  return static_cast<int32_t>(channelAnswer(ee, n, error, true));
}

int32_t OSVirtualFile::write(thread::ExecEnv* ee, const void* address, int32_t count,
                             bool) noexcept {
  // In append mode the position is moved to the end before each write. A failed seek has already
  // raised its exception, so -1 is passed on without a second one.
  if (append_ && seek(ee, SEEK_FROM_END, 0) == -1) return -1;
  OSErrorInfo error;
  // The count is raised to at least 0 before the cast, because -1 would otherwise turn into
  // 4294967295. The OS may take fewer bytes than offered, and the caller must then offer the rest,
  // as copyContents() does.
  const int64_t n = OSFile::writeSome_gc_aware(handle_, address,
                                               static_cast<uint32_t>(std::max(count, 0)), &error);
  if (n == -1) {
    VFSHelpers::throwFromOSError(ee, error);
    return -1;
  }
  return static_cast<int32_t>(n);
}

int64_t OSVirtualFile::writev(thread::ExecEnv* ee, const BufferRecord* records,
                              int32_t count) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::writev_gc_aware(handle_, reinterpret_cast<const struct iovec*>(records),
                                            count, &error);
  // With read false an answer of 0 stays 0 and is not turned into IO_EOF.
  return channelAnswer(ee, n, error, false);
}

void OSVirtualFile::unlock(thread::ExecEnv* ee, int64_t position, int64_t size) noexcept {
  OSErrorInfo error;
  if (!OSFile::unlock_gc_aware(handle_, position, size, &error)) {
    VFSHelpers::throwFromOSError(ee, error);
  }
}

int32_t OSVirtualFile::lock(thread::ExecEnv* ee, int64_t position, int64_t size, bool blocking,
                            bool shared) noexcept {
  OSErrorInfo error;
  const int32_t answer = OSFile::lock_gc_aware(handle_, position, size, blocking, &error, shared);
  // Only LOCK_FAILED raises. Every other answer is returned with nothing pending, so the caller
  // must compare it and not just check for an exception.
  if (answer == os::LOCK_FAILED) VFSHelpers::throwFromOSError(ee, error);
  return answer;
}

void OSVirtualFile::force(thread::ExecEnv* ee, bool metaData) noexcept {
  OSErrorInfo error;
  if (!OSFile::sync_gc_aware(handle_, metaData, &error)) VFSHelpers::throwFromOSError(ee, error);
}

int32_t OSVirtualFile::nioRead(thread::ExecEnv* ee, void* address, int32_t count) noexcept {
  OSErrorInfo error;
  const int64_t n =
      OSFile::read_gc_aware(handle_, address, static_cast<uint32_t>(std::max(count, 0)), &error);
  return static_cast<int32_t>(channelAnswer(ee, n, error, true));
}

int32_t OSVirtualFile::pwrite(thread::ExecEnv* ee, const void* address, int32_t count,
                              int64_t position) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::pwrite_gc_aware(
      handle_, address, static_cast<uint32_t>(std::max(count, 0)), position, &error);
  return static_cast<int32_t>(channelAnswer(ee, n, error, false));
}

// Differs from write() in two ways: a failure goes through channelAnswer() instead of always
// raising, and append_ is not consulted.
int32_t OSVirtualFile::nioWrite(thread::ExecEnv* ee, const void* address, int32_t count,
                                int32_t) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::writeSome_gc_aware(handle_, address,
                                               static_cast<uint32_t>(std::max(count, 0)), &error);
  return static_cast<int32_t>(channelAnswer(ee, n, error, false));
}

int64_t OSVirtualFile::available(thread::ExecEnv* ee) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::available_gc_aware(handle_, &error);
  if (n == -1) VFSHelpers::throwFromOSError(ee, error);
  return n;
}

void OSVirtualFile::preClose(thread::ExecEnv* ee) noexcept {
  OSErrorInfo error;
  if (!OSFile::preClose_gc_aware(handle_, &error)) VFSHelpers::throwFromOSError(ee, error);
}

int64_t OSVirtualFile::size(thread::ExecEnv* ee) noexcept {
  OSErrorInfo error;
  const int64_t n = OSFile::size_gc_aware(handle_, &error);
  if (n == -1) VFSHelpers::throwFromOSError(ee, error);
  return n;
}

// ---- PackedFileChannel ----

bool PackedFileChannel::checkOpen(thread::ExecEnv* ee) noexcept {
  // On a closed channel the IOException is already pending when this answers false, so callers
  // only return their failure value.
  if (!closed_) return true;
  VFSHelpers::throwIOException(ee, kClosed);
  return false;
}

void PackedFileChannel::close(thread::ExecEnv*) noexcept {
  // Neither the flag nor the monitor is checked, so closing twice raises nothing. Later operations
  // that call checkOpen() then fail.
  closed_ = true;
}

int64_t PackedFileChannel::seek(thread::ExecEnv* ee, int32_t whence, int64_t offset) noexcept {
  // The monitor guards position_: seek(), read() and available() hold it while they use the field.
  os::CriticalSectionGuard guard(monitor_);
  if (!checkOpen(ee)) return -1;
  int64_t base;
  switch (whence) {
    case SEEK_FROM_START:
      base = 0;
      break;
    case SEEK_FROM_CURRENT:
      base = position_;
      break;
    case SEEK_FROM_END:
      // Offsets from the end are zero or negative to stay inside: with an image of 100 bytes, -10
      // leads to 90 and 1 is refused.
      base = imageSize();
      break;
    default:
      VFSHelpers::throwIOException(ee, "Unknown seek mode");
      return -1;
  }
  int64_t target;
  // The sum is tested for overflow before its range, since a huge offset could wrap to a value
  // that looks valid. A target equal to imageSize() is allowed, and the next read there answers
  // IO_EOF. On refusal position_ is unchanged.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > imageSize()) {
    VFSHelpers::throwIOException(ee, "Seeking out of the file");
    return -1;
  }
  position_ = target;
  return target;
}

FileIdentity* PackedFileChannel::fstat(thread::ExecEnv* ee, FileIdentity*) noexcept {
  // The record is left unfilled, so callers must check for null before using it.
  StandardExceptions::throwCode(ee, excepts::ExceptionCode::AbstractMethodError);
  return nullptr;
}

// Shared by read() and pread(). It neither checks closed_ nor takes the monitor nor moves
// position_; those are the callers' part.
int32_t PackedFileChannel::readAt(thread::ExecEnv* ee, void* address, int32_t count,
                                  int64_t position) noexcept {
  const int64_t image = imageSize();
  if (position < 0 || position > image) {
    VFSHelpers::throwIOException(ee, "Trying to read outside of the file");
    // This code serves only to tell the failure from IO_EOF; read() and pread() both turn it into
    // -1 with the exception pending.
    return IO_INTERRUPTED;
  }
  // Tested before the count, so an empty request at the end answers IO_EOF, while elsewhere it
  // answers 0.
  if (position == image) return IO_EOF;
  if (count <= 0) return 0;
  // The cap keeps the remainder within 32 bits for images over 2 GB. With 100 bytes, position 90
  // and count 64, remaining is 10 and so is n: a read near the end comes back short.
  const int64_t remaining = std::min<int64_t>(image - position, kMaxCount);
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, remaining));
  // The subclass supplies the bytes. By now n is at least 1 and position + n does not pass the end
  // of the image, so copyOut() needs no checks of its own.
  copyOut(position, address, n);
  return n;
}

int32_t PackedFileChannel::read(thread::ExecEnv* ee, void* address, int32_t count) noexcept {
  os::CriticalSectionGuard guard(monitor_);
  if (!checkOpen(ee)) return -1;
  const int32_t n = readAt(ee, address, count, position_);
  // IO_EOF and failures are negative and must not move the position.
  if (n >= 0) position_ += n;
  return n < 0 && n != IO_EOF ? -1 : n;
}

int32_t PackedFileChannel::nioRead(thread::ExecEnv* ee, void* address, int32_t count) noexcept {
  // Packed reads have no OS status to report, so both styles share one path and a failure raises.
  return read(ee, address, count);
}

int32_t PackedFileChannel::pread(thread::ExecEnv* ee, void* address, int32_t count,
                                 int64_t position) noexcept {
  // No monitor is needed for the position, because the caller's is used and position_ is not
  // touched.
  if (!checkOpen(ee)) return -1;
  const int32_t n = readAt(ee, address, count, position);
  return n < 0 && n != IO_EOF ? -1 : n;
}

int64_t PackedFileChannel::readv(thread::ExecEnv* ee, const BufferRecord* records,
                                 int32_t count) noexcept {
  if (!checkOpen(ee)) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    // A length beyond 2^31-1 is capped rather than read as a negative count.
    const auto length = static_cast<int32_t>(std::min<uint64_t>(records[i].length, kMaxCount));
    // read() takes the monitor for each record in turn, so this method must not be seen as one
    // locked step over all buffers.
    const int32_t n = read(ee, reinterpret_cast<void*>(records[i].address), length);
    if (n == IO_EOF) break;
    if (n < 0) return -1;
    total += n;
    // A short read means the image ended. With 10 bytes left and records of 6 and 8, the reads
    // give 6 and 4, the loop stops and the total is 10.
    if (n < length) break;
  }
  return total == 0 ? IO_EOF : total;
}

int64_t PackedFileChannel::available(thread::ExecEnv* ee) noexcept {
  os::CriticalSectionGuard guard(monitor_);
  if (!checkOpen(ee)) return -1;
  // Not negative, because seek() and read() keep position_ between 0 and imageSize().
  return imageSize() - position_;
}

int64_t PackedFileChannel::size(thread::ExecEnv* ee) noexcept {
  if (!checkOpen(ee)) return -1;
  return imageSize();
}

int32_t PackedFileChannel::lock(thread::ExecEnv* ee, int64_t, int64_t, bool, bool) noexcept {
  if (!checkOpen(ee)) return os::LOCK_FAILED;
  // No OS file stands behind the lock, so an open channel is granted any range in any mode, and
  // nothing is recorded for unlock() to undo.
  return os::LOCK_GRANTED;
}

void PackedFileChannel::unlock(thread::ExecEnv* ee, int64_t, int64_t) noexcept {
  checkOpen(ee);
}

void PackedFileChannel::preClose(thread::ExecEnv* ee) noexcept {
  // There is no descriptor to prepare, so the only effect is the exception on a closed channel.
  checkOpen(ee);
}

void PackedFileChannel::truncate(thread::ExecEnv* ee, int64_t) noexcept {
  // Packed content is read-only. This and the other modifying operations raise without looking at
  // closed_, so an open and a closed channel give the same message.
  VFSHelpers::throwIOException(ee, kUnsupported);
}

int32_t PackedFileChannel::write(thread::ExecEnv* ee, const void*, int32_t, bool) noexcept {
  VFSHelpers::throwIOException(ee, kUnsupported);
  return -1;
}

int64_t PackedFileChannel::writev(thread::ExecEnv* ee, const BufferRecord*, int32_t) noexcept {
  VFSHelpers::throwIOException(ee, kUnsupported);
  return -1;
}

void PackedFileChannel::force(thread::ExecEnv* ee, bool) noexcept {
  VFSHelpers::throwIOException(ee, kUnsupported);
}

int32_t PackedFileChannel::pwrite(thread::ExecEnv* ee, const void*, int32_t, int64_t) noexcept {
  VFSHelpers::throwIOException(ee, kUnsupported);
  return -1;
}

int32_t PackedFileChannel::nioWrite(thread::ExecEnv* ee, const void*, int32_t, int32_t) noexcept {
  VFSHelpers::throwIOException(ee, kUnsupported);
  return -1;
}

// ---- MemoryFileChannel ----

MemoryFileChannel* MemoryFileChannel::create(thread::ExecEnv* ee, const void* base,
                                             int64_t size) noexcept {
  return VFSHelpers::allocate<MemoryFileChannel>(ee, base, size);
}

void MemoryFileChannel::copyOut(int64_t position, void* destination, int32_t count) const noexcept {
  // No bounds are checked here; readAt() has already clipped the range to the image.
  std::memmove(destination, base_ + position, static_cast<size_t>(count));
}

void* MemoryFileChannel::map(thread::ExecEnv* ee, int32_t, int64_t, int64_t) noexcept {
  VFSHelpers::throwIOException(ee, "Mapping for In-Memory files is not supported");
  return nullptr;
}

// ---- VFSHelpers ----

void VFSHelpers::throwFromOSError(thread::ExecEnv* ee, const OSErrorInfo& error) noexcept {
  BStringBuffer text;
  os::OSFailure::describeErrno(&error, &text);
  // The text is freed only after raise() has returned, since its characters are an argument of the
  // call.
  FormattedExceptions::raise(ee, "java.io.IOException", "%s", text.chars());
  text.free();
}

void VFSHelpers::throwIOException(thread::ExecEnv* ee, const char* message) noexcept {
  // The message goes through "%s", so a percent sign in it is not taken as a format directive.
  FormattedExceptions::raise(ee, "java.io.IOException", "%s", message);
}

void VFSHelpers::throwCannotOpen(thread::ExecEnv* ee, const char* path,
                                 const char* reason) noexcept {
  FormattedExceptions::raise(ee, "java.io.FileNotFoundException", "Unable to open \"%s\": %s", path,
                             reason);
}

bool VFSHelpers::createParentDirectoriesOf(const char* path) noexcept {
  BStringBuffer parent;
  // The path is copied because removeLastComponent() trims its buffer in place. Passing false for
  // mustCreate makes an existing parent count as success.
  parent.append(path);
  FSUtils::removeLastComponent(parent);
  const bool ok = FSUtils::createDirectories(parent.chars(), false);
  parent.free();
  return ok;
}

bool VFSHelpers::createParentDirectories(thread::ExecEnv* ee, const char* path) noexcept {
  BStringBuffer parent;
  parent.append(path);
  FSUtils::removeLastComponent(parent);
  bool ok = false;
  const uint32_t wanted = ATTR_EXISTS | ATTR_DIRECTORY;
  VirtualFileSystem* vfs = VirtualFileSystem::instance();
  // Directories are made on disk only where the virtual file system already knows the parent as an
  // existing directory, so both bits are required. Without an instance, or with either bit unset,
  // the answer is false and nothing is created.
  if (vfs != nullptr && (vfs->getAttributes(ee, parent.chars()) & wanted) == wanted) {
    ok = FSUtils::createDirectories(parent.chars(), false);
  }
  parent.free();
  return ok;
}

bool VFSHelpers::copyContents(thread::ExecEnv* ee, VirtualFile* source,
                              VirtualFile* destination) noexcept {
  char buffer[8192];
  for (;;) {
    const int32_t n = source->read(ee, buffer, sizeof buffer);
    // An exception can be pending when the end is reported, so the copy counts as complete only if
    // there is none.
    if (n == IO_EOF) return StandardExceptions::pending(ee) == 0;
    if (n < 0) return false;
    for (int32_t done = 0; done < n;) {
      // Writes may be partial: of 8192 bytes a first write may take 5000, and the next one then
      // offers the remaining 3192.
      const int32_t written = destination->write(ee, buffer + done, n - done, false);
      // Zero is treated as failure too, as a destination that accepts nothing would keep this loop
      // running forever.
      if (written <= 0) return false;
      done += written;
    }
  }
}

void* VFSHelpers::allocateBytes(thread::ExecEnv* ee, uint64_t size) noexcept {
  void* memory = RuntimeAllocator::checkedInstance.allocate(size);
  // Null is returned with the OutOfMemoryError pending, so callers must test the pointer before
  // building an object in it.
  if (memory == nullptr) StandardExceptions::throwOutOfMemoryError(ee);
  return memory;
}

}  // namespace qkrn::filesys::vfs

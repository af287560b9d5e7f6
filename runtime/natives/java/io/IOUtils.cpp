/*
 * Lets threads use a descriptor's open file while another thread closes it. The virtualFile field
 * holds the address of a counted record: attach stores it with one use for the descriptor itself,
 * a FileUse adds one for the length of an operation, and release closes the file when the count
 * reaches zero. The array transfers check their arguments, take a FileUse and then pin the array
 * around the file call. Failures leave an exception pending in env beside a neutral result.
 */
#include "runtime/natives/java/io/IOUtils.h"

#include <new>

#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/natives/java/io/PathText.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::natives::io {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using filesys::vfs::VirtualFile;
using jobject::JavaArray;

// Taking a user and detaching meet under a short spin lock chosen by the
// record's address, so that a record is never touched after the closer's
// last release: a user re-reads the field under the lock before it counts
// itself.
constexpr uint32_t kStripes = 64;
constinit uint8_t stripes[kStripes] = {};

// Uses only the address, never the record's contents, so it may be called for a record that is
// already freed. Address 0x1230 gives 0x123 = 291, and 291 % 64 = stripe 35. Records that share a
// stripe merely wait for each other.
uint8_t* stripeOf(const StreamFile* record) noexcept {
  return &stripes[(reinterpret_cast<uintptr_t>(record) >> 4) % kStripes];
}

// The lock is not recursive: a thread that takes a stripe it already holds spins forever. The
// inner loop only reads, so waiting threads do not keep writing to the lock's cache line.
class StripeLock {
 public:
  explicit StripeLock(const StreamFile* record) noexcept : lock_(stripeOf(record)) {
    while (__atomic_exchange_n(lock_, uint8_t{1}, __ATOMIC_ACQUIRE) != 0) {
      while (__atomic_load_n(lock_, __ATOMIC_RELAXED) != 0) __builtin_ia32_pause();
    }
  }
  ~StripeLock() { __atomic_store_n(lock_, uint8_t{0}, __ATOMIC_RELEASE); }
  StripeLock(const StripeLock&) = delete;
  StripeLock& operator=(const StripeLock&) = delete;

 private:
  uint8_t* lock_;
};

// Field offsets of FileDescriptor (a final class) once found.
constinit int32_t virtualFileOffset = -1;
constinit int32_t fdOffset = -1;
// The streams' `fd` field when tests fix it (-1: looked up per class).
constinit int32_t streamFdOffset = -1;

// The cache needs no lock: the class is final, so threads that race here find the same offset and
// store the same value.
int32_t descriptorFieldOffset(uint64_t fileDescriptor, int32_t* cache, const char* name,
                              const char* signature) noexcept {
  int32_t offset = __atomic_load_n(cache, __ATOMIC_RELAXED);
  if (offset < 0) {
    offset = classload::LibraryObjects::instanceFieldOffsetOf(fileDescriptor, name, signature);
    if (offset < 0) QKRN_RUNTIME_ERROR("java.io.FileDescriptor has no field %s", name);
    __atomic_store_n(cache, offset, __ATOMIC_RELAXED);
  }
  return offset;
}

// Answers the record with one more use, which the caller must give back through release, or null
// when the descriptor is closed.
StreamFile* acquire(uint64_t fileDescriptor) noexcept {
  int64_t* field = IOUtils::virtualFileField(fileDescriptor);
  for (;;) {
    auto* record = reinterpret_cast<StreamFile*>(__atomic_load_n(field, __ATOMIC_ACQUIRE));
    if (record == nullptr) return nullptr;
    StripeLock lock(record);
    // If the field changed before the lock was held, the record may be gone, so its count is not
    // touched. The continue also runs the lock's destructor, so the next round starts without a
    // stripe.
    if (__atomic_load_n(field, __ATOMIC_ACQUIRE) != reinterpret_cast<int64_t>(record)) continue;
    __atomic_add_fetch(&record->users, 1u, __ATOMIC_ACQ_REL);
    return record;
  }
}

char* elementsAt(uint64_t bytes, int32_t offset) noexcept {
  return reinterpret_cast<JavaArray*>(jobject::JavaObj::fromReference(bytes))->firstElement() +
         offset;
}

}  // namespace

// A null descriptor is treated like a closed one. The exception is already pending when the
// constructor ends, so callers only test file() and return.
FileUse::FileUse(thread::ExecEnv* env, uint64_t fileDescriptor, bool syncFailure) noexcept
    : env_(env), record_(fileDescriptor == 0 ? nullptr : acquire(fileDescriptor)) {
  if (record_ == nullptr) {
    StandardExceptions::throwCode(
        env, syncFailure ? ExceptionCode::SyncFailedException : ExceptionCode::IOException,
        "Invalid file");
  }
}

// This may be the last use, in which case the file is closed here, at the end of the operation,
// and not in the thread that called close.
FileUse::~FileUse() {
  if (record_ != nullptr) IOUtils::release(env_, record_);
}

int64_t* IOUtils::virtualFileField(uint64_t fileDescriptor) noexcept {
  return classload::LibraryObjects::field<int64_t>(
      fileDescriptor,
      descriptorFieldOffset(fileDescriptor, &virtualFileOffset, "virtualFile", "J"));
}

int32_t* IOUtils::fdField(uint64_t fileDescriptor) noexcept {
  return classload::LibraryObjects::field<int32_t>(
      fileDescriptor, descriptorFieldOffset(fileDescriptor, &fdOffset, "fd", "I"));
}

void IOUtils::setLayoutForTests(int32_t streamFd, int32_t fd, int32_t virtualFile) noexcept {
  streamFdOffset = streamFd;
  fdOffset = fd;
  virtualFileOffset = virtualFile;
}

uint64_t IOUtils::descriptorOf(thread::ExecEnv* env, uint64_t stream) noexcept {
  // The offset is looked up for the stream at hand and not cached, since different stream classes
  // may place fd differently.
  const int32_t offset = streamFdOffset >= 0 ? streamFdOffset
                                             : classload::LibraryObjects::instanceFieldOffsetOf(
                                                   stream, "fd", "Ljava/io/FileDescriptor;");
  if (offset < 0) QKRN_RUNTIME_ERROR("the stream's class has no field fd");
  const uint64_t fileDescriptor = *classload::LibraryObjects::field<uint64_t>(stream, offset);
  if (fileDescriptor == 0) StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
  return fileDescriptor;
}

void IOUtils::release(thread::ExecEnv* env, StreamFile* record) noexcept {
  uint32_t left;
  {
    StripeLock lock(record);
    // With one reader active the count is 2: close brings it to 1 and leaves the file open, then
    // the reader's release brings it to 0 and goes on to close it. The stripe is freed before
    // that, so no thread spins during the file's close.
    left = __atomic_sub_fetch(&record->users, 1u, __ATOMIC_ACQ_REL);
  }
  if (left != 0) return;
  // The last user: nobody can reach the record any more.
  const uint64_t pending = env->exceptionObj;
  // The close starts with no exception pending; the saved one is put back afterwards.
  env->exceptionObj = 0;
  record->file->close(env);
  VirtualFile::release(record->file);
  memory::rtalloc::RuntimeAllocator::checkedInstance.release(record);
  // An exception of the operation that ended goes before one of the close.
  if (pending != 0) env->exceptionObj = pending;
}

// Takes ownership of the file in both outcomes: on false it is already closed and OutOfMemoryError
// is raised.
bool IOUtils::attach(thread::ExecEnv* env, uint64_t fileDescriptor, VirtualFile* file) noexcept {
  void* memory = memory::rtalloc::RuntimeAllocator::checkedInstance.allocate(sizeof(StreamFile));
  if (memory == nullptr) {
    file->close(env);
    VirtualFile::release(file);
    StandardExceptions::throwOutOfMemoryError(env);
    return false;
  }
  // The initial 1 is the descriptor's own use, which close or a later attach drops.
  auto* record = new (memory) StreamFile{file, 1};
  const int64_t old = __atomic_exchange_n(virtualFileField(fileDescriptor),
                                          reinterpret_cast<int64_t>(record), __ATOMIC_ACQ_REL);
  // A replaced record loses only the descriptor's use, so operations still running on the old file
  // can finish.
  if (old != 0) release(env, reinterpret_cast<StreamFile*>(old));
  return true;
}

void IOUtils::open(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t path,
                   uint32_t mode) noexcept {
  if (!checkNotNull(env, path)) return;
  filesys::vfs::VirtualFileSystem* files = filesys::vfs::VirtualFileSystem::instance();
  if (files == nullptr) QKRN_RUNTIME_ERROR("A file was opened before the virtual file system");
  util::BStringBuffer name;
  PathText::append(name, path);
  VirtualFile* file = files->open(env, name.chars(), mode);
  // Freed before the result is tested, so the failure path does not leak the name.
  name.free();
  if (file == nullptr) return;
  attach(env, fileDescriptor, file);
}

void IOUtils::close(thread::ExecEnv* env, uint64_t fileDescriptor) noexcept {
  // The one close that takes the record out of the field drops the
  // descriptor's own use; any other finds 0 and does nothing.
  StreamFile* record = nullptr;
  {
    int64_t* field = virtualFileField(fileDescriptor);
    const int64_t current = __atomic_load_n(field, __ATOMIC_ACQUIRE);
    if (current == 0) return;
    StripeLock lock(reinterpret_cast<StreamFile*>(current));
    record = reinterpret_cast<StreamFile*>(__atomic_exchange_n(field, 0, __ATOMIC_ACQ_REL));
  }
  // Called outside the block above because release takes the record's stripe again.
  if (record != nullptr) release(env, record);
}

bool IOUtils::checkNotNull(thread::ExecEnv* env, uint64_t object) noexcept {
  if (object != 0) return true;
  StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
  return false;
}

bool IOUtils::checkBounds(thread::ExecEnv* env, uint64_t bytes, int32_t offset,
                          int32_t length) noexcept {
  const auto size = static_cast<int32_t>(
      reinterpret_cast<JavaArray*>(jobject::JavaObj::fromReference(bytes))->length);
  // Comparing with size - offset avoids the overflow that offset + length could have. For size 10
  // and offset 4, length 6 passes and 7 fails; offset 10 with length 0 passes. The sign tests come
  // first, which keeps the subtraction in range.
  if (offset >= 0 && length >= 0 && length <= size - offset) return true;
  StandardExceptions::throwCode(env, ExceptionCode::IndexOutOfBoundsException);
  return false;
}

int32_t IOUtils::readByte(thread::ExecEnv* env, uint64_t fileDescriptor) noexcept {
  FileUse use(env, fileDescriptor);
  if (use.file() == nullptr) return -1;
  uint8_t byte = 0;
  const int32_t n = use.file()->read(env, &byte, 1);
  if (env->exceptionObj != 0) return -1;
  // The byte is unsigned, so 0xFF answers 255 and cannot be confused with the -1 of end of file.
  if (n == 1) return byte;
  if (n == -1) return -1;
  QKRN_RUNTIME_ERROR("Unexpected read(1) result: %d", n);
}

int32_t IOUtils::readBytes(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t bytes,
                           int32_t offset, int32_t length) noexcept {
  // The null check must come first, as checkBounds reads the array's length.
  if (!checkNotNull(env, bytes) || !checkBounds(env, bytes, offset, length)) return 0;
  // An empty read ends before the descriptor is looked at, so it raises nothing even on a closed
  // one.
  if (length == 0) return 0;
  FileUse use(env, fileDescriptor);
  if (use.file() == nullptr) return 0;
  // The file receives a raw address inside the array, so the array stays pinned until the call
  // returns, and the address is computed only once the pin holds.
  const uint64_t pin = memory::ObjectPin::pin(env, bytes);
  if (pin == 0) return 0;
  const int32_t n = use.file()->read(env, elementsAt(bytes, offset), length);
  memory::ObjectPin::unpin(env, pin);
  return n;
}

void IOUtils::writeByte(thread::ExecEnv* env, uint64_t fileDescriptor, int32_t b,
                        bool append) noexcept {
  FileUse use(env, fileDescriptor);
  if (use.file() == nullptr) return;
  // Only the low eight bits are written: 0x141 writes 0x41.
  const auto byte = static_cast<uint8_t>(b);
  const int32_t n = use.file()->write(env, &byte, 1, append);
  if (env->exceptionObj != 0) return;
  if (n != 1) QKRN_RUNTIME_ERROR("Unexpected write(1 byte) result: %d", n);
}

void IOUtils::writeBytes(thread::ExecEnv* env, uint64_t fileDescriptor, uint64_t bytes,
                         int32_t offset, int32_t length, bool append) noexcept {
  if (!checkNotNull(env, bytes) || !checkBounds(env, bytes, offset, length)) return;
  if (length == 0) return;
  FileUse use(env, fileDescriptor);
  if (use.file() == nullptr) return;
  const uint64_t pin = memory::ObjectPin::pin(env, bytes);
  if (pin == 0) return;
  const char* from = elementsAt(bytes, offset);
  int32_t left = length;
  while (left > 0) {
    // The file may take fewer bytes than offered: if 4 of 10 are written, the next round starts 4
    // bytes further with 6 left.
    const int32_t n = use.file()->write(env, from, left, append);
    if (env->exceptionObj != 0) break;
    if (n <= 0) {
      // A write that makes no progress would repeat forever.
      StandardExceptions::throwCode(env, ExceptionCode::IOException);
      break;
    }
    from += n;
    left -= n;
  }
  // The loop leaves by break and not by return, so this unpin is reached after failures too.
  memory::ObjectPin::unpin(env, pin);
}

}  // namespace qkrn::natives::io

/*
 * Carries out file-channel requests on the virtual file that a FileDescriptor object has open. The
 * dispatcher natives and position0 share one shape: refuse a null descriptor, take hold of the
 * file through a FileUse, return early if it yields no file, then pass the operation on. The
 * FileUse is a local, so it lasts until the virtual file's call has returned. Results of the
 * virtual file go back as they are, except that truncation and force answer a fixed 0.
 */
#include "runtime/natives/sun/nio/ch/FileChannelNatives.h"

#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::nio::ch {

namespace {

using filesys::vfs::SEEK_FROM_CURRENT;
using filesys::vfs::SEEK_FROM_START;
using io::FileUse;
using io::IOUtils;

// Java hands native buffer addresses over as a long; the number is reinterpreted as it stands,
// with no null or range check.
void* addressOf(int64_t address) noexcept {
  return reinterpret_cast<void*>(address);
}

}  // namespace

int32_t FileDispatcherImplNatives::read0(thread::ExecEnv* env, uint64_t fd, int64_t address,
                                         int32_t len) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  return use.file()->nioRead(env, addressOf(address), len);
}

// Unlike read0, the caller names the position here, and it travels with the request as an
// argument.
int32_t FileDispatcherImplNatives::pread0(thread::ExecEnv* env, uint64_t fd, int64_t address,
                                          int32_t len, int64_t position) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  return use.file()->pread(env, addressOf(address), len, position);
}

int32_t FileDispatcherImplNatives::write0(thread::ExecEnv* env, uint64_t fd, int64_t address,
                                          int32_t len) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  return use.file()->nioWrite(env, addressOf(address), len, 0);
}

int32_t FileDispatcherImplNatives::pwrite0(thread::ExecEnv* env, uint64_t fd, int64_t address,
                                           int32_t len, int64_t position) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  return use.file()->pwrite(env, addressOf(address), len, position);
}

int64_t FileDispatcherImplNatives::size0(thread::ExecEnv* env, uint64_t fd) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  return use.file()->size(env);
}

int32_t FileDispatcherImplNatives::truncate0(thread::ExecEnv* env, uint64_t fd,
                                             int64_t size) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  // Nothing is taken from truncate's outcome, so the 0 below does not prove success; a failure
  // shows only as the pending exception.
  use.file()->truncate(env, size);
  return 0;
}

int32_t FileDispatcherImplNatives::force0(thread::ExecEnv* env, uint64_t fd,
                                          uint8_t metaData) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  use.file()->force(env, metaData != 0);
  return 0;
}

int32_t FileDispatcherImplNatives::lock0(thread::ExecEnv* env, uint64_t fd, uint8_t blocking,
                                         int64_t position, int64_t size, uint8_t shared) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  // The virtual file takes the range first and the two flags last, unlike this native's own
  // parameter order. Any non-zero flag byte counts as true.
  return use.file()->lock(env, position, size, blocking != 0, shared != 0);
}

void FileDispatcherImplNatives::release0(thread::ExecEnv* env, uint64_t fd, int64_t position,
                                         int64_t size) noexcept {
  // With no result to return, a refused descriptor ends the call here without unlocking anything.
  if (!IOUtils::checkNotNull(env, fd)) return;
  FileUse use(env, fd);
  if (use.file() == nullptr) return;
  use.file()->unlock(env, position, size);
}

int64_t FileChannelImplNatives::initIDs(thread::ExecEnv*) noexcept {
  return static_cast<int64_t>(os::VirtualMemory::pageSize());
}

int64_t FileChannelImplNatives::position0(thread::ExecEnv* env, uint64_t, uint64_t fd,
                                          int64_t offset) noexcept {
  if (!IOUtils::checkNotNull(env, fd)) return -1;
  FileUse use(env, fd);
  if (use.file() == nullptr) return -1;
  // Zero counts as a move: offset 0 rewinds to the start, while -1 seeks by 0 from the current
  // position, which changes nothing and yields the position.
  return offset >= 0 ? use.file()->seek(env, SEEK_FROM_START, offset)
                     : use.file()->seek(env, SEEK_FROM_CURRENT, 0);
}

}  // namespace qkrn::natives::nio::ch

/*
 * Builds descriptors for the standard streams and forces a descriptor's file to storage. Both work
 * through IOUtils: a new descriptor gets its file by attach, and sync holds a FileUse so that a
 * concurrent close cannot end the file during the force. Failures are left pending in env.
 */
#include "runtime/natives/java/io/FileDescriptorNatives.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::natives::io {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

}  // namespace

uint64_t FileDescriptorNatives::standardStream(thread::ExecEnv* env, uint64_t descriptorClass,
                                               int32_t n) noexcept {
  if (n < 0 || n > 2) QKRN_RUNTIME_ERROR("unknown standard stream fd %d", n);
  auto* td = reinterpret_cast<typedesc::ClassTypeDesc*>(typedesc::classobj::ClassObject::typeDescOf(
      jobject::JavaObj::fromReference(descriptorClass)));
  const uint64_t descriptor = memory::jalloc::Allocator::newInstance(env, td);
  if (descriptor == 0) return 0;
  filesys::vfs::VirtualFile* file = filesys::vfs::OSVirtualFile::standardStream(env, n);
  if (file == nullptr) return 0;
  *IOUtils::fdField(descriptor) = -1;
  // attach takes over the file whether it succeeds or not, so nothing has to be closed here on
  // failure.
  if (!IOUtils::attach(env, descriptor, file)) return 0;
  return descriptor;
}

void FileDescriptorNatives::sync(thread::ExecEnv* env, uint64_t self) noexcept {
  FileUse use(env, self, true);
  if (use.file() == nullptr) return;
  use.file()->force(env, true);
  const uint64_t thrown = env->exceptionObj;
  if (thrown == 0) return;
  // Only an IOException is translated; any other exception stays pending unchanged.
  if (!excepts::ExceptionClasses::isInstanceOf(thrown,
                                               static_cast<int32_t>(ExceptionCode::IOException))) {
    return;
  }
  // The old exception is cleared before its replacement is built and raised. Without a message of
  // its own the text becomes "Sync failed: null".
  env->exceptionObj = 0;
  util::BStringBuffer message;
  message.append("Sync failed: ");
  const uint64_t text = excepts::ExceptionClasses::message(thrown);
  if (text != 0) {
    message.appendJavaStringUtf(text);
  } else {
    message.append("null");
  }
  // The buffer is freed only after the throw, which still reads its characters.
  StandardExceptions::throwCode(env, ExceptionCode::SyncFailedException, message.chars());
  message.free();
}

}  // namespace qkrn::natives::io

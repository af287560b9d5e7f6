#include "runtime/natives/java/lang/ThrowableNatives.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/natives/LibraryObjects.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::lang {

namespace {

using excepts::stacktrace::Backtrace;
using excepts::stacktrace::StackTrace;

uint64_t* backtraceField(uint64_t throwable) noexcept {
  const int32_t offset =
      LibraryObjects::instanceFieldOffsetOf(throwable, "backtrace", "Ljava/lang/Object;");
  if (offset < 0) QKRN_RUNTIME_ERROR("java.lang.Throwable has no backtrace field");
  return LibraryObjects::field<uint64_t>(throwable, offset);
}

}  // namespace

uint64_t ThrowableNatives::fillInStackTrace(thread::ExecEnv* env, uint64_t self, int32_t) noexcept {
  const uint64_t backtrace = StackTrace::capture(env, false);
  if (backtrace == 0) return 0;
  *backtraceField(self) = backtrace;
  return self;
}

int32_t ThrowableNatives::getStackTraceDepth(thread::ExecEnv* env, uint64_t self) noexcept {
  const int32_t depth = Backtrace::depth(env, *backtraceField(self));
  return depth < 0 ? 0 : depth;
}

uint64_t ThrowableNatives::getStackTraceElement(thread::ExecEnv* env, uint64_t self,
                                                int32_t index) noexcept {
  return Backtrace::getElement(env, *backtraceField(self), index);
}

}  // namespace qkrn::natives::lang

/*
 * Keeps a throwable's recorded stack in its backtrace field and reads the depth and the elements
 * back from there. fillInStackTrace replaces the field's value, so the two readers answer for the
 * latest successful capture. dumpThreads does not use the field: it walks the live stack of the
 * calling thread and puts the result in a new array of traces.
 */
#include "runtime/natives/java/lang/ThrowableNatives.h"

#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::natives::lang {

namespace {

using excepts::stacktrace::Backtrace;
using excepts::stacktrace::StackTrace;

// The offset is looked up on the object's own class at each call. A class without the field ends
// in a runtime error, so a negative offset is never used as an address.
uint64_t* backtraceField(uint64_t throwable) noexcept {
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(throwable, "backtrace",
                                                                          "Ljava/lang/Object;");
  if (offset < 0) QKRN_RUNTIME_ERROR("java.lang.Throwable has no backtrace field");
  return classload::LibraryObjects::field<uint64_t>(throwable, offset);
}

}  // namespace

uint64_t ThrowableNatives::fillInStackTrace(thread::ExecEnv* env, uint64_t self, int32_t) noexcept {
  const uint64_t backtrace = StackTrace::capture(env, false, self);
  // When the capture gives nothing, the field keeps its former backtrace and the caller gets 0
  // instead of the throwable.
  if (backtrace == 0) return 0;
  *backtraceField(self) = backtrace;
  return self;
}

int32_t ThrowableNatives::getStackTraceDepth(thread::ExecEnv* env, uint64_t self) noexcept {
  const int32_t depth = Backtrace::depth(env, *backtraceField(self));
  // A negative depth becomes 0, so Java code can use the answer as an array length.
  return depth < 0 ? 0 : depth;
}

uint64_t ThrowableNatives::getStackTraceElement(thread::ExecEnv* env, uint64_t self,
                                                int32_t index) noexcept {
  return Backtrace::getElement(env, *backtraceField(self), index);
}

uint64_t ThreadStackNatives::dumpThreads(thread::ExecEnv* env, uint64_t threads) noexcept {
  if (threads == 0) {
    excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::NullPointerException);
    return 0;
  }
  auto arrayOf = [](uint64_t ref) {
    return static_cast<jobject::JavaArray*>(
        static_cast<void*>(jobject::JavaObj::fromReference(ref)));
  };
  const auto n = static_cast<int32_t>(arrayOf(threads)->length);
  typedesc::ClassTypeDesc* element =
      classload::LibraryObjects::bootClass(env, "java.lang.StackTraceElement");
  if (element == nullptr) return 0;
  // Two dimensions but only the outer length are given, so the rows start as null: three threads
  // give a StackTraceElement[3][] with three empty places.
  const uint64_t traces = memory::jalloc::Allocator::newArrayDims(env, element->asTypeDesc(), 2, n);
  if (traces == 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t thread = reinterpret_cast<uint64_t*>(arrayOf(threads)->firstElement())[i];
    // A skipped entry keeps its null row, so the indexes of both arrays match. For {other, caller,
    // null} the answer is {null, trace, null}.
    if (thread == 0 || thread != env->getThreadObject()) continue;
    const uint64_t trace = StackTrace::ofThread(env, env, -1);
    // Failure is told by the pending exception and not by the trace; the partly filled array is
    // then dropped.
    if (env->exceptionObj != 0) return 0;
    reinterpret_cast<uint64_t*>(arrayOf(traces)->firstElement())[i] = trace;
  }
  return traces;
}

}  // namespace qkrn::natives::lang

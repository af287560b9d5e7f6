/*
 * Turns a Thread reference and a bound field offset into typed reads and writes. The offsets are
 * shared state, kept in JavaThreadObjects::binding and in inheritedContextOffset, and
 * bindThreadClass has to succeed before the accessors are used, since only
 * getInheritedAccessControlContext tests its offset here. eetop and threadStatus are read with
 * acquire order because other threads change them; the other fields are read and written plainly.
 * bindExceptions fills the routines of the same binding, nameOf among them.
 */
#include "runtime/natives/java/lang/ThreadObjects.h"

#include "runtime/classload/LibraryObjects.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

// Answers a reference, so that what bindThreadClass assigns through it lands in the shared
// binding.
JavaThreadFields& fields() noexcept {
  return JavaThreadObjects::binding.fields;
}

// The name buffer of nameOf, one per thread.
constexpr uint32_t kNameBytes = 256;
// With one buffer per thread, two threads that ask for names do not overwrite each other. The next
// nameOf on the same thread does overwrite it, so a caller that needs two names at once must copy
// the first.
thread_local constinit char nameBuffer[kNameBytes] = {};

}  // namespace

bool ThreadObjects::bindThreadClass(const typedesc::ClassTypeDesc* threadClass,
                                    const char** missing) noexcept {
  struct Field {
    const char* name;
    const char* signature;
    int32_t offset;
  };
  // The order of the rows counts: the assignments below take the offsets by index, found[0] for
  // eetop up to found[8] for the access control context. A row put in between would shift every
  // later field.
  Field found[] = {{"eetop", "J", -1},
                   {"priority", "I", -1},
                   {"name", "[C", -1},
                   {"daemon", "Z", -1},
                   {"stillborn", "Z", -1},
                   {"throwableFromStop", "Ljava/lang/Throwable;", -1},
                   {"tid", "J", -1},
                   {"threadStatus", "I", -1},
                   {"inheritedAccessControlContext", "Ljava/security/AccessControlContext;", -1}};
  // All nine lookups are done before the first offset is stored, which is what leaves an earlier
  // binding whole on failure. If "tid" is not found, `missing` points to the literal "tid", which
  // stays valid after the return.
  for (Field& f : found) {
    f.offset = classload::LibraryObjects::instanceFieldOffset(threadClass, f.name, f.signature);
    if (f.offset < 0) {
      if (missing != nullptr) *missing = f.name;
      return false;
    }
  }
  JavaThreadFields& b = fields();
  b.eetop = found[0].offset;
  b.priority = found[1].offset;
  b.name = found[2].offset;
  b.daemon = found[3].offset;
  b.stillborn = found[4].offset;
  b.throwableFromStop = found[5].offset;
  b.tid = found[6].offset;
  b.threadStatus = found[7].offset;
  inheritedContextOffset = found[8].offset;
  return true;
}

const char* ThreadObjects::nameOf(uint64_t thread) noexcept {
  nameBuffer[0] = '\0';
  const uint64_t chars = getNameChars(thread);
  // A thread without a name array gives the empty string, not null, so callers can print the
  // result directly.
  if (chars == 0) return nameBuffer;
  auto* array = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(chars));
  const auto* units = reinterpret_cast<const uint16_t*>(array->firstElement());
  uint32_t used = 0;
  for (uint32_t i = 0; i < array->length; ++i) {
    // Three bytes are the most that one UTF-16 unit takes in modified UTF-8, where the two halves
    // of a surrogate pair are encoded separately.
    uint8_t encoded[3];
    const int n = util::ModifiedUtf8::encodeOne(units[i], encoded);
    // The comparison keeps one byte for the terminator and cuts only between units. With 253 bytes
    // used, a two-byte unit still fits and brings the total to 255, but a three-byte one would
    // reach 256 and ends the name.
    if (used + static_cast<uint32_t>(n) >= kNameBytes) break;
    for (int k = 0; k < n; ++k) nameBuffer[used++] = static_cast<char>(encoded[k]);
  }
  nameBuffer[used] = '\0';
  return nameBuffer;
}

// The lambdas capture nothing, so they can be held as plain function pointers like nameOf.
void ThreadObjects::bindExceptions() noexcept {
  JavaThreadBinding& b = JavaThreadObjects::binding;
  b.throwInterrupted = [](thread::ExecEnv* self, const char* message) noexcept {
    StandardExceptions::throwCode(self, ExceptionCode::InterruptedException, message);
  };
  b.throwThreadDeath = [](thread::ExecEnv* self) noexcept {
    StandardExceptions::throwCode(self, ExceptionCode::ThreadDeath);
  };
  b.throwOutOfMemory = [](thread::ExecEnv* self, const char* message) noexcept {
    StandardExceptions::throwCode(self, ExceptionCode::OutOfMemoryError, message);
  };
  b.throwArrayIndex = [](thread::ExecEnv* self) noexcept {
    StandardExceptions::throwCode(self, ExceptionCode::ArrayIndexOutOfBoundsException);
  };
  // Compares type descriptors by identity, so a subclass of OutOfMemoryError answers false. So do
  // a null throwable and the case that the class lookup gives nothing.
  b.isExactlyOutOfMemoryError = [](uint64_t throwable) noexcept {
    const auto* oom =
        excepts::ExceptionClasses::lookup(static_cast<int32_t>(ExceptionCode::OutOfMemoryError));
    return throwable != 0 && oom != nullptr &&
           jobject::JavaObj::headerOfReference(throwable)->typeDesc ==
               reinterpret_cast<uint64_t>(oom->td);
  };
  b.newString = [](thread::ExecEnv* self, const char* text) noexcept {
    return jobject::JavaString::newStringUTF(self, text);
  };
  b.nameOf = &nameOf;
}

uint64_t ThreadObjects::getEETop(uint64_t thread) noexcept {
  // Pairs with the release store in setEETop: whoever sees a record here also sees what was
  // written to it before it was published.
  return __atomic_load_n(&JavaThreadObjects::eetop(thread), __ATOMIC_ACQUIRE);
}

// The record has to be filled in before this call, since other threads may follow it as soon as it
// is stored. Storing 0 unlinks the object, after which isAlive answers false.
void ThreadObjects::setEETop(uint64_t thread, uint64_t record) noexcept {
  __atomic_store_n(&JavaThreadObjects::eetop(thread), record, __ATOMIC_RELEASE);
}

int32_t ThreadObjects::getThreadStatus(uint64_t thread) noexcept {
  return __atomic_load_n(&JavaThreadObjects::threadStatus(thread), __ATOMIC_ACQUIRE);
}

void ThreadObjects::setTerminated(uint64_t thread) noexcept {
  JavaThreadObjects::threadStatus(thread) = TERMINATED;
  // Keeps the store of TERMINATED ahead of this thread's later loads and stores. With a single
  // processor there is no other one to order it against.
  if (common::AtomicOps::multiprocessor != 0) __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void ThreadObjects::setNormPriority(uint64_t thread) noexcept {
  JavaThreadObjects::priority(thread) = NORM_PRIORITY;
}

bool ThreadObjects::isDaemon(uint64_t thread) noexcept {
  return JavaThreadObjects::daemon(thread) != 0;
}

void ThreadObjects::setDaemon(uint64_t thread, bool daemon) noexcept {
  JavaThreadObjects::daemon(thread) = daemon ? 1 : 0;
}

bool ThreadObjects::isStillborn(uint64_t thread) noexcept {
  return JavaThreadObjects::stillborn(thread) != 0;
}

void ThreadObjects::setStillborn(uint64_t thread) noexcept {
  JavaThreadObjects::stillborn(thread) = 1;
}

uint64_t ThreadObjects::getThrowableFromStop(uint64_t thread) noexcept {
  return JavaThreadObjects::throwableFromStop(thread);
}

void ThreadObjects::setThrowableFromStop(uint64_t thread, uint64_t throwable) noexcept {
  JavaThreadObjects::throwableFromStop(thread) = throwable;
}

uint64_t ThreadObjects::getInheritedAccessControlContext(uint64_t thread) noexcept {
  // The offset is -1 until bindThreadClass has succeeded, and adding that to the reference would
  // read outside the field. A null thread is answered with 0 as well.
  if (thread == 0 || inheritedContextOffset < 0) return 0;
  return *classload::LibraryObjects::field<uint64_t>(thread, inheritedContextOffset);
}

int64_t ThreadObjects::getTid(uint64_t thread) noexcept {
  return JavaThreadObjects::tid(thread);
}

uint64_t ThreadObjects::getNameChars(uint64_t thread) noexcept {
  return JavaThreadObjects::name(thread);
}

}  // namespace qkrn::natives::lang

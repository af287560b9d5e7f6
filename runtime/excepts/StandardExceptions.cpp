/*
 * Creates exceptions from a code and makes them pending by storing their reference in the thread
 * record's exceptionObj. A raise by code first asks canCreate: if an object can be made, it is
 * allocated, its constructor runs through JavaCall and the result goes into the slot; otherwise a
 * static placeholder goes there. Creation answers 0 on failure and leaves the failure's own
 * exception in the slot, so the raising code returns without storing anything more. Process-wide
 * static fields keep a class name and message beside the slot, which belongs to one thread record.
 */
#include "runtime/excepts/StandardExceptions.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/CoreTypeDescs.h"

namespace qkrn::excepts {

namespace {

// Answers a reference into the record, so the same expression reads, clears and replaces the
// pending exception; 0 means that none is pending.
uint64_t& slot(thread::ExecEnv* ee) noexcept {
  return *reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(ee) +
                                      jobject::ExportedDeclarations::ExecEnv::exceptionObj_OFFS);
}

// A permanent 24-byte object without a descriptor.
alignas(16) constinit uint64_t placeholderObject[4] = {0x2010000u | 24u, 0, 0, 0};

// The class of a code that may be raised; fatal for the abstract one and
// for codes outside 0-49.
const ExceptionClasses::Class* raisable(ExceptionCode code) noexcept {
  const auto n = static_cast<int32_t>(code);
  if (code == ExceptionCode::VirtualMachineError) {
    QKRN_RUNTIME_ERROR("Unable to create VirtualMachineError instance: it is abstract");
  }
  const ExceptionClasses::Class* c = ExceptionClasses::lookup(n);
  if (c == nullptr) QKRN_RUNTIME_ERROR("Unknown exception code %d", n);
  return c;
}

// The same, for making an instance: fatal, naming the asker, while the
// class is not bound.
const ExceptionClasses::Class* creatable(ExceptionCode code,
                                         const std::source_location& asker) noexcept {
  const ExceptionClasses::Class* c = raisable(code);
  if (!ExceptionClasses::isLibraryBound(static_cast<int32_t>(code))) {
    QKRN_RUNTIME_ERROR("An exception %s was asked for by %s (%s:%u) before its class is bound",
                       c->name, asker.function_name(), asker.file_name(),
                       static_cast<unsigned>(asker.line()));
  }
  return c;
}

// Allocates an instance and runs the constructor on it with the argument;
// 0 with the exception pending when either fails.
uint64_t construct(thread::ExecEnv* ee, const ExceptionClasses::Class* c,
                   ExceptionClasses::Constructor constructor, uint64_t argument) noexcept {
  // Compared before and after instead of tested against 0, so an exception that was already
  // pending does not count as a failure of the constructor. With 0 before and X raised inside, the
  // slot holds X, the values differ and the answer is 0.
  const uint64_t before = slot(ee);
  const uint64_t object = memory::jalloc::Allocator::newInstance(ee, c->td);
  if (object == 0) return 0;
  thread::JavaCall::invoke(ee, constructor, object, argument);
  return slot(ee) == before ? object : 0;
}

// A record whose memory-manager area was never set up (the scratch record on
// which a native thread runs a kernel callback) cannot hold objects: nothing
// may be allocated for it.
bool holdsObjects(thread::ExecEnv* ee) noexcept {
  return memory::gc::GCPoints::trapAddress(
             memory::jalloc::ThreadLocalMMData::of(ee)->gcPointsTLD) != 0;
}

// The by-name raise: the shared placeholder, the class name and message kept.
// The message of the last placeholder raise, kept by value: the caller's
// text may be gone by the time the failure is reported.
constinit char placeholderMessage[512] = {};

// Allocates nothing on the Java heap, which is why it can serve records and start-up phases where
// no object can be made.
void raisePlaceholder(thread::ExecEnv* ee, const char* className, const char* message) noexcept {
  StandardExceptions::lastClassName = className;
  // Stays null without a message, so lastMessage becomes null and does not point at the text of an
  // earlier raise still in the buffer.
  const char* kept = nullptr;
  if (message != nullptr) {
    // Copies at most 511 bytes; index 511 is then set to NUL because strncpy adds no terminator
    // when the text fills the count. A 600-byte message keeps its first 511 bytes.
    std::strncpy(placeholderMessage, message, sizeof placeholderMessage - 1);
    placeholderMessage[sizeof placeholderMessage - 1] = '\0';
    kept = placeholderMessage;
  }
  StandardExceptions::raise(ee, StandardExceptions::placeholder(), kept);
}

bool emptyString(uint64_t s) noexcept {
  return s == 0 || jobject::JavaString::count(s) == 0;
}

}  // namespace

uint64_t StandardExceptions::create(thread::ExecEnv* ee, ExceptionCode code,
                                    std::source_location asker) noexcept {
  const ExceptionClasses::Class* c = creatable(code, asker);
  if (c->noArgs != nullptr) return construct(ee, c, c->noArgs, 0);
  // SyncFailedException has only the String constructor.
  const uint64_t empty = jobject::JavaString::newStringUTF(ee, "");
  if (empty == 0) return 0;
  return construct(ee, c, c->withString, empty);
}

uint64_t StandardExceptions::createWithMessage(thread::ExecEnv* ee, ExceptionCode code,
                                               uint64_t message,
                                               std::source_location asker) noexcept {
  // An empty message counts as none, so even a class without a String constructor can be made from
  // an empty text.
  if (emptyString(message)) return create(ee, code, asker);
  const ExceptionClasses::Class* c = creatable(code, asker);
  if (c->withString == nullptr) {
    QKRN_RUNTIME_ERROR(
        "Unable to create ThreadDeath instance with message: no appropriate "
        "constructor");
  }
  return construct(ee, c, c->withString, message);
}

uint64_t StandardExceptions::newStandardException(thread::ExecEnv* ee, ExceptionCode code,
                                                  const char* message,
                                                  std::source_location asker) noexcept {
  if (message == nullptr || message[0] == '\0') return create(ee, code, asker);
  // Called for its checks alone: a bad or unbound code ends in the fatal report, naming the asker,
  // before a string is allocated for it.
  creatable(code, asker);
  const uint64_t text = jobject::JavaString::newStringUTF(ee, message);
  if (text == 0) return 0;
  return createWithMessage(ee, code, text, asker);
}

bool StandardExceptions::canCreate(thread::ExecEnv* ee, ExceptionCode code) noexcept {
  // String must be bound even when no message is wanted, since the answer covers creation with a
  // message too.
  return holdsObjects(ee) && ExceptionClasses::isLibraryBound(static_cast<int32_t>(code)) &&
         typedesc::CoreTypeDescs::get(typedesc::CoreClass::String) != nullptr;
}

void StandardExceptions::throwCode(thread::ExecEnv* ee, ExceptionCode code,
                                   const char* message) noexcept {
  // Where no object can be made (a record that cannot hold objects, the
  // core-class bootstrap before the class is bound) the raise is told by
  // the placeholder, with its class and message kept.
  if (!canCreate(ee, code)) {
    // Uses raisable and not creatable, because the class may still be unbound here; an abstract or
    // unknown code stays fatal on this path as well.
    raisePlaceholder(ee, raisable(code)->name, message);
    return;
  }
  const uint64_t exception = newStandardException(ee, code, message);
  // The creation's own exception is already pending, and lastClassName and lastMessage keep their
  // earlier values.
  if (exception == 0) return;
  // The lookup cannot answer null here, as the creation above has already put the code through
  // raisable.
  lastClassName = ExceptionClasses::lookup(static_cast<int32_t>(code))->name;
  raise(ee, exception, message);
}

void StandardExceptions::throwWithCause(thread::ExecEnv* ee, ExceptionCode code,
                                        uint64_t cause) noexcept {
  if (!canCreate(ee, code)) {
    raisePlaceholder(ee, raisable(code)->name, nullptr);
    return;
  }
  const ExceptionClasses::Class* c = raisable(code);
  uint64_t exception;
  if (c->withCause != nullptr) {
    exception = construct(ee, c, c->withCause, cause);
  } else {
    exception = create(ee, code);
    if (exception != 0) {
      // Stored only after the constructor has run, because Throwable's own initialization sets the
      // cause field and would overwrite an earlier store. The offset counts from the object
      // address that fromReference gives, not from the reference value.
      std::memcpy(reinterpret_cast<char*>(jobject::JavaObj::fromReference(exception)) +
                      ExceptionClasses::CAUSE_OFFSET,
                  &cause, sizeof cause);
    }
  }
  if (exception == 0) return;
  lastClassName = c->name;
  raise(ee, exception, nullptr);
}

void StandardExceptions::raiseFromRuntime(thread::ExecEnv* ee, ExceptionCode code) noexcept {
  const uint64_t earlier = slot(ee);
  if (!ExceptionClasses::isLibraryBound(static_cast<int32_t>(code))) {
    // An exception that is already pending wins, so the placeholder is raised only into an empty
    // slot.
    if (earlier == 0) throwCode(ee, code);
    return;
  }
  // Emptied so that creation starts with nothing pending; the earlier exception is held in the
  // local meanwhile.
  slot(ee) = 0;
  const uint64_t exception = create(ee, code);
  // An earlier exception E is put back, dropping both the new object and anything creation raised.
  // With none earlier, the new object becomes pending; if creation answered 0, the slot is left
  // alone and keeps the creation's exception.
  if (earlier != 0) {
    slot(ee) = earlier;
  } else if (exception != 0) {
    slot(ee) = exception;
  }
}

uint64_t StandardExceptions::vmException(thread::ExecEnv* ee, ExceptionCode code,
                                         std::source_location asker) noexcept {
  if (!ExceptionSettings::stackTracesOn()) {
    // Every code other than NullPointerException selects the array index exception, so callers may
    // pass only these two.
    const uint64_t shared = code == ExceptionCode::NullPointerException
                                ? PreallocatedExceptions::nullPointerException()
                                : PreallocatedExceptions::arrayIndexOutOfBoundsException();
    // While the shared object does not exist, a new one is created even with stack traces off.
    if (shared != 0) return shared;
  }
  return create(ee, code, asker);
}

uint64_t StandardExceptions::placeholder() noexcept {
  return jobject::Ref::ofHeader(reinterpret_cast<uint64_t>(placeholderObject)).raw();
}

void StandardExceptions::throwOutOfMemoryError(thread::ExecEnv* ee) noexcept {
  if (preallocatedOutOfMemoryError == 0) {
    errorhandling::report::FatalErrors::outOfMemoryError(
        "Not enough memory for JVM initialization");
  }
  // The object was made in advance because allocating one at this point could run out of memory
  // again.
  lastClassName = "java.lang.OutOfMemoryError";
  raise(ee, preallocatedOutOfMemoryError, nullptr);
}

void StandardExceptions::throwNegativeArraySizeException(thread::ExecEnv* ee) noexcept {
  const uint64_t preallocated = PreallocatedExceptions::negativeArraySizeException();
  if (preallocated == 0) {
    throwCode(ee, ExceptionCode::NegativeArraySizeException);
    return;
  }
  lastClassName = "java.lang.NegativeArraySizeException";
  raise(ee, preallocated, nullptr);
}

void StandardExceptions::raiseNamed(thread::ExecEnv* ee, const char* className,
                                    const char* message) noexcept {
  const int32_t code = ExceptionClasses::codeOf(className);
  // A negative code means that the name has none; every other name leaves through throwCode.
  if (code >= 0) {
    throwCode(ee, static_cast<ExceptionCode>(code), message);
    return;
  }
  if (namedExceptionFactory != nullptr && holdsObjects(ee)) {
    const uint64_t earlier = slot(ee);
    slot(ee) = 0;
    const uint64_t exception = namedExceptionFactory(ee, className, message);
    // Discards whatever the factory raised; a result of 0 alone tells that it failed, and the
    // placeholder is then raised below.
    slot(ee) = earlier;
    if (exception != 0) {
      lastClassName = className;
      raise(ee, exception, message);
      return;
    }
  }
  raisePlaceholder(ee, className, message);
}

// Replaces any exception already pending without a test; callers that must keep an earlier one
// check the slot first.
void StandardExceptions::raise(thread::ExecEnv* ee, uint64_t exceptionRef,
                               const char* message) noexcept {
  slot(ee) = exceptionRef;
  // Keeps the pointer and not the text, which is why raisePlaceholder passes its own buffer.
  lastMessage = message;
}

uint64_t StandardExceptions::pending(thread::ExecEnv* ee) noexcept {
  return slot(ee);
}

void StandardExceptions::clearPending(thread::ExecEnv* ee) noexcept {
  // Empties the slot only; lastMessage and lastClassName still describe the earlier raise.
  slot(ee) = 0;
}

}  // namespace qkrn::excepts

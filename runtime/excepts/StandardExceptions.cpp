#include "runtime/excepts/StandardExceptions.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/ExportedDeclarations.h"

namespace qkrn::excepts {

namespace {

uint64_t& slot(void* ee) noexcept {
  return *reinterpret_cast<uint64_t*>(static_cast<char*>(ee) +
                                      jobject::ExportedDeclarations::ExecEnv::exceptionObj_OFFS);
}

// A permanent 24-byte object without a descriptor.
alignas(16) constinit uint64_t placeholderObject[4] = {0x2010000u | 24u, 0, 0, 0};

}  // namespace

uint64_t StandardExceptions::placeholder() noexcept {
  return reinterpret_cast<uint64_t>(placeholderObject) + 0x11;
}

void StandardExceptions::throwOutOfMemoryError(void* ee) noexcept {
  if (preallocatedOutOfMemoryError == 0) {
    errorhandling::report::FatalErrors::outOfMemoryError(
        "Not enough memory for JVM initialization");
  }
  lastClassName = "java.lang.OutOfMemoryError";
  raise(ee, preallocatedOutOfMemoryError, nullptr);
}

void StandardExceptions::throwNegativeArraySizeException(void* ee) noexcept {
  raiseNamed(ee, "java.lang.NegativeArraySizeException", nullptr);
}

void StandardExceptions::raiseNamed(void* ee, const char* className, const char* message) noexcept {
  lastClassName = className;
  raise(ee, placeholder(), message);
}

void StandardExceptions::raise(void* ee, uint64_t exceptionRef, const char* message) noexcept {
  slot(ee) = exceptionRef;
  lastMessage = message;
}

uint64_t StandardExceptions::pending(void* ee) noexcept {
  return slot(ee);
}

void StandardExceptions::clearPending(void* ee) noexcept {
  slot(ee) = 0;
}

}  // namespace qkrn::excepts

#include "runtime/excepts/StandardExceptions.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/ExportedDeclarations.h"

namespace qkrn::excepts {

namespace {
uint64_t& slot(void* ee) noexcept {
  return *reinterpret_cast<uint64_t*>(static_cast<char*>(ee) +
                                      jobject::ExportedDeclarations::ExecEnv::exceptionObj_OFFS);
}
}  // namespace

void StandardExceptions::throwOutOfMemoryError(void* ee) noexcept {
  if (preallocatedOutOfMemoryError == 0) {
    errorhandling::report::FatalErrors::outOfMemoryError(
        "Not enough memory for JVM initialization");
  }
  raise(ee, preallocatedOutOfMemoryError, nullptr);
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

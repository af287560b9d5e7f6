/*
 * Looks up the strict sine, cosine and tangent in an already opened library and publishes their
 * addresses in three global pointers.
 */
#include "runtime/natives/java/lang/StrictMathBinding.h"

#include <dlfcn.h>

#include "runtime/errorhandling/report/ErrorOutput.h"

extern "C" {
constinit QkrnStrictMathFunction qkrn_strictMathSin = nullptr;
constinit QkrnStrictMathFunction qkrn_strictMathCos = nullptr;
constinit QkrnStrictMathFunction qkrn_strictMathTan = nullptr;
}

namespace qkrn::natives::lang {

namespace {

using Function = QkrnStrictMathFunction;

// The symbol's address; null, with the line printed, when the dynamic
// loader reports an error.
Function lookUp(void* handle, const char* symbol, const char* path) noexcept {
  // Clears an error left by an earlier loader call, which the check after dlsym would otherwise
  // take for its own.
  dlerror();
  void* address = dlsym(handle, symbol);
  if (dlerror() != nullptr) address = nullptr;
  if (address == nullptr) {
    errorhandling::report::ErrorOutput::printf("ERROR: Unable to find %s in %s", symbol, path);
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace

bool StrictMathBinding::init(void* handle, const char* path) noexcept {
  const Function sine = lookUp(handle, "jsin", path);
  const Function cosine = lookUp(handle, "jcos", path);
  const Function tangent = lookUp(handle, "jtan", path);
  // The lookups above all run before anything is tested, so each missing symbol is reported; a
  // failed one stores null here.
  qkrn_strictMathSin = sine;
  qkrn_strictMathCos = cosine;
  qkrn_strictMathTan = tangent;
  return sine != nullptr && cosine != nullptr && tangent != nullptr;
}

}  // namespace qkrn::natives::lang

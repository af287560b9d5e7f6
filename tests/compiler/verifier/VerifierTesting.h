// Runs a piece of the stack-map verifier and captures the report that ends
// it: whether it aborted, the outcome's kind and its full message.
#pragma once

#include <string>
#include <utility>

#include "compiler/base/CompilerError.h"
#include "compiler/verifier/VerifyError.h"

namespace qjit::verifier::testing {

struct Report {
  bool aborted = false;
  OutcomeKind kind = OutcomeKind::kNone;
  std::string message;
};

// The context every fixture verifies under.
inline constexpr const char* kClass = "p/C";
inline constexpr const char* kMethod = "m";
inline constexpr const char* kSignature = "(I)V";

template <class F>
Report capture(F&& body) {
  VerifyError::init();
  VerifyError::reset();
  VerifyError::setContext(kClass, kMethod, kSignature);
  Report r;
  try {
    std::forward<F>(body)();
  } catch (const u::CompilerFailure& failure) {
    if (!VerifyError::isAbort(failure)) throw;
    r.aborted = true;
    r.kind = VerifyError::outcomeKind();
    r.message = VerifyError::takeOutcome().message;
    VerifyError::clearOutcome();
  }
  VerifyError::clearContext();
  return r;
}

// The full message of a verify error at an offset of the fixture's method.
inline std::string atOffset(int offset, const std::string& detail) {
  return std::string("class: \"") + kClass + "\", method: \"" + kMethod + "\", signature: \"" +
         kSignature + "\", offset " + std::to_string(offset) + "\n" + detail;
}
inline std::string plain(const std::string& detail) {
  return std::string("class: \"") + kClass + "\", method: \"" + kMethod + "\", signature: \"" +
         kSignature + "\"\n" + detail;
}

}  // namespace qjit::verifier::testing

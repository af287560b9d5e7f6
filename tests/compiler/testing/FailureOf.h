// Runs a call that is expected to fail and answers the failure's text, or
// "no failure" when it returns normally. A failure of another type propagates,
// so the test sees it as an error rather than as the expected failure.
#pragma once

#include <string>

#include "compiler/base/CompilerError.h"

namespace qjit::testing {

template <class Failure = u::CompilerException, class Call>
std::string failureOf(Call&& call) {
  try {
    call();
  } catch (const Failure& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace qjit::testing

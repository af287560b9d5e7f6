// The one error type of the assembler: a caller's operands or requests that
// cannot be encoded. It is thrown at once and never caught inside the
// assembler; it never crosses compiled code.
#pragma once

#include <stdexcept>
#include <string>

#include "runtime/util/Export.h"

namespace qkrn::assembler {

class QKRN_EXPORT AsmError : public std::runtime_error {
 public:
  explicit AsmError(const std::string& message);
  ~AsmError() override;

  [[noreturn]] static void error(const std::string& message);
  // The same for a fixed text: callers on the encoding path make no string.
  [[noreturn]] __attribute__((cold)) static void error(const char* message);
};

}  // namespace qkrn::assembler

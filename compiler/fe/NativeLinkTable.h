// The kernel's symbols for the compiler's run-time procedure numbers and
// built-in type descriptors, when code is written straight into memory.
//
// The kernel's run-time procedure constant of catalogue number n is the one
// of ordinal n (the catalogue and the kernel's RTSProc share one definition).
// The output handler's queries (`OutputHandlerQueries`) are installed per
// request by the code generator's driver, over the request's handler.
#pragma once

#include <cstdint>

namespace qjit::fe {

class OutputHandlerQueries {
 public:
  virtual int32_t createRTSymbol(int32_t procedure) = 0;
  virtual int32_t createBuiltInTDSymbol(int32_t number) = 0;
  virtual bool isFarSymbol(int32_t symbol) = 0;

 protected:
  ~OutputHandlerQueries() = default;
};

struct NativeLinkTable {
  static void setOutputHandler(OutputHandlerQueries* handler) noexcept;
  static bool hasOutputHandler() noexcept;
  // The symbol of run-time procedure (code AND 0xFF); a number outside the
  // table is an internal error.
  static int32_t lookup(int32_t code);
  // The symbol of built-in type descriptor k (0 to 9; any other k as 0).
  static int32_t builtInTypeSymbol(int32_t k);
};

}  // namespace qjit::fe

// The kernel's symbols for the compiler's run-time procedure numbers and
// built-in type descriptors, when code is written straight into memory.
//
// Seams until the driver binds them: the output handler's queries
// (`OutputHandlerQueries`, installed per request) and the table of the kernel's
// run-time procedure constants (`install`, injected once; the generated
// catalogue replaces it).
#pragma once

#include <cstdint>
#include <span>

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
  static void install(std::span<const int32_t> rtsProcs) noexcept;
  static void setOutputHandler(OutputHandlerQueries* handler) noexcept;
  // The symbol of run-time procedure (code AND 0xFF); a number outside the
  // table is an internal error.
  static int32_t lookup(int32_t code);
  // The symbol of built-in type descriptor k (0 to 9; any other k as 0).
  static int32_t builtInTypeSymbol(int32_t k);
};

}  // namespace qjit::fe

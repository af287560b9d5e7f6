// The output handler of requests that write object files: the compiler
// hands nothing to the kernel in file mode, so every call is a fault of the
// request and throws std::logic_error naming the operation.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/jit/CompilerInterface.h"

namespace qvm::aot {

// Implements the output interface with bodies that throw through one helper, refuse, so that a
// stray call ends at the point where it is made. It keeps no state and hands out no symbol or
// segment. The class is final: a request that needs real output takes another handler, not a
// subclass of this one.
class RefusingOutputHandler final : public qkrn::common::jit::CompilerOutputHandler {
 public:
  using SymbolID = qkrn::common::jit::SymbolID;
  using SegmentID = qkrn::common::jit::SegmentID;
  using CompiledType = qkrn::common::jit::CompiledType;

  // This returns nothing, so an empty body would compile, but the segment's bytes would be lost
  // without a word.
  void appendSegment(SegmentID, const uint8_t*, int32_t, int32_t) override {
    refuse("appendSegment");
  }
  SymbolID createArrayTypeDescSymbol(SymbolID, int32_t) override {
    refuse("createArrayTypeDescSymbol");
  }
  SymbolID createBStringSymbol(std::string_view) override { refuse("createBStringSymbol"); }
  SymbolID createBuiltInTDSymbol(int32_t) override { refuse("createBuiltInTDSymbol"); }
  SymbolID createFieldSymbol(CompiledType, int32_t) override { refuse("createFieldSymbol"); }
  SymbolID createGeneratedAbsentTypeDescSymbol() override {
    refuse("createGeneratedAbsentTypeDescSymbol");
  }
  SymbolID createGeneratedSymbol() override { refuse("createGeneratedSymbol"); }
  SymbolID createGeneratedTypeDescSymbol() override { refuse("createGeneratedTypeDescSymbol"); }
  SymbolID createMethodSymbol(CompiledType, int32_t) override { refuse("createMethodSymbol"); }
  SymbolID createRTSymbol(int32_t) override { refuse("createRTSymbol"); }
  SymbolID createStringSymbol(std::string_view) override { refuse("createStringSymbol"); }
  SymbolID createTypeDescSymbol(CompiledType) override { refuse("createTypeDescSymbol"); }
  void defineLabel(SymbolID, SegmentID, int32_t) override { refuse("defineLabel"); }
  void defineNullChecksInfo(SegmentID, SegmentID) override { refuse("defineNullChecksInfo"); }
  void defineStackTraceInfo(SegmentID, SegmentID) override { refuse("defineStackTraceInfo"); }
  SegmentID generateCodeSegment(int32_t, int32_t) override { refuse("generateCodeSegment"); }
  SegmentID generateDataSegment(int32_t, int32_t) override { refuse("generateDataSegment"); }
  void generateFixup(SegmentID, int32_t, int32_t, SymbolID) override { refuse("generateFixup"); }
  SegmentID generateUninitializedDataSegment(int32_t, int32_t) override {
    refuse("generateUninitializedDataSegment");
  }
  // Even this plain query throws: no SymbolID can have come from this handler, so there is none it
  // could answer for.
  bool isFarSymbol(SymbolID) override { refuse("isFarSymbol"); }

 private:
  // Being noreturn, it lets the operations that return an ID or a bool end without a return
  // statement. The name is passed by hand and must follow a renamed operation.
  [[noreturn]] static void refuse(const char* operation) {
    throw std::logic_error(std::string("output handler called in file mode: ") + operation);
  }
};

}  // namespace qvm::aot

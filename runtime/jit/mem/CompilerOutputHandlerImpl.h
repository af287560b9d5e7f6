// The kernel's receiver of one run-time compilation's output: segments of
// code and data, symbols, labels and fixups, turned by finish into an
// in-memory component (a component descriptor whose local types table and
// byte strings are placed and whose code is patched).
//
// The compiler's calls arrive here under the driver's lock. Every ID,
// offset and length the compiler passes is checked before memory is
// touched: a breach raises java.lang.InternalError "JIT output: ..." and
// reaches the compiler as JavaExceptionPending, so a compiler fault never
// overwrites placed code. Failures of the kernel's own tables raise
// java.lang.OutOfMemoryError the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/jit/CompilerInterface.h"
#include "runtime/jit/mem/JitOutputTables.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::jit::mem {

class CompilerOutputHandlerImpl final : public common::jit::CompilerOutputHandler {
 public:
  using SegmentID = common::jit::SegmentID;
  using SymbolID = common::jit::SymbolID;
  using CompiledType = common::jit::CompiledType;

  // Over the run-time code memory (JitMemory::instance).
  CompilerOutputHandlerImpl() noexcept;
  // Over two given pools and the reach range of their reservation (tests).
  CompilerOutputHandlerImpl(JitMemoryPool& code, JitMemoryPool& data, uint64_t reservationBase,
                            uint64_t reservationSize) noexcept;

  // ---- The compiler's operations ----
  void appendSegment(SegmentID segment, const uint8_t* data, int32_t offset,
                     int32_t length) override;
  SymbolID createArrayTypeDescSymbol(SymbolID element, int32_t dimensions) override;
  SymbolID createBStringSymbol(std::string_view text) override;
  SymbolID createBuiltInTDSymbol(int32_t builtInTypeDesc) override;
  SymbolID createFieldSymbol(CompiledType cls, int32_t fieldIndex) override;
  SymbolID createGeneratedAbsentTypeDescSymbol() override;
  SymbolID createGeneratedSymbol() override;
  SymbolID createGeneratedTypeDescSymbol() override;
  SymbolID createMethodSymbol(CompiledType cls, int32_t methodIndex) override;
  SymbolID createRTSymbol(int32_t rtsProc) override;
  SymbolID createStringSymbol(std::string_view text) override;
  SymbolID createTypeDescSymbol(CompiledType type) override;
  void defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) override;
  void defineNullChecksInfo(SegmentID code, SegmentID table) override;
  void defineStackTraceInfo(SegmentID code, SegmentID table) override;
  SegmentID generateCodeSegment(int32_t size, int32_t alignment) override;
  SegmentID generateDataSegment(int32_t size, int32_t alignment) override;
  void generateFixup(SegmentID segment, int32_t offset, int32_t fixupKind,
                     SymbolID symbol) override;
  SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) override;
  bool isFarSymbol(SymbolID symbol) override;

  // ---- The driver's operations ----
  // Starts a compilation: fresh tables, the local-types-table symbol (always
  // symbol 0) and a new component descriptor. False with
  // OutOfMemoryError pending when the descriptor cannot be allocated.
  bool reset() noexcept;
  // Places the types table and byte strings and applies the fixups; the new
  // descriptor, or null with the error pending.
  bincomps::ComponentDescriptor* finish() noexcept;
  // Empties the tables (keeping their storage) and forgets the descriptor.
  void release() noexcept;
  // Bytes in use in both pools ("[JIT compiler] total used mem" at exit).
  uint64_t usedMemory() const noexcept;
  // Bytes the last finished compilation took from the pools
  // ("[JIT compiler] used mem delta").
  uint64_t lastMemoryDelta() const noexcept { return lastMemoryDelta_; }

  // Read access for tests and the driver.
  const JitSymbolTable& symbols() const noexcept { return symbols_; }
  JitSegmentTable& segments() noexcept { return segments_; }
  TDTable& types() noexcept { return types_; }
  const JitReachRange& reach() const noexcept { return range_; }
  int32_t localTypesTableSymbol() const noexcept { return localTypesTableSymbol_; }
  bincomps::ComponentDescriptor* descriptor() const noexcept { return descriptor_; }

 private:
  [[noreturn]] void failOutput(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Raises InternalError "JIT output: ..." on the current thread.
  static void raiseOutput(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  static void raiseOutputV(const char* format, va_list args) noexcept;
  [[noreturn]] void failPending();
  void checkOpen();
  JitSegment& segmentOf(SegmentID id, const char* operation);
  void checkSymbol(SymbolID id, const char* operation);
  SymbolID addressSymbol(uint64_t address);
  SymbolID typeSymbol(uint64_t typeDesc);
  SegmentID addSegment(JitMemoryPool& pool, int32_t size, int32_t alignment, bool uninitialized);
  // Merges the line indices of the compilation's classes (linked after the
  // EOS item of each class's code-segment description) into one sorted
  // stack-trace table in data memory and sets the component's
  // stackTraceInfo; false with InternalError (naming the class whose index
  // leaves the image or overlaps another's code) or OutOfMemoryError
  // pending.
  bool linkLineTables(bincomps::ComponentDescriptor* cd) noexcept;

  int32_t localTypesTableSymbol_ = -1;
  JitSymbolTable symbols_;
  TDTable types_;
  JitSegmentTable segments_;
  FixupsTable fixups_;
  JitMemoryPool& data_;
  JitMemoryPool& code_;
  JitReachRange range_;
  uint64_t reservationBase_;
  uint64_t reservationSize_;
  std::unique_ptr<JitStringTable> strings_;
  std::unique_ptr<JitByteStringTable> byteStrings_;
  bincomps::ComponentDescriptor* descriptor_ = nullptr;
  uint64_t usedAtStart_ = 0;
  uint64_t lastMemoryDelta_ = 0;
};

}  // namespace qkrn::jit::mem

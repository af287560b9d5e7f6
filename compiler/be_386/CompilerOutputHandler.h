// The kernel's side of in-memory output: the calls through which the object
// writer hands a compiled class's segments, labels, fixups and symbols to the
// kernel, which places and resolves them afterwards. Symbol and segment
// identifiers are the kernel's numbers; fixup kinds are the kernel's.
//
// Temporary: the least interface the in-memory writer needs, until the
// compiler's entry defines the whole handler of the compile request.
#pragma once

#include <cstdint>
#include <string_view>

namespace qjit::be {

using SymbolID = int32_t;
using SegmentID = int32_t;

// The kernel's fixup kinds.
enum class KernelFixupKind : int32_t {
  kOffset32 = 0,    // the word plus (target minus the word's address)
  kRelative32 = 1,  // 32-bit relative, through a thunk when out of reach
  kAbsolute64 = 2,  // absolute 64-bit address
  kAbsolute64Thunk = 3,
  kRva32 = 4,        // 32-bit offset from the component base
  kTypeIndex16 = 5,  // 16-bit types-table index
  kStringRef64 = 6,  // 64-bit reference of a string-literal object
  kBString32 = 7,    // 32-bit value of a byte-string symbol
};

class CompilerOutputHandler {
 public:
  virtual void appendSegment(SegmentID segment, const uint8_t* data, int32_t offset,
                             int32_t length) = 0;
  virtual SymbolID createArrayTypeDescSymbol(SymbolID element, int32_t dimensions) = 0;
  virtual SymbolID createBStringSymbol(std::string_view text) = 0;
  virtual SymbolID createGeneratedAbsentTypeDescSymbol() = 0;
  virtual SymbolID createGeneratedSymbol() = 0;
  // The text is the literal's bytes as the class file holds them.
  virtual SymbolID createStringSymbol(std::string_view text) = 0;
  virtual void defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) = 0;
  // Not taken by the kernel: the in-memory writer refuses such tables.
  virtual void defineNullChecksInfo(SegmentID code, SegmentID table) = 0;
  virtual void defineStackTraceInfo(SegmentID code, SegmentID table) = 0;
  virtual SegmentID generateCodeSegment(int32_t size, int32_t alignment) = 0;
  virtual SegmentID generateDataSegment(int32_t size, int32_t alignment) = 0;
  virtual void generateFixup(SegmentID segment, int32_t offset, KernelFixupKind kind,
                             SymbolID symbol) = 0;
  virtual SegmentID generateUninitializedDataSegment(int32_t size, int32_t alignment) = 0;

 protected:
  ~CompilerOutputHandler() = default;
};

}  // namespace qjit::be

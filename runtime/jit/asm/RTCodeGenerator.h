// The base of the stubs the kernel generates at run time: one byte emitter
// with its segment and an assembler over it. A generator emits one stub,
// then install() places the bytes in the run-time code area, resolves every
// fixup against the final address and answers that address.
//
// A run-time stub may carry these fixups: relative ones to its own labels
// (resolved by the segment), ADDR64, ADDR32 (when the address fits in a
// signed 32-bit field), and OFFS32/CODE_OFFS32 to absolute addresses within
// 2 GB of the stub. Any other kind, or a value out of range, ends the
// process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/Symbol.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jit::asm_ {

// A symbol for one known address outside the stub.
class AbsoluteSymbol : public assembler::Symbol {
 public:
  explicit AbsoluteSymbol(int64_t address) : address_(address) {}
  int64_t address() const { return address_; }
  std::string toString() const override;

 private:
  int64_t address_;
};

class RTCodeGenerator {
 public:
  explicit RTCodeGenerator(int32_t capacity);
  virtual ~RTCodeGenerator();
  RTCodeGenerator(const RTCodeGenerator&) = delete;
  RTCodeGenerator& operator=(const RTCodeGenerator&) = delete;

  // Places the emitted code; its address, or 0 with OutOfMemoryError (code
  // area exhausted) or ClassCastException (a fixup to something that is not
  // an address) pending.
  uint64_t install(thread::ExecEnv* ee) noexcept;

  // `size` bytes, 8-byte aligned, of the code pool of the run-time compiled
  // code memory (JitMemory, reserved here when start-up has not); 0 with
  // OutOfMemoryError pending when it is exhausted.
  static uint64_t allocateCode(thread::ExecEnv* ee, size_t size) noexcept;
  // Resolves every fixup of the segment as if it started at the placement's
  // address (the segment is bound to that symbol, which must outlive it);
  // false when a target is not an address.
  static bool resolveFixups(assembler::bytes::Segment* segment, AbsoluteSymbol* placement) noexcept;
  static void copyCode(const assembler::bytes::Segment* segment, uint64_t address) noexcept;

  assembler::Assembler& assembler() { return asm_; }
  assembler::bytes::Segment* segment() const { return emitter_.getSegment(); }
  // A symbol for `address`, owned by the generator.
  AbsoluteSymbol* absolute(uint64_t address);

 protected:
  // The symbols outlive the segment that refers to them.
  std::vector<std::unique_ptr<AbsoluteSymbol>> symbols_;
  assembler::bytes::ByteEmitter emitter_;
  assembler::Assembler asm_;
};

}  // namespace qkrn::jit::asm_

// A cursor over the code bytes of one method body, for the verifiers: `next`
// steps over exactly one instruction (padded switches and WIDE forms
// included) and answers its opcode, or -1 for a malformed instruction, which
// the caller reports. Operand readers and three big-endian readers over any
// byte array check every position they read.
#pragma once

#include <cstdint>
#include <span>

namespace qjit::fe_jbc {

class BytecodeCursor {
 public:
  explicit BytecodeCursor(std::span<const uint8_t> code);

  bool atEnd() const { return nextBci_ >= end_; }
  // Steps to the next instruction; -1 (and the position kept) when it is
  // malformed. Must not be called at the end.
  int8_t next();
  int32_t bci() const { return bci_; }
  int32_t nextBci() const { return nextBci_; }
  int32_t end() const { return end_; }
  int8_t opcode() const { return opcode_; }
  bool wide() const { return wide_; }

  int8_t byteAt(int32_t p) const;
  int32_t u1At(int32_t p) const;
  int32_t u2At(int32_t p) const;
  int32_t intAt(int32_t p) const;
  int32_t cpIndex() const { return u2At(bci_ + 1); }
  int32_t localIndex() const { return wide_ ? u2At(bci_ + 2) : u1At(bci_ + 1); }
  int32_t branchTarget() const;

 private:
  int64_t lengthAt(int32_t at, int32_t& widened) const;

  std::span<const uint8_t> code_;
  int32_t bci_ = 0;
  int32_t nextBci_ = 0;
  int32_t end_;
  int8_t opcode_ = 0;
  bool wide_ = false;
};

struct BytecodeStream {
  // Once per process (with the class-file reader's initialisation); later
  // calls do nothing.
  static void init();
  static bool initialised();
  // A cursor before the first instruction of the code.
  static BytecodeCursor open(std::span<const uint8_t> code) { return BytecodeCursor(code); }
  static int32_t u1(std::span<const uint8_t> a, int32_t i);
  static int32_t s2(std::span<const uint8_t> a, int32_t i);
  static int32_t s4(std::span<const uint8_t> a, int32_t i);

  // Operand bytes of a fixed-length opcode (0x00-0xC9 but the switches and
  // WIDE), from the class-file reader's opcode operand table (0 for the
  // switches). Initialises the stream when it is not yet.
  static int32_t operandLength(int32_t opcode);
};

}  // namespace qjit::fe_jbc

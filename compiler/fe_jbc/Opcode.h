// The opcode table: the 205 instructions of the bytecode set, each with a
// signature text from which its operand layout, length and stack effect are
// worked out once, when the table is built. Ordinals follow the opcode byte
// for NOP..JSR_W (0x00-0xC9); BREAKPOINT, IMPDEP1 and IMPDEP2 (0xCA, 0xFE,
// 0xFF) take ordinals 202-204. The table also decodes one instruction from a
// `ByteSource`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"

namespace qjit::fe_jbc {

// Dispatch categories of the instructions, plain int constants 1..14.
struct InstructionKind {
  static constexpr int32_t CONSTANT = 1, LOAD = 2, STORE = 3, ARITHMETIC = 4, CONVERSION = 5,
                           STACK = 6, ARRAY_LOAD = 7, ARRAY_STORE = 8, METHOD_RETURN = 9,
                           IF_ZERO = 10, IF_COMPARE = 11, CONTROL = 12, RESERVED = 13, OTHER = 14;
  // A fresh copy of {1, ..., 14}.
  static std::vector<int32_t> values();
};

// Big-endian reads over an abstract byte accessor.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The signed byte at p; fails outside the readable range.
  virtual int8_t byteAt(int32_t p) const = 0;
  // The exclusive end of the readable range (switch tables must end there).
  virtual int32_t limit() const = 0;

  int32_t u1(int32_t p) const { return static_cast<uint8_t>(byteAt(p)); }
  int32_t s2(int32_t p) const { return static_cast<int16_t>((u1(p) << 8) + u1(p + 1)); }
  int32_t u2(int32_t p) const { return s2(p) & 0xFFFF; }
  int32_t s4(int32_t p) const {
    return static_cast<int32_t>((static_cast<uint32_t>(u2(p)) << 16) +
                                static_cast<uint32_t>(u2(p + 2)));
  }
  void readInts(int32_t p, std::span<int32_t> out, int32_t n) const;
};

// Ordinals of the entries, by mnemonic (op::IADD ...).
namespace op {
enum OpcodeId : int16_t {
#define QJIT_OPCODE_ID(name) name,
#include "compiler/fe_jbc/OpcodeNames.inc"
#undef QJIT_OPCODE_ID
};
}  // namespace op

class Opcode {
 public:
  static constexpr int32_t kCount = 205;
  static constexpr int32_t kNoImplicitOperand = INT32_MIN;

  std::string_view name() const { return name_; }
  int32_t ordinal() const { return ordinal_; }
  // The stored signature (ending in a type letter), or none for WIDE.
  std::optional<std::string_view> signature() const;
  int32_t opcode() const { return opcode_; }
  int32_t kind() const { return kind_; }
  int32_t length() const { return length_; }
  int32_t operandCount() const { return operandCount_; }
  int32_t popCount() const { return popCount_; }
  int32_t implicitOperand() const { return implicitOperand_; }
  bool hasImplicitOperand() const { return implicitOperand_ != kNoImplicitOperand; }

  // The type of the last signature letter; none for X and ?, and for WIDE.
  std::optional<TypeKind> pushType() const;
  // The type of the i-th popped value from the top (0 = top).
  std::optional<TypeKind> popType(int32_t i) const;
  std::optional<TypeKind> singlePopType() const;
  BranchCondition branchCondition() const;
  ConversionOpcode conversion() const;
  int32_t arithmeticOp() const;

  static const Opcode& at(int32_t ordinal);
  static const Opcode& of(op::OpcodeId id) { return at(id); }
  static std::vector<const Opcode*> values();
  // The entry of an opcode byte, or null (0xCB-0xFD).
  static const Opcode* byOpcode(int32_t byte);
  // The entries of all 256 opcode bytes (null for 0xCB-0xFD), for readers
  // that look up every instruction.
  static const std::array<const Opcode*, 256>& entriesByByte();
  static std::optional<TypeKind> typeOfLetter(char letter);
  static int32_t operandSize(char letter, bool wide);
  static TypeKind arrayElementType(int32_t atype);

  // Decoding one instruction (a WIDE prefix is skipped and the widened entry
  // returned).
  static const Opcode& decode(const ByteSource& source, int32_t p);
  // Number of operand values of the instruction at p (64-bit, checked).
  int32_t operandCountAt(const ByteSource& source, int32_t p) const;
  // Reads the operand values of the instruction at p; returns the position
  // of the next instruction.
  int32_t readOperands(const ByteSource& source, int32_t p, std::span<int32_t> out) const;
  static int32_t alignAfter(int32_t p) { return ((p + 4) / 4) * 4; }

  // True when the unprefixed instruction has a fixed length and its operands
  // are read from its own bytes only (not WIDE, not a switch): the reader then
  // takes `readPlainOperands`.
  bool hasPlainForm() const { return plainReadCount_ >= 0; }
  // Reads the operands of the unprefixed instruction at p, all of whose
  // `length()` bytes lie in `code` (the caller checks); gives the values of
  // `readOperands` and returns the position of the next instruction.
  int32_t readPlainOperands(std::span<const uint8_t> code, int32_t p, int32_t* out) const;

  struct Spec;
  explicit Opcode(const Spec& spec);

 private:
  int32_t readFixedOperands(const ByteSource& source, int32_t p, std::span<int32_t> out,
                            bool wide) const;
  void relocateSwitchTargets(int32_t p, std::span<int32_t> out, int32_t n) const;
  void applySpec(const Spec& spec);
  void parseSignature(std::string_view text);
  void preparePlainForm();

  // How the unprefixed form reads each operand from its bytes.
  enum class PlainRead : uint8_t { U1, S1, U2, S2, BRANCH2, BRANCH4 };
  static constexpr size_t kMaxPlainReads = 4;

  std::string name_;
  int32_t ordinal_ = 0;
  std::string signature_;
  bool hasSignature_ = false;
  int8_t condition_ = -1;
  int8_t conversion_ = -1;
  int32_t opcode_ = 0;
  int32_t kind_ = InstructionKind::OTHER;
  int32_t length_ = -1;
  int32_t operandCount_ = -1;
  int32_t popCount_ = -1;
  int32_t arithmeticOp_ = 0;
  int32_t implicitOperand_ = kNoImplicitOperand;
  std::optional<TypeKind> pushType_;
  PlainRead plainReads_[kMaxPlainReads] = {};
  int8_t plainReadCount_ = -1;
};

}  // namespace qjit::fe_jbc

// Instruction formats. A format is the encoding knowledge of one instruction
// form: which operand lists it accepts and which bytes it writes for them.
// Every instruction-table constant owns one composed format, an ordered,
// flattened array of forms built at compile time; choosing a form is one pass
// over that array, and the first form that accepts the operands wins.
//
// A form is a constant record: its class (the operations that test and write
// operands of its shape) and the values fixed when it was made (opcodes,
// widths, fixed operands). Feature guards are part of the record, so a guarded
// group needs no nested sequence at run time; the text form rebuilds the
// nesting for messages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "assembler/Width.h"
#include "assembler/md/Feature.h"
#include "assembler/md/Operand.h"
#include "assembler/md/instructions/ArgumentKind.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler {
class Emitter;
namespace bytes {
class ByteEmitter;
}
namespace text {
class TextEmitter;
}
namespace md {
class Instruction;
}
}  // namespace qkrn::assembler

namespace qkrn::assembler::md::instructions {

struct Form;

// The operations shared by every form of one shape.
struct FormClass {
  enum class Text : uint8_t { DEFAULT, CONDITION, JUMP };
  // The format's name as messages show it (without the argument kinds).
  std::string (*name)(const Form& f);
  // Called once the arity and the argument kinds have matched.
  bool (*allow)(const Form& f, Emitter& e, std::span<const Operand> args);
  void (*emit)(const Form& f, bytes::ByteEmitter& e, std::span<const Operand> args);
  Text text;
};

struct QKRN_EXPORT Form {
  const FormClass* cls = nullptr;  // null: the empty form, which accepts nothing
  uint8_t arity = 0;
  std::array<ArgumentKind, 3> kinds{ArgumentKind::AK_Register, ArgumentKind::AK_Register,
                                    ArgumentKind::AK_Register};
  // Feature guard of this form (or of the group it starts or continues).
  int8_t guard = -1;
  bool guardSeq = false;    // the guard wraps a sequence
  bool groupStart = false;  // first form of that guarded sequence
  uint8_t variant = 0;      // which of a class's names the form carries
  bool imm8 = false;
  bool memOnly = false;
  bool requireWidth = false;
  bool explicitWidth = false;
  bool hasPrefix = false;
  bool addrModeIsXMM = false;
  uint8_t ext = 0;
  uint8_t prefix = 0;
  uint8_t nwidths = 0;
  int8_t fixed = -1;  // fixed register id, or the x87 condition's ordinal
  std::array<Width, 2> widths{Width::NO_WIDTH, Width::NO_WIDTH};
  int32_t byteOpcode = -1;   // also: the opcode, the first byte, the short opcode
  int32_t xwordOpcode = -1;  // also: the second byte's base, the long opcode
  int32_t fixedImm = 0;
  uint8_t nbytes = 0;
  std::array<uint8_t, 3> bytes{};

  constexpr Width width() const { return widths[0]; }
  // Width classes of ModRM forms: one opcode for 8-bit operands, another for
  // 16-, 32- and 64-bit operands; -1 for none.
  constexpr int32_t opcode(Width w) const { return w == Width::BYTE ? byteOpcode : xwordOpcode; }
  constexpr bool allowWidth(Width w) const {
    return (w == Width::BYTE || w.is248()) && opcode(w) >= 0;
  }

  // The arity and argument-kind test, then the form's own question.
  bool allow(Emitter& e, std::span<const Operand> args) const;
  void emit(bytes::ByteEmitter& e, std::span<const Operand> args) const;
  void emitText(text::TextEmitter& t, const Instruction& insn, std::span<const Operand> args) const;
  // The name followed by the argument kinds in angle brackets.
  std::string toString() const;
};

// The feature that guards every form of an instruction (x87 and SSE), or none.
struct FormatGuard {
  int8_t feature = -1;
};

class QKRN_EXPORT Format {
 public:
  using Guard = FormatGuard;
  static constexpr Guard NO_GUARD{};
  static constexpr Guard guardedBy(Feature f) { return Guard{static_cast<int8_t>(f.ordinal())}; }

  constexpr Format(const Instruction* host, const Form* forms, size_t count, Guard guard)
      : host_(host), forms_(forms), count_(static_cast<uint8_t>(count)), guard_(guard) {}

  // The first form that accepts the operands, or null. An assembler error
  // raised while a form answers ends the search.
  const Form* find(Emitter& e, std::span<const Operand> args) const;
  bool allow(Emitter& e, std::span<const Operand> args) const { return find(e, args) != nullptr; }
  // Writes through the chosen form, or ends in the unmatched-format error.
  void emit(bytes::ByteEmitter& e, std::span<const Operand> args) const;
  void emitText(text::TextEmitter& t, const Instruction& insn, std::span<const Operand> args) const;

  std::span<const Form> forms() const { return {forms_, count_}; }
  const Instruction* host() const { return host_; }
  std::string toString() const;

 private:
  bool guardAllows(const Emitter& e, const Form& f) const;

  const Instruction* host_;
  const Form* forms_;
  uint8_t count_;
  Guard guard_;
};

}  // namespace qkrn::assembler::md::instructions

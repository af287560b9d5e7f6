/*
 * Turns the named mnemonics into calls to the emit overloads that subclasses implement, and holds
 * the width and immediate rules shared by those subclasses. Each mnemonic method pairs an
 * instruction constant with its arguments, which become Operands in source order, destination
 * first for mov and lea. The width methods resolve ADDRESS_WIDE through the feature set given at
 * construction, so one operand can measure differently on two emitters. Broken rules end in
 * AsmError::error, which does not return, though the checkFixedWidth methods answer false on a
 * plain mismatch.
 */
#include "assembler/Emitter.h"

#include <typeinfo>
#include <vector>

#include "assembler/AsmError.h"
#include "assembler/Utils.h"
#include "assembler/md/instructions/GeneralPurposeInstruction.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler {

using md::instructions::GeneralPurposeInstruction;

// The AMD64 test is done once here; addressWidth and with it every ADDRESS_WIDE resolution depend
// on the stored result.
Emitter::Emitter(md::Feature::Set features)
    : features_(features), amd64_(features.contains(md::Feature::AMD64)) {}

Emitter::~Emitter() = default;

void Emitter::call(Symbol* target) {
  emit(GeneralPurposeInstruction::CALL, target);
}
void Emitter::call(const AddrMode& target) {
  emit(GeneralPurposeInstruction::CALL, target);
}
void Emitter::call(Register target) {
  emit(GeneralPurposeInstruction::CALL, target);
}
void Emitter::cmp(const AddrMode& a, int32_t imm) {
  emit(GeneralPurposeInstruction::CMP, a, imm);
}
void Emitter::cmp(const AddrMode& a, Register r) {
  emit(GeneralPurposeInstruction::CMP, a, r);
}
void Emitter::cmp(Register r, int32_t imm) {
  emit(GeneralPurposeInstruction::CMP, r, imm);
}
void Emitter::cmp(Register r, const AddrMode& a) {
  emit(GeneralPurposeInstruction::CMP, r, a);
}
void Emitter::cmp(Register r1, Register r2) {
  emit(GeneralPurposeInstruction::CMP, r1, r2);
}
// The condition code travels as the first operand, ahead of the target.
void Emitter::jcc(CC cc, Symbol* target) {
  emit(GeneralPurposeInstruction::JCC, cc, target);
}
void Emitter::jmp(Symbol* target) {
  emit(GeneralPurposeInstruction::JMP, target);
}
void Emitter::lea(GPR r, const AddrMode& a) {
  emit(GeneralPurposeInstruction::LEA, r, a);
}
void Emitter::mov(const AddrMode& a, Register r) {
  emit(GeneralPurposeInstruction::MOV, a, r);
}
void Emitter::mov(Register r, const AddrMode& a) {
  emit(GeneralPurposeInstruction::MOV, r, a);
}
void Emitter::mov(Register r1, Register r2) {
  emit(GeneralPurposeInstruction::MOV, r1, r2);
}
void Emitter::pop(const AddrMode& a) {
  emit(GeneralPurposeInstruction::POP, a);
}
void Emitter::pop(GPR r) {
  emit(GeneralPurposeInstruction::POP, r);
}
void Emitter::push(int32_t imm) {
  emit(GeneralPurposeInstruction::PUSH, imm);
}
void Emitter::push(const AddrMode& a) {
  emit(GeneralPurposeInstruction::PUSH, a);
}
void Emitter::push(GPR r) {
  emit(GeneralPurposeInstruction::PUSH, r);
}
void Emitter::push(const Number& imm) {
  emit(GeneralPurposeInstruction::PUSH, imm);
}
// A count of zero is still passed on, so RET goes out with one operand whatever the value.
void Emitter::ret(int32_t popBytes) {
  emit(GeneralPurposeInstruction::RET, popBytes);
}

// Unpacks the array into the fixed-arity overloads, so a subclass has to implement only those.
// Four or more operands fail as a format mismatch.
void Emitter::emit(const Instruction& i, std::span<const Operand> args) {
  switch (args.size()) {
    case 0:
      return emit(i);
    case 1:
      return emit(i, args[0]);
    case 2:
      return emit(i, args[0], args[1]);
    case 3:
      return emit(i, args[0], args[1], args[2]);
    default:
      unmatchedFormat(i, args);
  }
}

void Emitter::unmatchedFormat(const Instruction& i, std::span<const Operand> args) {
  std::vector<std::string> items;
  items.reserve(args.size());
  for (const Operand& a : args) items.push_back(a.toString());
  AsmError::error("Instruction format does not match the arguments\n    instruction: " +
                  i.toString() + "\n    formats: " + i.format().toString() + "\n    arguments: " +
                  Utils::makeString(", ", items) + "\n    emitter: " + toString());
}

// typeid on the dereferenced this yields the dynamic type, so a subclass is reported under its own
// name without overriding this.
std::string Emitter::toString() const {
  return Utils::simpleName(typeid(*this)) + "[features: " + features_.toString() + "]";
}

Label* Emitter::newBoundLabel(const char* name, int32_t position) {
  Label* l = newLabel(name);
  bind(l, position);
  return l;
}

// For an operand that alone decides the operation size, so a missing width is an error here.
Width Emitter::width(const AddrMode& a) const {
  if (a.width() == Width::NO_WIDTH) AsmError::error("Operation size is not specified");
  return adjustWidth(a.width());
}

// The register decides the size and an unsized memory operand adopts it. On AMD64 an ADDRESS_WIDE
// operand matches a QWORD register, since both sides are resolved before comparing.
Width Emitter::width(Register r, const AddrMode& a) const {
  Width w = width(r);
  if (a.width() != Width::NO_WIDTH && adjustWidth(a.width()) != w) {
    AsmError::error("Mismatch in operand size");
  }
  return w;
}

// Never returns false: a mismatch raises the error instead.
bool Emitter::checkWidth(Register r1, Register r2) const {
  if (width(r1) != width(r2)) AsmError::error("Mismatch in operand size");
  return true;
}

// An unsized operand passes unless mustBeSized is set, while a sized one of the wrong width gives
// false and leaves the reaction to the caller.
bool Emitter::checkFixedWidth(const AddrMode& a, Width w, bool mustBeSized) const {
  if (a.width() == Width::NO_WIDTH) {
    if (mustBeSized) AsmError::error("Operation size is not specified");
    return true;
  }
  return adjustWidth(a.width()) == adjustWidth(w);
}

bool Emitter::checkFixedWidth(Register r, Width w) const {
  return adjustWidth(r.width()) == adjustWidth(w);
}

// Expects opWidth already resolved, as width() returns it; ADDRESS_WIDE or NO_WIDTH would reach
// the assertion below. The result follows the operation, not the value: a BYTE immediate in a
// DWORD operation gives DWORD, and a DWORD immediate in a WORD operation fails because 2 bytes are
// fewer than 4.
Width Emitter::checkImmSize(Width immSize, Width opWidth) const {
  if (opWidth == Width::BYTE || opWidth == Width::WORD || opWidth == Width::DWORD) {
    if (opWidth.nbytes() < immSize.nbytes()) {
      AsmError::error(std::string(opWidth.name()) + " value exceeds bounds");
    }
    return opWidth;
  }
  QKRN_DEBUG_ASSERT(opWidth == Width::QWORD);
  // A QWORD operation takes its immediate as a signed DWORD, so anything wider is refused and the
  // answer is DWORD rather than QWORD.
  if (immSize.greaterThan(Width::DWORD)) AsmError::error("Signed DWORD immediate exceeds bounds");
  return Width::DWORD;
}

Width Emitter::checkImmSize(int64_t value, Width opWidth) const {
  return checkImmSize(md::Immediate::smallestSize(value), opWidth);
}

Width Emitter::checkImmSize(const Number& value, Width opWidth) const {
  return checkImmSize(md::Immediate::smallestSize(value), opWidth);
}

}  // namespace qkrn::assembler

/*
 * Chooses an instruction's encoding for a list of operands and writes it out, as bytes or as text.
 * Format::emit and Format::emitText both go through find, which drops forms by feature, arity and
 * operand kinds before it asks the form's class, and then hand the operands to the form it
 * returns. Form::allow and Form::emit pass the work on through the function pointers of the class.
 * The toString methods rebuild a readable description from the same flat records.
 */
#include "assembler/md/instructions/Format.h"

#include <vector>

#include "assembler/Emitter.h"
#include "assembler/Utils.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/md/Instruction.h"
#include "assembler/md/instructions/Formats.h"
#include "assembler/text/TextEmitter.h"

namespace qkrn::assembler::md::instructions {

// The class's test comes last because it converts operands by position, relying on the arity and
// kinds having matched.
bool Form::allow(Emitter& e, std::span<const Operand> args) const {
  if (cls == nullptr || args.size() != arity) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!kinds[i].allowArgument(args[i])) return false;
  }
  return cls->allow(*this, e, args);
}

// Tests nothing itself: the caller must have had the operands accepted first, which also rules out
// a null class.
void Form::emit(bytes::ByteEmitter& e, std::span<const Operand> args) const {
  cls->emit(*this, e, args);
}

void Form::emitText(text::TextEmitter& t, const Instruction& insn,
                    std::span<const Operand> args) const {
  switch (cls->text) {
    case FormClass::Text::CONDITION:
      return t.defaultEmitWithCC(insn.name(), args);
    case FormClass::Text::JUMP:
      return t.defaultEmitWithCC("j", args);
    case FormClass::Text::DEFAULT:
      return t.defaultEmit(insn, args);
  }
}

std::string Form::toString() const {
  if (cls == nullptr) return "null";
  return cls->name(*this) + Formats::kindsText(*this);
}

bool Format::guardAllows(const Emitter& e, const Form& f) const {
  uint32_t bits = static_cast<uint32_t>(e.features().bitset());
  // A feature's ordinal is its bit position and a negative guard means none, so ordinal 3 tests
  // (bits >> 3) & 1. The instruction's guard and the form's guard must both pass.
  if (guard_.feature >= 0 && ((bits >> guard_.feature) & 1) == 0) return false;
  return f.guard < 0 || ((bits >> f.guard) & 1) != 0;
}

const Form* Format::find(Emitter& e, std::span<const Operand> args) const {
  // The same questions as guardAllows and Form::allow, with the feature bits
  // read once: this is every table instruction's path.
  const uint32_t bits = static_cast<uint32_t>(e.features().bitset());
  if (guard_.feature >= 0 && ((bits >> guard_.feature) & 1) == 0) return nullptr;
  const size_t arity = args.size();
  // The kinds of each operand, once: a form's kind test is then a bit test.
  uint32_t kinds[3] = {0, 0, 0};
  for (size_t k = 0; k < arity && k < 3; ++k) kinds[k] = ArgumentKind::kindsOf(args[k]);
  for (size_t i = 0; i < count_; ++i) {
    const Form& f = forms_[i];
    if (f.cls == nullptr || f.arity != arity) continue;
    if (f.guard >= 0 && ((bits >> f.guard) & 1) == 0) continue;
    bool kindsMatch = true;
    for (size_t k = 0; k < arity && kindsMatch; ++k) {
      // For a kind of ordinal 2, the mask 0b100 gives 1, while 0b011 gives 0 and stops the loop.
      kindsMatch = ((kinds[k] >> f.kinds[k].ordinal()) & 1u) != 0;
    }
    if (kindsMatch && f.cls->allow(f, e, args)) return &f;
  }
  return nullptr;
}

void Format::emit(bytes::ByteEmitter& e, std::span<const Operand> args) const {
  const Form* f = find(e, args);
  // unmatchedFormat must not return, as f is used next without another test.
  if (f == nullptr) e.unmatchedFormat(*host_, args);
  f->emit(e, args);
}

void Format::emitText(text::TextEmitter& t, const Instruction& insn,
                      std::span<const Operand> args) const {
  const Form* f = find(t, args);
  if (f == nullptr) t.unmatchedFormat(*host_, args);
  f->emitText(t, insn, args);
}

std::string Format::toString() const {
  std::vector<std::string> members;
  for (size_t i = 0; i < count_; ++i) {
    const Form& f = forms_[i];
    if (f.guard < 0) {
      members.push_back(f.toString());
      continue;
    }
    std::string feature(Feature::values()[f.guard].name());
    if (!f.guardSeq) {
      members.push_back("since(" + feature + ", " + f.toString() + ")");
      continue;
    }
    std::vector<std::string> group{f.toString()};
    // Takes in the rest of the group and moves i past it. Forms A, B (start), C (continuing), D
    // print as (A, since(F, (B, C)), D).
    while (i + 1 < count_ && forms_[i + 1].guardSeq && !forms_[i + 1].groupStart) {
      group.push_back(forms_[++i].toString());
    }
    members.push_back("since(" + feature + ", " + Utils::makeString("(", ", ", ")", 0, group) +
                      ")");
  }
  std::string inner = Utils::makeString("(", ", ", ")", 0, members);
  if (guard_.feature < 0) return inner;
  return "(since(" + std::string(Feature::values()[guard_.feature].name()) + ", " + inner + "))";
}

}  // namespace qkrn::assembler::md::instructions

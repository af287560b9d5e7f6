// Operand markers: an address that code refers to (a symbol) and a position
// in emitted code that is bound once (a label).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/util/Export.h"

namespace qkrn::assembler {

// Anything that can stand as an instruction operand and is an object of its
// own (symbols and labels); registers, memory operands and numbers are values.
class QKRN_EXPORT Argument {
 public:
  virtual ~Argument();
};

class QKRN_EXPORT Symbol : public Argument {
 public:
  // Which emitter's label this is, so that checked casts cost no lookup.
  enum class LabelKind : uint8_t { NONE, SEGMENT, TEXT };

  Symbol() = default;
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;
  ~Symbol() override;

  // The text form used by listings and messages.
  virtual std::string toString() const;

  LabelKind labelKind() const { return labelKind_; }

 protected:
  explicit Symbol(LabelKind kind) : labelKind_(kind) {}

 private:
  LabelKind labelKind_ = LabelKind::NONE;
};

// The part of a label that every emitter shares: the position it is bound to,
// bound once, and the object that made it (a segment or a listing), which is
// the only one a label may be given back to.
class QKRN_EXPORT Label : public Symbol {
 public:
  // The position of an unbound label: one that no code can have.
  static constexpr int32_t INVALID_POSITION = INT32_MIN;

  ~Label() override;

  bool isBound() const { return position_ != INVALID_POSITION; }
  // Fails with "Cannot get position of unbound label".
  int32_t position() const;
  // Fails with "Labels can be bound only once".
  void bind(int32_t position);

  // `s` as a label of `kind` made by `owner` (by any object when `owner` is
  // null); anything else fails with "Label belongs to another emitter or
  // segment".
  static Label* owned(Symbol* s, LabelKind kind, const void* owner);

 protected:
  Label(LabelKind kind, void* owner) : Symbol(kind), owner_(owner) {}
  void* owner() const { return owner_; }
  void setOwner(void* owner) { owner_ = owner; }
  // Moves a bound label by `delta`.
  void shift(int32_t delta);

 private:
  void* owner_;
  int32_t position_ = INVALID_POSITION;
};

}  // namespace qkrn::assembler

// Operand markers: an address that code refers to (a symbol) and a position
// in emitted code that is bound once (a label).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/common/Export.h"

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

class QKRN_EXPORT Label : public Symbol {
 public:
  ~Label() override;

 protected:
  explicit Label(LabelKind kind) : Symbol(kind) {}
};

}  // namespace qkrn::assembler

// Immediate operands: number values and the rules that size and write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "assembler/Symbol.h"
#include "assembler/Width.h"
#include "assembler/bytes/Fixup.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::bytes {
class Segment;
}

namespace qkrn::assembler::md {

// An immediate whose bytes an object writes; the assembler never reads its
// value. Subclasses live as long as the code that uses them.
class QKRN_EXPORT SmartImm {
 public:
  virtual ~SmartImm();
  // Writes the immediate's bytes (and any fixup) at the segment's end.
  virtual void emit(bytes::Segment& segment, Width w) = 0;
  // True only if the immediate is known to equal v.
  virtual bool isFixed(int32_t v) const = 0;
  // The width the immediate must be encoded in.
  virtual Width size() const = 0;
  // The smallest width that can hold it.
  virtual Width smallestSize() const = 0;
  virtual std::string toString() const = 0;
};

// A number value: a 32-bit integer, a 64-bit integer (printed in 64 bits), an
// immediate that a fixup fills in (kind and symbol, held by value), or a
// non-owning SmartImm.
class QKRN_EXPORT Number {
 public:
  enum class Kind : uint8_t { INT, LONG, FIXUP, SMART };

  constexpr explicit Number(int32_t v) : kind_(Kind::INT), value_(v) {}
  constexpr explicit Number(int64_t v) : kind_(Kind::LONG), value_(v) {}
  explicit Number(SmartImm* smart) : kind_(Kind::SMART), smart_(smart) {}
  static constexpr Number withFixup(bytes::FixupKind kind, Symbol* symbol) {
    Number n(0);
    n.kind_ = Kind::FIXUP;
    n.fixupKind_ = kind;
    n.symbol_ = symbol;
    return n;
  }

  constexpr Kind kind() const { return kind_; }
  constexpr bool isPlain() const { return kind_ == Kind::INT || kind_ == Kind::LONG; }
  // The value of a plain number (debug assertion that it is one; 0 otherwise).
  constexpr int64_t longValue() const {
    QKRN_DEBUG_ASSERT(isPlain());
    return isPlain() ? value_ : 0;
  }
  constexpr int32_t intValue() const { return static_cast<int32_t>(longValue()); }
  constexpr bytes::FixupKind fixupKind() const { return fixupKind_; }
  constexpr Symbol* symbol() const { return kind_ == Kind::FIXUP ? symbol_ : nullptr; }
  constexpr SmartImm* smart() const { return kind_ == Kind::SMART ? smart_ : nullptr; }
  bool operator==(const Number& other) const;

 private:
  Kind kind_;
  bytes::FixupKind fixupKind_ = bytes::FixupKind::ADDR32;
  union {
    int64_t value_;
    Symbol* symbol_;
    SmartImm* smart_;
  };
};

// The rules of immediate operands.
struct QKRN_EXPORT Immediate {
  // BYTE for -128 to 127, WORD for -32768 to 32767, DWORD for other 32-bit
  // values, else QWORD.
  static constexpr Width smallestSize(int64_t v) {
    if (v >= -128 && v <= 127) return Width::BYTE;
    if (v >= -32768 && v <= 32767) return Width::WORD;
    if (v >= INT32_MIN && v <= INT32_MAX) return Width::DWORD;
    return Width::QWORD;
  }
  static Width smallestSize(const Number& n);
  static bool fitsTo(int64_t v, Width w);
  static bool fitsTo(const Number& n, Width w);
  // The width a symbolic immediate carries; a plain number has none.
  static std::optional<Width> size(const Number& n);
  static bool isFixed(const Number& n, int32_t v);
  // Writes v little-endian in exactly w; the value must fit (always checked:
  // the width's name followed by " value exceeds bounds").
  static void emit(bytes::Segment& segment, int64_t v, Width w);
  // Writes a symbolic immediate in its own size.
  static void emit(bytes::Segment& segment, const Number& n);
  static void emit(bytes::Segment& segment, const Number& n, Width w);
  static Number immWithFixup(bytes::FixupKind kind, Symbol* symbol);
  static Number addr32(Symbol* symbol);
  static Number addr64(Symbol* symbol);
  static Number tdindex32(Symbol* symbol);
  static Number stringRef32(Symbol* symbol);
  static SmartImm* asSmartImm(const Number& n) { return n.smart(); }
  // A fixup immediate as its kind in lower case and the symbol's text; a long
  // in 64-bit hexadecimal, an int in 32-bit hexadecimal, followed by "H".
  static std::string toString(const Number& n);
};

}  // namespace qkrn::assembler::md

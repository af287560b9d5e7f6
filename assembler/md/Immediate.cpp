/*
 * Sizes, writes and prints the immediate values of instructions. A Number holds a plain integer, a
 * fixup against a symbol or a smart immediate that answers for itself, and the functions switch on
 * that kind. Emission first checks that the value fits a requested width of up to 32 bits, reports
 * through AsmError if it doesn't, and then appends to the segment. Plain integers have no width of
 * their own, so the caller must supply one.
 */
#include "assembler/md/Immediate.h"

#include <cctype>

#include "assembler/AsmError.h"
#include "assembler/Utils.h"
#include "assembler/bytes/Segment.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::md {

SmartImm::~SmartImm() = default;

bool Number::operator==(const Number& other) const {
  // An INT and a LONG differ even when both hold 5. After this test only the fields that belong to
  // the shared kind are compared.
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::INT:
    case Kind::LONG:
      return value_ == other.value_;
    case Kind::FIXUP:
      return fixupKind_ == other.fixupKind_ && symbol_ == other.symbol_;
    case Kind::SMART:
      return smart_ == other.smart_;
  }
  return false;
}

Width Immediate::smallestSize(const Number& n) {
  switch (n.kind()) {
    case Number::Kind::FIXUP:
      return n.fixupKind().width();
    case Number::Kind::SMART:
      return n.smart()->smallestSize();
    default:
      return smallestSize(n.longValue());
  }
}

bool Immediate::fitsTo(int64_t v, Width w) {
  // The value fits when the smallest width that holds it is no wider than w.
  return !w.lessThan(smallestSize(v));
}

bool Immediate::fitsTo(const Number& n, Width w) {
  return !w.lessThan(smallestSize(n));
}

// Unlike smallestSize, this gives the width that the value itself prescribes, and nothing for a
// plain number.
std::optional<Width> Immediate::size(const Number& n) {
  switch (n.kind()) {
    case Number::Kind::FIXUP:
      return n.fixupKind().width();
    case Number::Kind::SMART:
      return n.smart()->size();
    default:
      return std::nullopt;
  }
}

bool Immediate::isFixed(const Number& n, int32_t v) {
  switch (n.kind()) {
    case Number::Kind::FIXUP:
      // The final value of a fixup is not known here, so it can't be promised to equal v.
      return false;
    case Number::Kind::SMART:
      return n.smart()->isFixed(v);
    default:
      // v is widened with its sign, so the long 0xFFFFFFFF does not match -1.
      return n.longValue() == v;
  }
}

void Immediate::emit(bytes::Segment& segment, int64_t v, Width w) {
  // A QWORD needs no check, since v has 64 bits itself.
  if (w == Width::BYTE || w == Width::WORD || w == Width::DWORD) {
    if (!fitsTo(v, w)) AsmError::error(std::string(w.name()) + " value exceeds bounds");
  }
  if (w == Width::BYTE) {
    // The mask keeps the low eight bits in two's complement, so -1 is passed as 255.
    segment.addByte(static_cast<int32_t>(v & 0xFF));
  } else if (w == Width::WORD) {
    segment.addWord(static_cast<int32_t>(v & 0xFFFF));
  } else if (w == Width::DWORD) {
    segment.addDWord(static_cast<int32_t>(v));
  } else if (w == Width::QWORD) {
    segment.addQWord(v);
  }
}

void Immediate::emit(bytes::Segment& segment, const Number& n) {
  std::optional<Width> w = size(n);
  if (!w) AsmError::error("A plain number has no size of its own");
  emit(segment, n, *w);
}

void Immediate::emit(bytes::Segment& segment, const Number& n, Width w) {
  switch (n.kind()) {
    case Number::Kind::FIXUP:
      if (!fitsTo(n, w)) AsmError::error(std::string(w.name()) + " value exceeds bounds");
      segment.addFixup(n.fixupKind(), n.symbol());
      // Zeros hold the place of the value, and they fill the width w even when the fixup is
      // narrower.
      emit(segment, 0, w);
      return;
    case Number::Kind::SMART:
      if (!fitsTo(n, w)) AsmError::error(std::string(w.name()) + " value exceeds bounds");
      n.smart()->emit(segment, w);
      return;
    default:
      emit(segment, n.longValue(), w);
  }
}

Number Immediate::immWithFixup(bytes::FixupKind kind, Symbol* symbol) {
  QKRN_DEBUG_ASSERT(symbol != nullptr);
  return Number::withFixup(kind, symbol);
}

Number Immediate::addr32(Symbol* symbol) {
  return immWithFixup(bytes::FixupKind::ADDR32, symbol);
}
Number Immediate::addr64(Symbol* symbol) {
  return immWithFixup(bytes::FixupKind::ADDR64, symbol);
}
Number Immediate::tdindex32(Symbol* symbol) {
  return immWithFixup(bytes::FixupKind::TDINDEX32, symbol);
}
Number Immediate::stringRef32(Symbol* symbol) {
  return immWithFixup(bytes::FixupKind::STRINGREF32, symbol);
}

std::string Immediate::toString(const Number& n) {
  switch (n.kind()) {
    case Number::Kind::INT:
      return Utils::intToHex(n.intValue());
    case Number::Kind::LONG:
      // Eight digits with the top bit set read as a negative 32-bit value; a
      // 64-bit value in that range keeps one leading zero, so the listing
      // still denotes the value the code holds.
      if (n.longValue() >= 0x80000000LL && n.longValue() <= 0xffffffffLL) {
        std::string text = Utils::longToHex(n.longValue());
        text.insert(text.begin(), '0');
        return text;
      }
      return Utils::longToHex(n.longValue());
    case Number::Kind::SMART:
      return n.smart()->toString();
    case Number::Kind::FIXUP: {
      std::string kind(n.fixupKind().name());
      // tolower is undefined for negative char values other than EOF, hence the detour through
      // unsigned char.
      for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return kind + "(" + (n.symbol() ? n.symbol()->toString() : "null") + ")";
    }
  }
  return {};
}

}  // namespace qkrn::assembler::md

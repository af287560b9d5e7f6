/*
 * Builds one table that describes the JVM instruction set and uses it to find and decode
 * instructions in bytecode. The table is created on first use, when short signature strings are
 * parsed into operand counts, byte lengths, popped types and a pushed type. A caller first maps
 * the byte at a position to its entry, then asks that entry to read the operands found there,
 * passing the same position both times. Operands come out as plain integers, with branch and
 * switch targets already turned from relative offsets into absolute positions. Two readers exist:
 * a checked one that walks the signature letters, and a faster one that follows steps prepared
 * when the entry is built.
 */
#include "compiler/fe_jbc/Opcode.h"

#include <array>
#include <memory>

#include "compiler/base/ErrorUtil.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

namespace {

// The names are picked by ordinal, so the included list must keep the same order as the rows added
// in the Table constructor. A swapped pair there would compile and simply give two opcodes each
// other's name.
constexpr std::array<std::string_view, Opcode::kCount> kNames = {
#define QJIT_OPCODE_ID(name) #name,
#include "compiler/fe_jbc/OpcodeNames.inc"
#undef QJIT_OPCODE_ID
};

// This byte is both a table entry of its own and a prefix. The decoding methods look for it first
// and then work with the opcode in the byte after it.
constexpr int32_t kWideByte = 0xC4;

}  // namespace

// Counts from CONSTANT up to OTHER, so the kinds must stay consecutive integers with these two at
// the ends.
std::vector<int32_t> InstructionKind::values() {
  std::vector<int32_t> v;
  for (int32_t i = CONSTANT; i <= OTHER; ++i) v.push_back(i);
  return v;
}

void ByteSource::readInts(int32_t p, std::span<int32_t> out, int32_t n) const {
  // The signed test comes first, because a negative n cast to size_t would turn into a huge
  // number.
  ModelChecks::require(n >= 0 && static_cast<size_t>(n) <= out.size(),
                       "operand array too small for the switch table");
  for (int32_t k = 0; k < n; ++k) out[static_cast<size_t>(k)] = s4(p + 4 * k);
}

// The constructor forms of the table.
struct Opcode::Spec {
  // The form decides how applySpec reads the fields below. For BRANCH the kind field is ignored
  // and worked out from the pop count, and for WIDE even the signature is ignored.
  enum Form { PLAIN, KIND, ARITHMETIC, IMPLICIT, BRANCH, CONVERSION, WIDE };
  int32_t ordinal;
  int32_t opcode;
  Form form;
  const char* signature;
  int32_t kind = InstructionKind::OTHER;
  int32_t value = 0;  // arithmetic code, implicit operand, condition or conversion
};

Opcode::Opcode(const Spec& spec)
    : name_(kNames.at(static_cast<size_t>(spec.ordinal))),
      ordinal_(spec.ordinal),
      opcode_(spec.opcode) {
  // Must run before preparePlainForm, which reads the signature, operand count, length and
  // implicit operand set here.
  applySpec(spec);
  preparePlainForm();
}

void Opcode::applySpec(const Spec& spec) {
  switch (spec.form) {
    case Spec::WIDE:
      // WIDE carries a null signature, so it must leave before parseSignature, which would build a
      // string view from that null pointer.
      return;
    case Spec::PLAIN:
      parseSignature(spec.signature);
      return;
    case Spec::KIND:
      parseSignature(spec.signature);
      kind_ = spec.kind;
      return;
    case Spec::ARITHMETIC:
      parseSignature(spec.signature);
      kind_ = InstructionKind::ARITHMETIC;
      arithmeticOp_ = spec.value;
      return;
    case Spec::IMPLICIT:
      parseSignature(spec.signature);
      kind_ = spec.kind;
      ModelChecks::require(kind_ == InstructionKind::CONSTANT || kind_ == InstructionKind::LOAD ||
                               kind_ == InstructionKind::STORE,
                           "implicit operand of a kind other than CONSTANT, LOAD or STORE");
      // An implicit operand lives in the opcode itself and takes no bytes. It is counted after
      // parsing, so operandCount_ becomes 1 while length_ stays 1. ILOAD_2, for example, is ">I"
      // with value 2: one operand, one byte. The readers rely on it being the last and only
      // operand.
      ModelChecks::require(operandCount_ == 0, "implicit operand after operand letters");
      implicitOperand_ = spec.value;
      ++operandCount_;
      return;
    case Spec::BRANCH:
      parseSignature(spec.signature);
      // One popped value means a test against zero or null ("j:I>", "j:R>"), two mean a comparison
      // of both ("j:II>", "j:RR>").
      kind_ = popCount_ == 1 ? InstructionKind::IF_ZERO : InstructionKind::IF_COMPARE;
      condition_ = static_cast<int8_t>(spec.value);
      return;
    case Spec::CONVERSION:
      parseSignature(spec.signature);
      kind_ = InstructionKind::CONVERSION;
      conversion_ = static_cast<int8_t>(spec.value);
      return;
  }
}

// A signature is operand letters, a colon, the popped types, '>' and one pushed type; the colon
// part may be absent. For "wj:>?" the length is 1 + 4 = 5, with one operand, no pops and an
// unknown push. For "li:>" the length is 1 + 1 + 1 = 3, with two operands.
void Opcode::parseSignature(std::string_view text) {
  ModelChecks::require(!text.empty(), "empty opcode signature");
  std::string sig(text);
  // A missing push type is written out as V for void. Later code can then count on exactly one
  // letter after '>', and popType indexes back from the end on that basis.
  if (sig.back() == '>') sig += 'V';
  size_t colon = sig.find(':');
  std::string_view operands =
      colon == std::string::npos ? std::string_view() : std::string_view(sig).substr(0, colon);
  std::string_view effect =
      colon == std::string::npos ? std::string_view(sig) : std::string_view(sig).substr(colon + 1);
  // A '?' among the operands marks the two switches, whose size depends on their data and
  // alignment. Both count and length become -1, so operandCountAt has to compute the number from
  // the code bytes.
  if (operands.find('?') != std::string_view::npos) {
    operandCount_ = -1;
    length_ = -1;
  } else {
    length_ = 1;
    operandCount_ = 0;
    bool wideNext = false;
    for (char c : operands) {
      // The w is no operand itself; it doubles the width of the next letter only and is therefore
      // not counted.
      if (c == 'w') {
        ModelChecks::require(!wideNext, "w after w in an opcode signature");
        wideNext = true;
        continue;
      }
      ModelChecks::require(!(wideNext && c == 'l'), "w before l in an opcode signature");
      length_ += operandSize(c, wideNext);
      ++operandCount_;
      wideNext = false;
    }
  }
  size_t gt = effect.find('>');
  ModelChecks::require(gt != std::string_view::npos, "opcode signature without '>'");
  std::string_view pops = effect.substr(0, gt);
  // The popped values depend on something outside the opcode, such as a method descriptor or a
  // dimension count. The -1 makes popType and singlePopType refuse such an entry.
  if (pops == "?") {
    popCount_ = -1;
  } else {
    popCount_ = static_cast<int32_t>(pops.size());
    for (char c : pops) {
      ModelChecks::require(c != '?' && c != 'V', "? or V among the popped types");
      // Called only for its check: a letter it does not know fails here, while the table is built,
      // and not later in popType.
      typeOfLetter(c);
    }
  }
  std::string_view push = effect.substr(gt + 1);
  ModelChecks::require(push.size() == 1, "push part of an opcode signature is not one letter");
  pushType_ = typeOfLetter(push[0]);
  // The views operands, effect, pops and push all point into sig, so the move has to come after
  // their last use.
  signature_ = std::move(sig);
  hasSignature_ = true;
}

void Opcode::preparePlainForm() {
  // Set before any early return, so an entry left half prepared still counts as having no plain
  // form.
  plainReadCount_ = -1;
  if (!hasSignature_ || operandCount_ < 0 || length_ < 1 || ordinal_ == op::TABLESWITCH ||
      ordinal_ == op::LOOKUPSWITCH) {
    return;
  }
  // The same walk over the operand letters as readFixedOperands without a
  // WIDE prefix; a form it would refuse keeps the checked road.
  int32_t n = hasImplicitOperand() ? operandCount_ - 1 : operandCount_;
  size_t k = 0;
  int32_t bytes = 1;
  // The guard matters for signatures without a colon. In "II>I" the loop would otherwise take the
  // popped types for operand letters.
  if (n >= 1) {
    bool marked = false;
    for (char c : std::string_view(signature_)) {
      if (c == ':') break;
      if (c == 'w') {
        marked = true;
        continue;
      }
      // plainReads_ has a fixed size; an entry with more operands than that stays on the checked
      // road.
      if (k == kMaxPlainReads) return;
      PlainRead read;
      switch (c) {
        case 'c':
        case 'l':
        case 'u':
          read = marked ? PlainRead::U2 : PlainRead::U1;
          break;
        case 'f':
        case 'm':
        case 't':
          if (marked) return;
          read = PlainRead::U2;
          break;
        case 'i':
          read = marked ? PlainRead::S2 : PlainRead::S1;
          break;
        case 'j':
          read = marked ? PlainRead::BRANCH4 : PlainRead::BRANCH2;
          break;
        default:
          return;
      }
      // The sum starts at 1 for the opcode byte. SIPUSH, "wi:>S", gives one S2 step and 1 + 2 = 3
      // bytes, which must match length_ below.
      bytes += operandSize(c, marked);
      marked = false;
      plainReads_[k++] = read;
    }
  }
  int32_t total = static_cast<int32_t>(k) + (hasImplicitOperand() ? 1 : 0);
  // Both totals were reached separately by parseSignature. If they disagree, the plain form is
  // dropped, since readPlainOperands returns p + length_ without counting the bytes it has
  // consumed.
  if (total != operandCount_ || bytes != length_) return;
  plainReadCount_ = static_cast<int8_t>(k);
}

// Checks nothing itself. The caller must make sure that plainReadCount_ is not negative, that p is
// at the opcode and not at a WIDE prefix, that all length_ bytes lie inside code, and that out has
// room for operandCount_ values. The result is the position of the next instruction.
int32_t Opcode::readPlainOperands(std::span<const uint8_t> code, int32_t p, int32_t* out) const {
  const uint8_t* at = code.data() + p + 1;
  // Class file numbers are big-endian, so the first byte is the high one.
  auto u2 = [](const uint8_t* b) { return (static_cast<int32_t>(b[0]) << 8) | b[1]; };
  for (int8_t k = 0; k < plainReadCount_; ++k) {
    switch (plainReads_[k]) {
      case PlainRead::U1:
        *out++ = at[0];
        at += 1;
        break;
      case PlainRead::S1:
        *out++ = static_cast<int8_t>(at[0]);
        at += 1;
        break;
      case PlainRead::U2:
        *out++ = u2(at);
        at += 2;
        break;
      case PlainRead::S2:
        *out++ = static_cast<int16_t>(u2(at));
        at += 2;
        break;
      // The offset is signed and counts from the opcode at p, not from the operand. With p = 100
      // and bytes FF F6 the offset is -10 and the target 90. The sum is made in unsigned
      // arithmetic so that an extreme value wraps instead of overflowing a signed integer.
      case PlainRead::BRANCH2:
        *out++ = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int16_t>(u2(at))) +
                                      static_cast<uint32_t>(p));
        at += 2;
        break;
      // The high half is shifted as unsigned, because its top bit is set for a backward jump.
      case PlainRead::BRANCH4:
        *out++ = static_cast<int32_t>(
            ((static_cast<uint32_t>(u2(at)) << 16) | static_cast<uint32_t>(u2(at + 2))) +
            static_cast<uint32_t>(p));
        at += 4;
        break;
    }
  }
  // The implicit operand follows the operands read from bytes, in the same order as
  // readFixedOperands delivers them.
  if (hasImplicitOperand()) *out = implicitOperand_;
  return p + length_;
}

// Empty for WIDE, the one entry that is never parsed. The view points into the entry's own string,
// which lives as long as the table.
std::optional<std::string_view> Opcode::signature() const {
  if (!hasSignature_) return std::nullopt;
  return std::string_view(signature_);
}

// These letters are not those of JVM descriptors: L is long and R a class reference. X and '?' are
// valid but give no type, because the opcode alone does not settle it; other letters fail.
std::optional<TypeKind> Opcode::typeOfLetter(char letter) {
  switch (letter) {
    case 'A':
      return TypeKind::ARRAY;
    case 'B':
      return TypeKind::BYTE;
    case 'C':
      return TypeKind::CHAR;
    case 'D':
      return TypeKind::DOUBLE;
    case 'F':
      return TypeKind::FLOAT;
    case 'I':
      return TypeKind::INT;
    case 'L':
      return TypeKind::LONG;
    case 'R':
      return TypeKind::CLASS;
    case 'S':
      return TypeKind::SHORT;
    case 'V':
      return TypeKind::VOID;
    case 'X':
    case '?':
      return std::nullopt;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

// Gives the bytes one operand takes in the code. Wide doubles indexes, immediates and branch
// offsets; member and class references already take two bytes and have no wide form.
int32_t Opcode::operandSize(char letter, bool wide) {
  switch (letter) {
    case 'c':
    case 'i':
    case 'l':
    case 'u':
      return wide ? 2 : 1;
    case 'j':
      return wide ? 4 : 2;
    case 'f':
    case 'm':
    case 't':
      ModelChecks::require(!wide, "wide member or class reference operand");
      return 2;
    default:
      u::ErrorUtil::shouldNotReachHere();
  }
}

std::optional<TypeKind> Opcode::pushType() const {
  return pushType_;
}

std::optional<TypeKind> Opcode::popType(int32_t i) const {
  ModelChecks::require(hasSignature_ && popCount_ > 0, "popType of an entry without pops");
  ModelChecks::require(i >= 0 && i < popCount_, "popType index outside the popped values");
  size_t n = signature_.size();
  return typeOfLetter(signature_[n - 3 - static_cast<size_t>(i)]);
}

std::optional<TypeKind> Opcode::singlePopType() const {
  ModelChecks::require(popCount_ == 1, "singlePopType of an entry that does not pop one value");
  return popType(0);
}

BranchCondition Opcode::branchCondition() const {
  ModelChecks::require(
      (kind_ == InstructionKind::IF_ZERO || kind_ == InstructionKind::IF_COMPARE) &&
          condition_ >= 0,
      "branchCondition of an entry that is no conditional branch");
  return static_cast<BranchCondition>(condition_);
}

ConversionOpcode Opcode::conversion() const {
  ModelChecks::require(kind_ == InstructionKind::CONVERSION && conversion_ >= 0,
                       "conversion of an entry that is no conversion");
  return static_cast<ConversionOpcode>(conversion_);
}

int32_t Opcode::arithmeticOp() const {
  // Zero stands for no arithmetic code, so an operation coded as 0 could not be used in the table.
  ModelChecks::require(kind_ == InstructionKind::ARITHMETIC && arithmeticOp_ != 0,
                       "arithmeticOp of an entry that is no arithmetic");
  return arithmeticOp_;
}

namespace {

using be386::ArithmeticOp;
using K = InstructionKind;
using S = Opcode::Spec;

// The entries are held by pointer so that their addresses stay the same while the vector grows;
// byOpcode and the references handed out by Opcode::at depend on that.
struct Table {
  std::vector<std::unique_ptr<Opcode>> entries;
  std::array<const Opcode*, 256> byOpcode{};
  std::array<std::optional<TypeKind>, 12> newArrayTypes{};

  void add(const S& spec) {
    // Ties the ordinal to the position in the vector, which Opcode::at uses directly as the index.
    ModelChecks::require(spec.ordinal == static_cast<int32_t>(entries.size()),
                         "opcode table out of order");
    entries.push_back(std::make_unique<Opcode>(spec));
  }

  // The order of the rows is the data. A running counter supplies the ordinal, and up to JSR_W
  // (201) that ordinal is also the opcode byte. A row added, dropped or moved would shift the
  // bytes of all rows after it, while the final size check would only notice a changed total.
  Table() {
    int32_t ord = 0;
    auto next = [&ord]() { return ord++; };
    auto byteOf = [](int32_t ordinal) { return ordinal; };
    auto plain = [&](const char* sig) {
      int32_t o = next();
      add({o, byteOf(o), S::PLAIN, sig});
    };
    auto kind = [&](const char* sig, int32_t k) {
      int32_t o = next();
      add({o, byteOf(o), S::KIND, sig, k});
    };
    auto implicit = [&](const char* sig, int32_t k, int32_t value) {
      int32_t o = next();
      add({o, byteOf(o), S::IMPLICIT, sig, k, value});
    };
    auto arith = [&](const char* sig, int32_t code) {
      int32_t o = next();
      add({o, byteOf(o), S::ARITHMETIC, sig, K::ARITHMETIC, code});
    };
    auto branch = [&](const char* sig, BranchCondition c) {
      int32_t o = next();
      add({o, byteOf(o), S::BRANCH, sig, K::OTHER, static_cast<int32_t>(c)});
    };
    using BC = BranchCondition;

    plain(">");                      // NOP
    implicit(">R", K::CONSTANT, 0);  // ACONST_NULL
    for (int32_t v = -1; v <= 5; ++v) implicit(">I", K::CONSTANT, v);
    for (int32_t v = 0; v <= 1; ++v) implicit(">L", K::CONSTANT, v);
    for (int32_t v = 0; v <= 2; ++v) implicit(">F", K::CONSTANT, v);
    for (int32_t v = 0; v <= 1; ++v) implicit(">D", K::CONSTANT, v);
    kind("i:>B", K::CONSTANT);   // BIPUSH
    kind("wi:>S", K::CONSTANT);  // SIPUSH
    plain("c:>X");               // LDC
    plain("wc:>X");              // LDC_W
    plain("wc:>X");              // LDC2_W
    for (const char* s : {"l:>I", "l:>L", "l:>F", "l:>D", "l:>R"}) kind(s, K::LOAD);
    // Type is the outer loop and slot the inner one, matching the opcode order: ILOAD_0 is 26,
    // ILOAD_3 is 29 and LLOAD_0 is 30.
    for (const char* s : {">I", ">L", ">F", ">D", ">R"}) {
      for (int32_t v = 0; v <= 3; ++v) implicit(s, K::LOAD, v);
    }
    for (const char* s : {"AI>I", "AI>L", "AI>F", "AI>D", "AI>R", "AI>B", "AI>C", "AI>S"}) {
      kind(s, K::ARRAY_LOAD);
    }
    for (const char* s : {"l:I>", "l:L>", "l:F>", "l:D>", "l:R>"}) kind(s, K::STORE);
    for (const char* s : {"I>", "L>", "F>", "D>", "R>"}) {
      for (int32_t v = 0; v <= 3; ++v) implicit(s, K::STORE, v);
    }
    for (const char* s : {"AII>", "AIL>", "AIF>", "AID>", "AIR>", "AIB>", "AIC>", "AIS>"}) {
      kind(s, K::ARRAY_STORE);
    }
    for (int i = 0; i < 9; ++i) kind("?>?", K::STACK);  // POP .. SWAP
    const char* four[] = {"II>I", "LL>L", "FF>F", "DD>D"};
    // Here the operation is the outer loop and the type the inner one: IADD is 96, LADD 97, and
    // ISUB follows at 100.
    for (int32_t code : {ArithmeticOp::ADD, ArithmeticOp::SUB, ArithmeticOp::MUL, ArithmeticOp::DIV,
                         ArithmeticOp::REM}) {
      for (const char* s : four) arith(s, code);
    }
    for (const char* s : {"I>I", "L>L", "F>F", "D>D"}) arith(s, ArithmeticOp::NEG);
    for (int32_t code : {ArithmeticOp::SHL, ArithmeticOp::SHR, ArithmeticOp::USHR}) {
      arith("II>I", code);
      // The shift count on top of the stack is an int even when the shifted value is a long.
      arith("LI>L", code);
    }
    for (int32_t code : {ArithmeticOp::AND, ArithmeticOp::OR, ArithmeticOp::XOR}) {
      arith("II>I", code);
      arith("LL>L", code);
    }
    plain("li:>");  // IINC
    const char* conversions[] = {"I>L", "I>F", "I>D", "L>I", "L>F", "L>D", "F>I", "F>L",
                                 "F>D", "D>I", "D>L", "D>F", "I>B", "I>C", "I>S"};
    // The index c is stored as the conversion and later cast to ConversionOpcode, so that enum
    // must list its values in the order of these strings.
    for (int32_t c = 0; c < 15; ++c) {
      int32_t o = next();
      add({o, byteOf(o), S::CONVERSION, conversions[c], K::CONVERSION, c});
    }
    arith("LL>I", ArithmeticOp::LCMP);
    arith("FF>I", ArithmeticOp::CMPL);
    arith("FF>I", ArithmeticOp::CMPG);
    arith("DD>I", ArithmeticOp::CMPL);
    arith("DD>I", ArithmeticOp::CMPG);
    const BC six[] = {BC::EQ, BC::NE, BC::LT, BC::GE, BC::GT, BC::LE};
    for (BC c : six) branch("j:I>", c);
    for (BC c : six) branch("j:II>", c);
    branch("j:RR>", BC::EQ);
    branch("j:RR>", BC::NE);
    kind("j:>", K::CONTROL);   // GOTO
    kind("j:>?", K::CONTROL);  // JSR
    kind("l:>", K::CONTROL);   // RET
    kind("?:I>", K::CONTROL);  // TABLESWITCH
    kind("?:I>", K::CONTROL);  // LOOKUPSWITCH
    for (const char* s : {"I>", "L>", "F>", "D>", "R>", ">"}) kind(s, K::METHOD_RETURN);
    plain("f:>X");   // GETSTATIC
    plain("f:X>");   // PUTSTATIC
    plain("f:R>X");  // GETFIELD
    plain("f:RX>");  // PUTFIELD
    for (int i = 0; i < 3; ++i) plain("m:?>?");
    // The two bytes after the member index are read as ordinary operands, which brings the length
    // to 1 + 2 + 1 + 1 = 5.
    for (int i = 0; i < 2; ++i) plain("mii:?>?");
    plain("t:>R");            // NEW
    plain("i:I>A");           // NEWARRAY
    plain("t:I>A");           // ANEWARRAY
    plain("A>I");             // ARRAYLENGTH
    kind("R>R", K::CONTROL);  // ATHROW
    plain("t:R>R");           // CHECKCAST
    plain("t:R>I");           // INSTANCEOF
    plain("R>");              // MONITORENTER
    plain("R>");              // MONITOREXIT
    {
      int32_t o = next();
      add({o, kWideByte, S::WIDE, nullptr});
    }
    plain("tu:?>A");  // MULTIANEWARRAY
    // IFNULL and IFNONNULL are expressed as EQ and NE; the popped type R tells them apart from
    // IFEQ and IFNE.
    branch("j:R>", BC::EQ);
    branch("j:R>", BC::NE);
    kind("wj:>", K::CONTROL);   // GOTO_W
    kind("wj:>?", K::CONTROL);  // JSR_W
    // From here the byte no longer equals the ordinal, 202 being the last match, so it is given
    // explicitly.
    add({next(), 0xCA, S::KIND, ">", K::RESERVED});
    add({next(), 0xFE, S::KIND, ">", K::RESERVED});
    add({next(), 0xFF, S::KIND, ">", K::RESERVED});
    ModelChecks::require(entries.size() == Opcode::kCount, "opcode table incomplete");

    const TypeKind atypes[] = {TypeKind::BOOLEAN, TypeKind::CHAR, TypeKind::FLOAT,
                               TypeKind::DOUBLE,  TypeKind::BYTE, TypeKind::SHORT,
                               TypeKind::INT,     TypeKind::LONG};
    // NEWARRAY type codes run from 4 (boolean) to 11 (long). Slots 0 to 3 stay empty, and
    // arrayElementType rejects them.
    for (int i = 0; i < 8; ++i) newArrayTypes[static_cast<size_t>(i + 4)] = atypes[i];
    // Runs once the entries are complete. Bytes without an instruction, such as 0xCB, keep a null
    // pointer.
    for (const auto& e : entries) byOpcode[static_cast<size_t>(e->opcode())] = e.get();
  }
};

const Table& table() {
  // A function-local static is built on the first call, and the language makes concurrent first
  // callers wait for it.
  static const Table t;
  return t;
}

}  // namespace

const Opcode& Opcode::at(int32_t ordinal) {
  const Table& t = table();
  ModelChecks::require(ordinal >= 0 && ordinal < kCount, "opcode ordinal out of range");
  return *t.entries[static_cast<size_t>(ordinal)];
}

std::vector<const Opcode*> Opcode::values() {
  std::vector<const Opcode*> v;
  for (const auto& e : table().entries) v.push_back(e.get());
  return v;
}

const std::array<const Opcode*, 256>& Opcode::entriesByByte() {
  return table().byOpcode;
}

// Null means either a number outside a byte or a byte with no instruction, so callers must test
// the result, as decode does.
const Opcode* Opcode::byOpcode(int32_t byte) {
  if (byte < 0 || byte > 255) return nullptr;
  return table().byOpcode[static_cast<size_t>(byte)];
}

// For example, 10 gives INT, while 3 and 12 both fail.
TypeKind Opcode::arrayElementType(int32_t atype) {
  const auto& types = table().newArrayTypes;
  if (atype < 0 || atype >= static_cast<int32_t>(types.size()) ||
      !types[static_cast<size_t>(atype)]) {
    u::ErrorUtil::shouldNotReachHereInfo("Bad NEWARRAY type " + std::to_string(atype));
  }
  return *types[static_cast<size_t>(atype)];
}

// ---- Decoding ----

const Opcode& Opcode::decode(const ByteSource& source, int32_t p) {
  int32_t b = source.u1(p);
  if (b == kWideByte) {
    // The entry returned is that of the instruction behind the prefix, so a wide and a plain ILOAD
    // give the same one. The prefix is not reported; readOperands finds it again from the same p.
    b = source.u1(p + 1);
    ModelChecks::require(b != kWideByte, "WIDE followed by WIDE");
  }
  const Opcode* op = byOpcode(b);
  if (op == nullptr) u::ErrorUtil::shouldNotReachHereInfo("Unknown opcode " + std::to_string(b));
  return *op;
}

int32_t Opcode::operandCountAt(const ByteSource& source, int32_t p) const {
  // The prefix widens operands but adds none, so the count from the signature still holds.
  if (source.u1(p) == kWideByte) {
    ModelChecks::require(source.u1(p + 1) == opcode_, "WIDE prefix before another opcode");
    ModelChecks::require(operandCount_ > 0, "WIDE before an instruction without operands");
    return operandCount_;
  }
  ModelChecks::require(source.u1(p) == opcode_, "operandCountAt of another instruction");
  if (ordinal_ == op::TABLESWITCH || ordinal_ == op::LOOKUPSWITCH) {
    // Counts are taken in 64 bits and the table must lie inside the readable
    // range before anything is allocated for it.
    int32_t q = alignAfter(p);
    int64_t count;
    int64_t least;
    if (ordinal_ == op::TABLESWITCH) {
      int64_t low = source.s4(q + 4);
      int64_t high = source.s4(q + 8);
      // Counts the 4-byte words of the table: default, low and high, then one target per value.
      // Low 1 and high 3 give 3 + 3 = 6. In 32 bits the difference of two extreme bounds could
      // overflow.
      count = (high - low + 1) + 3;
      least = 3;
    } else {
      // Two header words, the default and the number of pairs, then a match and a target per pair:
      // two pairs give 6 words.
      count = 2 * static_cast<int64_t>(source.s4(q + 4)) + 2;
      least = 2;
    }
    // The lower bound catches a negative pair count or a high more than one below low; the upper
    // bound catches a table that runs past the readable range.
    if (count < least || q + 4 * count > source.limit()) {
      u::ErrorUtil::shouldNotReachHereInfo("Malformed switch table");
    }
    return static_cast<int32_t>(count);
  }
  ModelChecks::require(operandCount_ >= 0, "operand count of an instruction not known");
  return operandCount_;
}

// Expects p at the start of the instruction, prefix included, and returns the position of the next
// one.
int32_t Opcode::readOperands(const ByteSource& source, int32_t p, std::span<int32_t> out) const {
  if (source.u1(p) == kWideByte) {
    ModelChecks::require(source.u1(p + 1) == opcode_, "WIDE prefix before another opcode");
    // Only local-variable instructions take the prefix: loads and stores with
    // an index byte, RET and IINC.
    bool widenable = ((kind_ == InstructionKind::LOAD || kind_ == InstructionKind::STORE) &&
                      !hasImplicitOperand()) ||
                     ordinal_ == op::RET || ordinal_ == op::IINC;
    ModelChecks::require(widenable, "WIDE before an opcode that cannot be widened");
    int32_t next = readFixedOperands(source, p + 1, out, true);
    // The plain length, one byte for the prefix and one more per widened operand. A wide ILOAD
    // takes 2 + 1 + 1 = 4 bytes, a wide IINC 3 + 1 + 2 = 6.
    int32_t expected = p + length_ + 1 + (ordinal_ == op::IINC ? 2 : 1);
    ModelChecks::require(next == expected, "WIDE before an opcode that cannot be widened");
    return next;
  }
  if (ordinal_ == op::TABLESWITCH || ordinal_ == op::LOOKUPSWITCH) {
    int32_t n = operandCountAt(source, p);
    ModelChecks::require(static_cast<size_t>(n) <= out.size(), "switch operand array too small");
    int32_t q = alignAfter(p);
    source.readInts(q, out, n);
    // The words arrive as stored, with offsets relative to the opcode, and only then are the
    // targets made absolute in place.
    relocateSwitchTargets(p, out, n);
    return q + 4 * n;
  }
  return readFixedOperands(source, p, out, false);
}

int32_t Opcode::readFixedOperands(const ByteSource& source, int32_t p, std::span<int32_t> out,
                                  bool wide) const {
  ModelChecks::require(operandCount_ >= 0, "fixed operands of a variable instruction");
  ModelChecks::require(static_cast<size_t>(operandCount_) <= out.size(), "operand array too small");
  // The implicit operand has no letter in the signature, so it is left out of the walk and
  // appended at the end.
  int32_t n = hasImplicitOperand() ? operandCount_ - 1 : operandCount_;
  int32_t q = p + 1;
  int32_t k = 0;
  if (n >= 1) {
    bool marked = false;
    for (char c : std::string_view(signature_)) {
      if (c == ':') break;
      if (c == 'w') {
        // There are two sources of width: a w in the signature, as in LDC_W, belongs to the opcode
        // itself, while the wide argument reports a prefix. They must not meet on one operand.
        ModelChecks::require(!wide, "w operand after a WIDE prefix");
        marked = true;
        continue;
      }
      bool w = wide || marked;
      marked = false;
      int32_t value;
      switch (c) {
        case 'c':
        case 'l':
        case 'u':
          value = w ? source.u2(q) : source.u1(q);
          break;
        case 'f':
        case 'm':
        case 't':
          ModelChecks::require(!w, "WIDE before a member or class reference");
          value = source.u2(q);
          break;
        case 'i':
          value = w ? source.s2(q) : source.byteAt(q);
          break;
        case 'j':
          // Branches are relative to the start of the instruction. Behind a prefix p would be one
          // byte too far, so that case is refused.
          ModelChecks::require(!wide, "WIDE before a branch");
          value = static_cast<int32_t>(static_cast<uint32_t>(w ? source.s4(q) : source.s2(q)) +
                                       static_cast<uint32_t>(p));
          break;
        default:
          u::ErrorUtil::shouldNotReachHere();
      }
      out[static_cast<size_t>(k)] = value;
      ++k;
      q += operandSize(c, w);
    }
  }
  // Every operand came from code bytes. Otherwise exactly one must be left over, the implicit one.
  if (k == operandCount_) {
    ModelChecks::require(!wide || k > 0, "WIDE before an instruction without operand bytes");
    return q;
  }
  ModelChecks::require(hasImplicitOperand() && operandCount_ == k + 1,
                       "operand count does not match the signature");
  ModelChecks::require(!wide, "WIDE before an instruction without operand bytes");
  // For ILOAD_2 nothing was read: k is 0, out[0] becomes 2 and the next instruction is at p + 1.
  out[static_cast<size_t>(k)] = implicitOperand_;
  return q;
}

// Adds p to the jump targets only; bounds, pair count and match values are data and must stay as
// read. With the opcode at 20, a stored offset of 28 becomes 48.
void Opcode::relocateSwitchTargets(int32_t p, std::span<int32_t> out, int32_t n) const {
  auto relocate = [&](int32_t i) {
    out[static_cast<size_t>(i)] = static_cast<int32_t>(
        static_cast<uint32_t>(out[static_cast<size_t>(i)]) + static_cast<uint32_t>(p));
  };
  if (ordinal_ == op::TABLESWITCH) {
    relocate(0);
    // Slots 1 and 2 hold low and high, so the targets start at 3 and run to the end.
    for (int32_t i = 3; i < n; ++i) relocate(i);
  } else if (ordinal_ == op::LOOKUPSWITCH) {
    relocate(0);
    // Slot 1 is the pair count and slot 2 the first match value, so targets sit at every second
    // slot from 3: with two pairs, at 3 and 5.
    for (int32_t i = 3; i < n; i += 2) relocate(i);
  } else {
    u::ErrorUtil::shouldNotReachHere();
  }
}

}  // namespace qjit::fe_jbc

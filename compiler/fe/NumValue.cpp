/*
 * Implements the constant values of the IR and the factory through which pcK creates them. The
 * base operations fail, so a call gives a result only where the value's kind overrides it.
 * Integers are held in 96 bits whatever the width of their type, and their limits are worked out
 * from the byte size that the pcK hooks report for that type. New values are allocated in the
 * current request arena. pcNum::init has to run before pcNum::setUp, which registers the factory.
 */
#include "compiler/fe/NumValue.h"

#include <cmath>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/base/RequestArena.h"

namespace qjit::fe {

namespace {

constexpr const char* kKernel = "src/fe/pcK";
constexpr const char* kModule = "src/fe/pcNum";

// Decides how setMax and setMin treat a form: those listed here get two's-complement limits, the
// others get limits that start at 0.
bool isSignedForm(int form) {
  return form == ty_shortint || form == ty_integer || form == ty_longint ||
         form == ty_longlongint || form == ty_ZZ;
}

struct NumState {
  bool initialised = false;
  int16_t state = 0;
  NumFactory factory;
};

NumState& num() {
  static NumState s;
  return s;
}

// NaN and infinity are handled first because they have fixed texts, and the infinity text carries
// no sign. Negative zero needs the sign bit test, since value == 0.0 holds for both zeros. Float
// texts end in f, except for NaN and infinity.
Name realText(double value, bool isFloat) {
  if (std::isnan(value)) return NameTable::makeName("indef. value");
  if (std::isinf(value)) return NameTable::makeName("inf. value");
  if (value == 0.0 && std::signbit(value)) {
    u::Assert::check(!std::isnan(value), kModule, isFloat ? 1638 : 1653);
    return NameTable::makeName(isFloat ? "-0.0f" : "-0.0");
  }
  u::Assert::check(!std::isnan(value), kModule, isFloat ? 1641 : 1656);
  const u::FormatArg arg(value);
  return NameTable::formatName(isFloat ? "%gf" : "%g", std::span<const u::FormatArg>(&arg, 1));
}

}  // namespace

// The base operations: a kind that does not supply one fails here.
double NumValue::realValue() const {
  u::Assert::failAt(kKernel, 2732);
}
int32_t NumValue::intValue() const {
  u::Assert::failAt(kKernel, 2586);
}
Name NumValue::text() const {
  u::Assert::failAt(kKernel, 2767);
}
IRType* NumValue::valueType() const {
  u::Assert::failAt(kKernel, 2481);
}
void NumValue::setMax() {
  u::Assert::failAt(kKernel, 2637);
}
bool NumValue::isNegative() const {
  u::Assert::failAt(kKernel, 2545);
}
void NumValue::setDouble(double) {
  u::Assert::failAt(kKernel, 2747);
}
void NumValue::setFloat(float) {
  u::Assert::failAt(kKernel, 2724);
}
int32_t NumValue::word(int32_t) const {
  u::Assert::failAt(kKernel, 2607);
}
void NumValue::setInt(int32_t) {
  u::Assert::failAt(kKernel, 2646);
}
void NumValue::setWord(int32_t, int32_t) {
  u::Assert::failAt(kKernel, 2617);
}
void NumValue::setLong(int64_t) {
  u::Assert::failAt(kKernel, 2665);
}
int32_t NumValue::signedBits() const {
  u::Assert::failAt(kKernel, 2598);
}
int32_t NumValue::lowWord() const {
  u::Assert::failAt(kKernel, 2576);
}
void NumValue::setMin() {
  u::Assert::failAt(kKernel, 2627);
}

Name DoubleValue::text() const {
  return realText(value, false);
}
void DoubleValue::setMax() {
  // The low half is all ones and the high half is 0x7FEFFFFF, which is the largest finite double;
  // a high half of 0x7FF00000 or more would be infinity or NaN.
  value = u::NumUtil::doubleFromHalves(-1, 0x7FEFFFFF);
}
void DoubleValue::setMin() {
  // The same bits with the sign set: the most negative finite double, not the smallest positive
  // one.
  value = u::NumUtil::doubleFromHalves(-1, static_cast<int32_t>(0xFFEFFFFFu));
}
int32_t DoubleValue::lowWord() const {
  u::Assert::failAt(kModule, 1562);
}

Name FloatValue::text() const {
  return realText(static_cast<double>(value), true);
}
void FloatValue::setMax() {
  // The largest finite float, one bit pattern below infinity (0x7F800000).
  value = u::NumUtil::intBitsToFloat(0x7F7FFFFF);
}
void FloatValue::setMin() {
  value = u::NumUtil::intBitsToFloat(static_cast<int32_t>(0xFF7FFFFFu));
}
int32_t FloatValue::lowWord() const {
  u::Assert::failAt(kModule, 1529);
}

Name NumConstRecord::text() const {
  u::Assert::failAt(kModule, 1627);
}

// A boolean constant reports the byte type and a ty_uchar constant the prim_card16 type, so the
// result can differ from the stored type. A record without a type gives null.
IRType* NumConstRecord::valueType() const {
  if (type == nullptr) return nullptr;
  if (type->form == ty_boolean) return pcK::byteType();
  if (type->form == ty_uchar) return pcK::stdTypes().prim[prim_card16];
  return type;
}

int32_t NumConstRecord::word(int32_t i) const {
  u::Assert::check(i >= 0 && i < 3, kModule, 67);
  return words[i];
}

// Replaces one word and leaves the others alone. No sign is extended, so a caller that builds a
// value word by word must also set word 2, from which the sign is read.
void NumConstRecord::setWord(int32_t i, int32_t w) {
  u::Assert::check(i >= 0 && i < 3, kModule, 73);
  words[i] = w;
}

// Spreads the sign over the upper words: -5 becomes -5, -1, -1 and 5 becomes 5, 0, 0. isNegative
// and signedBits rely on this.
void NumConstRecord::setInt(int32_t value) {
  words[0] = value;
  words[1] = words[2] = value < 0 ? -1 : 0;
}

void NumConstRecord::setLong(int64_t value) {
  words[0] = u::NumUtil::low32(value);
  words[1] = u::NumUtil::high32(value);
  words[2] = words[1] < 0 ? -1 : 0;
}

// Accepts types of 1 to 12 bytes, the most that three words can hold. It needs the pcK hooks to be
// installed.
int32_t NumConstRecord::typeBits(int line) const {
  IRHooks* hooks = pcK::hooks();
  u::Assert::check(hooks != nullptr, kKernel, 2913);
  int32_t bits = 8 * hooks->sizeOf(type);
  u::Assert::check(bits > 0 && bits <= 96, kModule, line);
  return bits;
}

namespace {

// Sets the words to the low `bits` bits all 1 (or all 0), the rest `rest`.
void fillBits(int32_t words[3], int32_t bits, bool ones, int32_t rest) {
  // Each word takes its share of the bit count. With bits = 63, word 0 sees low = 63 and is filled
  // whole, word 1 sees 31 and is split by the mask 0x7FFFFFFF, and word 2 sees -1 and takes
  // `rest`.
  for (int i = 0; i < 3; ++i) {
    int32_t low = bits - 32 * i;
    uint32_t w;
    if (low >= 32) {
      w = ones ? 0xFFFFFFFFu : 0u;
    } else if (low <= 0) {
      w = static_cast<uint32_t>(rest);
    } else {
      // Here low is 1 to 31, so the shift is defined; a shift by 32 would not be.
      uint32_t mask = (1u << low) - 1u;
      w = ((ones ? 0xFFFFFFFFu : 0u) & mask) | (static_cast<uint32_t>(rest) & ~mask);
    }
    words[i] = static_cast<int32_t>(w);
  }
}

}  // namespace

void NumConstRecord::setMax() {
  u::Assert::check(type != nullptr, kModule, 926);
  // Boolean is settled before the size is asked for, as its maximum is 1 and not the largest value
  // of its storage.
  if (type->form == ty_boolean) {
    setInt(1);
    return;
  }
  int32_t bits = typeBits(931);
  // Signed: 2^(bits-1) - 1; otherwise 2^bits - 1.
  fillBits(words, isSignedForm(type->form) ? bits - 1 : bits, true, 0);
}

// For an 8-bit signed type the low 7 bits are cleared and all higher ones set, so word 0 becomes
// 0xFFFFFF80, which is -128. Boolean and unsigned forms have the minimum 0.
void NumConstRecord::setMin() {
  u::Assert::check(type != nullptr, kModule, 910);
  if (type->form == ty_boolean || !isSignedForm(type->form)) {
    setInt(0);
    return;
  }
  int32_t bits = typeBits(917);
  // -2^(bits-1): the low bits-1 bits 0, every bit above 1.
  fillBits(words, bits - 1, false, -1);
}

// Searches from the top byte down for the first one that is not mere sign fill. If that byte's top
// bit contradicts the sign, one more byte is needed: 200 is 0xC8 in byte 0, so it takes 16 bits,
// while 100 takes 8. The values 0 and -1 consist of fill alone and give 8.
int32_t NumConstRecord::signedBits() const {
  bool negative = words[2] < 0;
  uint8_t fill = negative ? 0xFF : 0x00;
  for (int p = 11; p >= 0; --p) {
    auto b = static_cast<uint8_t>(static_cast<uint32_t>(words[p / 4]) >> (8 * (p % 4)));
    if (b != fill) {
      int32_t bits = 8 * p + 8;
      if (((b & 0x80) != 0) != negative) bits += 8;
      return bits;
    }
  }
  return 8;
}

NumValue* NumFactory::namedNumber(const Name& name) {
  return RequestArena::current().make<NamedNumber>(name);
}

// An ordinal or reference type gives an integer of value 0 that keeps the type, hence the
// const_cast. ty_real gives a float and ty_longreal a double; every other form fails.
NumValue* NumFactory::newValue(const IRType* type) {
  if (type->isOrdinalOrRef()) return pcNum::newInteger(const_cast<IRType*>(type));
  int form = type->form;
  u::Assert::check(!((form >= 0 && form <= 7) || form == ty_boolean || form == ty_uchar ||
                     form == ty_longlongcard),
                   kModule, 839);
  switch (form) {
    case ty_real:
      return RequestArena::current().make<FloatValue>();
    case ty_longreal:
      return RequestArena::current().make<DoubleValue>();
    case ty_null:
      u::Assert::failAt(kModule, 857);
    case ty_array:
      u::Assert::failAt(kModule, 851);
    case ty_record:
      u::Assert::failAt(kModule, 854);
    default:
      u::Assert::failWithCode(form, kModule, 860);
  }
}

void pcNum::init() {
  NumState& s = num();
  if (s.initialised) return;
  pcK::init();
  s.state = -1;
  s.initialised = true;
}

// Fails before init has run: the starting state 0 halves to 0, while the -1 set by init halves to
// -1.
void pcNum::setUp() {
  NumState& s = num();
  // The state halved, rounding down (an arithmetic shift), must be -1.
  u::Assert::check((s.state >> 1) == -1, kModule, 1678);
  pcK::setNumberFactory(&s.factory);
}

NumConstRecord* pcNum::newInteger(IRType* type) {
  u::Assert::check(type->isOrdinalOrRef(), kModule, 220);
  auto* n = RequestArena::current().make<NumConstRecord>();
  n->type = type;
  return n;
}

bool FloatOps::isNaN(double d) {
  return std::isnan(d);
}
bool FloatOps::isInfinite(double d) {
  return std::isinf(d);
}
bool FloatOps::isNaNF(float f) {
  return std::isnan(f);
}
bool FloatOps::isInfiniteF(float f) {
  return std::isinf(f);
}

}  // namespace qjit::fe

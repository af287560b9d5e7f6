/*
 * Reads big-endian values from raw code and steps a cursor over its instructions. `BytecodeStream`
 * does the bounds-checked reads and looks up operand lengths; `BytecodeCursor` works out each
 * instruction's length from them. A malformed or cut-off instruction makes `next` return -1
 * instead of failing, and the cursor then stays where it is.
 */
#include "compiler/fe_jbc/BytecodeStream.h"

#include <atomic>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/Opcode.h"

namespace qjit::fe_jbc {

namespace {

constexpr const char* kModule = "src/fe_jbc/BytecodeStream";
constexpr int32_t kTableSwitch = 0xAA, kLookupSwitch = 0xAB, kWide = 0xC4, kIinc = 0x84,
                  kRet = 0xA9;

std::atomic<bool> gInitialised{false};

// The index is 64 bits wide so that callers can add 1 or 3 to an int32 without wrapping.
void check(std::span<const uint8_t> a, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(a.size())) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(a.size()));
  }
}

}  // namespace

void BytecodeStream::init() {
  // The operand lengths are the class-file reader's table.
  JavaClassParser::init();
  // Set last, so a thread that sees the flag finds the table filled.
  gInitialised.store(true);
}

bool BytecodeStream::initialised() {
  return gInitialised.load();
}

int32_t BytecodeStream::u1(std::span<const uint8_t> a, int32_t i) {
  check(a, i);
  return a[static_cast<size_t>(i)];
}

int32_t BytecodeStream::s2(std::span<const uint8_t> a, int32_t i) {
  check(a, static_cast<int64_t>(i) + 1);
  // The cast restores the sign: bytes FF FE give 0xFFFE, which is -2.
  return static_cast<int16_t>((u1(a, i) << 8) + u1(a, i + 1));
}

int32_t BytecodeStream::s4(std::span<const uint8_t> a, int32_t i) {
  check(a, static_cast<int64_t>(i) + 3);
  // Unsigned, since shifting a top byte of 0x80 or more would overflow a signed int.
  uint32_t v = (static_cast<uint32_t>(u1(a, i)) << 24) +
               (static_cast<uint32_t>(u1(a, i + 1)) << 16) +
               (static_cast<uint32_t>(u1(a, i + 2)) << 8) + static_cast<uint32_t>(u1(a, i + 3));
  return static_cast<int32_t>(v);
}

int32_t BytecodeStream::operandLength(int32_t opcode) {
  // A stream used before its initialisation reads the table filled, never
  // the zeros of a reader not yet set up.
  if (!gInitialised.load()) init();
  int32_t length = JavaClassParser::opcode(opcode).operandLength;
  // A negative table entry is read as no operand bytes.
  return length < 0 ? 0 : length;
}

BytecodeCursor::BytecodeCursor(std::span<const uint8_t> code)
    : code_(code), end_(static_cast<int32_t>(code.size())) {}

int8_t BytecodeCursor::byteAt(int32_t p) const {
  return static_cast<int8_t>(BytecodeStream::u1(code_, p));
}
int32_t BytecodeCursor::u1At(int32_t p) const {
  return BytecodeStream::u1(code_, p);
}
int32_t BytecodeCursor::u2At(int32_t p) const {
  // The mask undoes the sign extension: FF FE gives 65534.
  return BytecodeStream::s2(code_, p) & 0xFFFF;
}
int32_t BytecodeCursor::intAt(int32_t p) const {
  return BytecodeStream::s4(code_, p);
}
// The offset counts from the opcode, not from the operand: at 10, an offset of -5 gives 5. Only
// two-byte offsets are read, so this does not suit GOTO_W or JSR_W.
int32_t BytecodeCursor::branchTarget() const {
  return static_cast<int32_t>(static_cast<uint32_t>(bci_) +
                              static_cast<uint32_t>(BytecodeStream::s2(code_, bci_ + 1)));
}

// The length of the instruction at `at`, or -1; `widened` receives the opcode
// after a WIDE prefix.
int64_t BytecodeCursor::lengthAt(int32_t at, int32_t& widened) const {
  int32_t op = code_[static_cast<size_t>(at)];
  if (op == kTableSwitch || op == kLookupSwitch) {
    // `k` covers the opcode and its padding, and `q` is the place after the default target. For a
    // table switch at 5, k = 3 and q = 12; low 0 and high 2 give 3 + 12 + 12 = 27 bytes, so the
    // next instruction is at 32.
    int64_t k = 4 - (static_cast<int64_t>(at) % 4);  // (at + k) % 4 == 0, k >= 1
    int64_t q = at + k + 4;
    int64_t length;
    if (op == kTableSwitch) {
      if (q + 8 > end_) return -1;
      int64_t low = intAt(static_cast<int32_t>(q));
      int64_t high = intAt(static_cast<int32_t>(q + 4));
      length = k + 12 + 4 * (high - low + 1);
    } else {
      if (q + 4 > end_) return -1;
      length = k + 8 + 8 * static_cast<int64_t>(intAt(static_cast<int32_t>(q)));
    }
    // The 64-bit sums keep a huge count from wrapping into a plausible length.
    return length > 0 && length <= INT32_MAX ? length : -1;
  }
  if (op == kWide) {
    if (at + 1 >= end_) return -1;
    int32_t m = code_[static_cast<size_t>(at) + 1];
    widened = m;
    // Prefix, opcode, two-byte index and two-byte constant; the other widened instructions lack
    // the constant and take 4.
    if (m == kIinc) return 6;
    if ((m >= 0x15 && m <= 0x19) || (m >= 0x36 && m <= 0x3A) || m == kRet) return 4;
    return -1;
  }
  if (op >= 0xCA) return -1;
  int64_t length = 1 + static_cast<int16_t>(BytecodeStream::operandLength(op));
  u::Assert::check(length > 0, kModule, 243);
  return length;
}

int8_t BytecodeCursor::next() {
  bci_ = nextBci_;
  u::Assert::check(!atEnd(), kModule, 282);
  int32_t widened = 0;
  int64_t length = lengthAt(bci_, widened);
  int8_t op = static_cast<int8_t>(code_[static_cast<size_t>(bci_)]);
  // On failure `nextBci_` is left alone, so another call returns -1 for the same instruction.
  if (length > 0 && static_cast<int64_t>(bci_) + length <= end_) {
    nextBci_ = static_cast<int32_t>(bci_ + length);
    wide_ = false;
    if (static_cast<uint8_t>(op) == kWide) {
      wide_ = true;
      // The caller sees the widened opcode, not the prefix: C4 84 is returned as IINC with `wide_`
      // set.
      op = static_cast<int8_t>(widened);
    }
  } else {
    op = -1;
  }
  opcode_ = op;
  return op;
}

}  // namespace qjit::fe_jbc

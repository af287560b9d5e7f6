#include "assembler/bytes/ByteEmitter.h"

#include "assembler/AsmError.h"
#include "assembler/md/instructions/GeneralPurposeInstruction.h"
#include "assembler/md/instructions/SSEInstruction.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::bytes {

using md::Immediate;
using md::instructions::GeneralPurposeInstruction;
using md::instructions::SSEInstruction;

namespace {

constexpr int modRMByte(int mod, int reg, int rm) {
  QKRN_DEBUG_ASSERT(mod >= 0 && mod <= 3 && reg >= 0 && reg <= 7 && rm >= 0 && rm <= 7);
  return (mod << 6) | (reg << 3) | rm;
}

bool isAccumulator(md::Register r) {
  return r == md::Register8::AL || r == md::Register16::AX || r == md::Register32::EAX ||
         r == md::GPR::RAX;
}

}  // namespace

ByteEmitter::ByteEmitter(md::Feature::Set features, int32_t defaultSegmentSize)
    : Emitter(features), defaultSegmentSize_(defaultSegmentSize) {}

ByteEmitter::~ByteEmitter() = default;

void ByteEmitter::setUp(Symbol* s) {
  owned_ = spare_ != nullptr ? std::move(spare_) : std::make_unique<Segment>(defaultSegmentSize_);
  seg_ = owned_.get();
  if (s != nullptr) seg_->bind(s);
}

void ByteEmitter::setUp(Segment* s) {
  owned_.reset();
  seg_ = s;
}

void ByteEmitter::tearDown() {
  seg_ = nullptr;
  // A segment of usual size is emptied and kept for the next setUp, with its
  // buffer and record storage: one method after another allocates nothing.
  if (owned_ != nullptr && owned_->capacity() <= kSpareCapacity) {
    owned_->reset();
    spare_ = std::move(owned_);
  }
  owned_.reset();
}

std::unique_ptr<Segment> ByteEmitter::releaseSegment() {
  return std::move(owned_);
}

void ByteEmitter::notSetUp() {
  AsmError::error("Emitter is not set up");
}

// --- the emitter contract -------------------------------------------------

int32_t ByteEmitter::getCurrentPosition() {
  return seg().length();
}

Label* ByteEmitter::newLabel(const char*) {
  return seg().newLabel();
}

void ByteEmitter::bind(Label* l, int32_t position) {
  // Any segment's label: the segment tells one of another segment apart.
  seg().bindLabel(static_cast<SegmentLabel*>(Label::owned(l, Symbol::LabelKind::SEGMENT, nullptr)),
                  position);
}

int32_t ByteEmitter::getLabelPosition(Label* l) {
  return seg().getLabelPosition(l);
}

void ByteEmitter::comment(std::string_view) {}

void ByteEmitter::db(int32_t value) {
  if (value < -128 || value > 255) AsmError::error("BYTE value exceeds bounds");
  seg().addByte(value & 0xFF);
}

void ByteEmitter::dw(int32_t value) {
  if (value < -32768 || value > 65535) AsmError::error("WORD value exceeds bounds");
  seg().addWord(value & 0xFFFF);
}

void ByteEmitter::dd(int32_t value) {
  seg().addDWord(value);
}
void ByteEmitter::dq(int64_t value) {
  seg().addQWord(value);
}
void ByteEmitter::dd(const Number& value) {
  Immediate::emit(seg(), value, Width::DWORD);
}
void ByteEmitter::dq(const Number& value) {
  Immediate::emit(seg(), value, Width::QWORD);
}
void ByteEmitter::data(const Number& value) {
  Immediate::emit(seg(), value);
}

void ByteEmitter::align(Width w) {
  Width adjusted = adjustWidth(w);
  QKRN_DEBUG_ASSERT(adjusted != Width::NO_WIDTH && adjusted != Width::ZERO);
  if (adjusted == Width::NO_WIDTH || adjusted == Width::ZERO) return;
  int32_t n = adjusted.nbytes();
  while (seg().length() % n != 0) emit(GeneralPurposeInstruction::NOP);
}

void ByteEmitter::emit(const Instruction& i) {
  i.format().emit(*this, {});
}

void ByteEmitter::emit(const Instruction& i, const Operand& a1) {
  const Operand args[] = {a1};
  i.format().emit(*this, args);
}

void ByteEmitter::emit(const Instruction& i, const Operand& a1, const Operand& a2) {
  const Operand args[] = {a1, a2};
  i.format().emit(*this, args);
}

void ByteEmitter::emit(const Instruction& i, const Operand& a1, const Operand& a2,
                       const Operand& a3) {
  const Operand args[] = {a1, a2, a3};
  i.format().emit(*this, args);
}

void ByteEmitter::emit(const Instruction& i, std::span<const Operand> args) {
  if (tryArithmetic(i, args) || tryMoveImmediate(i, args) || tryScalarMove(i, args)) return;
  i.format().emit(*this, args);
}

namespace {

// The ModRM extension of a group-1 arithmetic instruction, or -1.
int arithmeticExtension(const md::Instruction& i) {
  static const md::Instruction* const group[8] = {
      &GeneralPurposeInstruction::ADD, &GeneralPurposeInstruction::OR,
      &GeneralPurposeInstruction::ADC, &GeneralPurposeInstruction::SBB,
      &GeneralPurposeInstruction::AND, &GeneralPurposeInstruction::SUB,
      &GeneralPurposeInstruction::XOR, &GeneralPurposeInstruction::CMP};
  for (int ext = 0; ext < 8; ++ext) {
    if (group[ext] == &i) return ext;
  }
  return -1;
}

// A general register that needs no special handling: 8 to 64 bits, no AH-BH.
bool plainGeneral(md::Register r) {
  switch (r.family()) {
    case md::Register::Family::REG8:
      return !r.isHigh();
    case md::Register::Family::REG16:
    case md::Register::Family::REG32:
    case md::Register::Family::GPR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The common arithmetic of compiled code, written without the tables: the
// group-1 instructions on x86-64 with a plain general register or a sized
// memory operand and a 32-bit immediate or a plain general register of the
// same width. The bytes are the ones the tables choose (the direct sweep test
// compares them); every other operand list, including every one the tables
// refuse, goes to the tables.
bool ByteEmitter::tryArithmetic(const Instruction& i, std::span<const Operand> args) {
  if (args.size() != 2 || !isAmd64()) return false;
  const int ext = arithmeticExtension(i);
  if (ext < 0) return false;
  const Operand& a = args[0];
  const Operand& b = args[1];
  if (b.isNumber()) {
    if (b.number().kind() != Number::Kind::INT) return false;
    if (a.isRegister() && !plainGeneral(a.reg())) return false;
    if (!a.isRegister() && !(a.isAddrMode() && !a.addrMode().isRegister())) return false;
    const AddrMode m = a.isRegister() ? a.reg().toAddrMode() : a.addrMode();
    const Width w = adjustWidth(m.width());
    if (w != Width::BYTE && w != Width::WORD && w != Width::DWORD && w != Width::QWORD) {
      return false;
    }
    const int32_t value = static_cast<int32_t>(b.number().longValue());
    if (!Immediate::fitsTo(value, w == Width::QWORD ? Width::DWORD : w)) return false;
    group1(ext, ext * 8 + 4, m, value);
    return true;
  }
  if (a.isRegister() && b.isRegister()) {
    const Register r1 = a.reg(), r2 = b.reg();
    if (!plainGeneral(r1) || !plainGeneral(r2)) return false;
    const Width w = width(r1);
    if (width(r2) != w) return false;
    formatMR(ext * 8 + (w == Width::BYTE ? 0 : 1), r2, r1.toAddrMode(), w);
    return true;
  }
  // One register and one memory operand, in either order.
  const bool memoryFirst = a.isAddrMode() && b.isRegister();
  const Operand& regOp = memoryFirst ? b : a;
  const Operand& memOp = memoryFirst ? a : b;
  if (!regOp.isRegister() || !memOp.isAddrMode() || memOp.addrMode().isRegister()) return false;
  const Register r = regOp.reg();
  if (!plainGeneral(r)) return false;
  const Width w = width(r);
  const AddrMode& m = memOp.addrMode();
  if (m.width() != Width::NO_WIDTH && adjustWidth(m.width()) != w) return false;
  formatMR(ext * 8 + (memoryFirst ? 0 : 2) + (w == Width::BYTE ? 0 : 1), r, m, w);
  return true;
}

// Moves of a plain number into a 32- or 64-bit register or a 32- or 64-bit
// memory operand on x86-64, written without the tables in the forms the
// tables choose: a 64-bit register takes C7 /0 with a sign-extended 32-bit
// immediate when the value fits one, else B8+r with all 64 bits; a 32-bit
// register takes B8+r; memory takes C7 /0. Values that fit no signed 32-bit
// immediate (but for a 64-bit register), 64-bit numbers (but for a 64-bit
// register), numbers with fixups and every other operand go to the tables.
bool ByteEmitter::tryMoveImmediate(const Instruction& i, std::span<const Operand> args) {
  if (&i != &GeneralPurposeInstruction::MOV || args.size() != 2 || !isAmd64()) return false;
  const Operand& a = args[0];
  const Operand& b = args[1];
  if (!b.isNumber()) return false;
  const Number& value = b.number();
  const bool plainInt = value.kind() == Number::Kind::INT;
  if (!plainInt && value.kind() != Number::Kind::LONG) return false;
  const bool fitsDword = Immediate::fitsTo(value.longValue(), Width::DWORD);
  if (a.isRegister()) {
    const Register r = a.reg();
    if (r.family() == Register::Family::GPR) {
      if (fitsDword) {
        formatME_I(0xC7, 0, r.toAddrMode(), Width::QWORD, value, false);
      } else {
        formatSR_I64(0xB8, r, Width::QWORD, value);
      }
      return true;
    }
    if (r.family() != Register::Family::REG32 || !plainInt || !fitsDword) return false;
    formatSR_I64(0xB8, r, Width::DWORD, value);
    return true;
  }
  if (!plainInt || !a.isAddrMode() || a.addrMode().isRegister() || !fitsDword) return false;
  const AddrMode& m = a.addrMode();
  if (m.width() == Width::NO_WIDTH) return false;
  const Width w = adjustWidth(m.width());
  if (w != Width::DWORD && w != Width::QWORD) return false;
  formatME_I(0xC7, 0, m, w, value, false);
  return true;
}

// Scalar loads and stores of doubles and floats on x86-64 (movsd and movss
// between an XMM register and memory of the scalar's width or of no stated
// width), written without the tables as the tables write them: the mandatory
// prefix, then REX if needed, 0F 10 (load) or 0F 11 (store) and the operand.
// Register-to-register moves and every other operand go to the tables.
bool ByteEmitter::tryScalarMove(const Instruction& i, std::span<const Operand> args) {
  const bool isDouble = &i == &SSEInstruction::MOVSD;
  if ((!isDouble && &i != &SSEInstruction::MOVSS) || args.size() != 2 || !isAmd64()) return false;
  const bool load = args[0].isRegister();
  const Operand& regOp = load ? args[0] : args[1];
  const Operand& memOp = load ? args[1] : args[0];
  if (!regOp.isRegister() || !regOp.reg().isXMM()) return false;
  if (!memOp.isAddrMode() || memOp.addrMode().isRegister()) return false;
  const AddrMode& m = memOp.addrMode();
  const Width scalar = isDouble ? Width::QWORD : Width::DWORD;
  if (m.width() != Width::NO_WIDTH && adjustWidth(m.width()) != scalar) return false;
  formatB(isDouble ? 0xF2 : 0xF3);
  formatMR(load ? 0x0F10 : 0x0F11, regOp.reg(), m, Width::ZERO);
  return true;
}

// --- direct encodings -----------------------------------------------------

bool ByteEmitter::usualAddressSize(const AddrMode& m) const {
  Width w = m.width();
  return w == Width::NO_WIDTH || w == Width::ADDRESS_WIDE || w == addressWidth();
}

void ByteEmitter::call(Symbol* target) {
  formatJ_Fixup(0xE8, target);
}

void ByteEmitter::call(const AddrMode& target) {
  if (!usualAddressSize(target)) return Emitter::call(target);
  formatME(0xFF, 2, target, FIXED_WIDTH);
}

void ByteEmitter::call(Register target) {
  call(target.toAddrMode());
}

void ByteEmitter::jmp(Symbol* target) {
  formatJ_Fixup(0xEB, 0xE9, target);
}

void ByteEmitter::jcc(CC cc, Symbol* target) {
  formatJ_Fixup(0x70 + cc.code(), 0x0F80 + cc.code(), target);
}

void ByteEmitter::group1(int ext, int accOpcode, const AddrMode& m, int32_t imm) {
  Width w = width(m);
  // Only cmp comes here with another width (tryArithmetic checks first).
  if (w != Width::BYTE && !w.is248()) {
    return Emitter::cmp(m, imm);
  }
  Width immWidth = checkImmSize(imm, w);
  Encoding e;
  if (w != Width::BYTE && Immediate::fitsTo(imm, Width::BYTE)) {
    prefixes(e, nullptr, &m, w);
    e.add(0x83);
    modRM(e, ext, m, 1);
    write(e);
    seg().addByte(imm & 0xFF);
    return;
  }
  if (m.isRegister() && isAccumulator(*m.asRegister())) {
    prefixes(e, nullptr, nullptr, w);
    e.addOpcode(w == Width::BYTE ? accOpcode : accOpcode + 1);
  } else {
    prefixes(e, nullptr, &m, w);
    e.add(w == Width::BYTE ? 0x80 : 0x81);
    modRM(e, ext, m, immWidth.nbytes());
  }
  write(e);
  Immediate::emit(seg(), imm, immWidth);
}

void ByteEmitter::cmp(const AddrMode& a, int32_t imm) {
  group1(7, 0x3C, a, imm);
}
void ByteEmitter::cmp(Register r, int32_t imm) {
  cmp(r.toAddrMode(), imm);
}

void ByteEmitter::cmp(const AddrMode& a, Register r) {
  Width w = width(r, a);
  if (w == Width::BYTE) return formatMR(0x38, r, a, w);
  if (w == Width::WORD || w == Width::DWORD || w == Width::QWORD) return formatMR(0x39, r, a, w);
  Emitter::cmp(a, r);
}

void ByteEmitter::cmp(Register r, const AddrMode& a) {
  Width w = width(r, a);
  if (w == Width::BYTE) return formatMR(0x3A, r, a, w);
  if (w == Width::WORD || w == Width::DWORD || w == Width::QWORD) return formatMR(0x3B, r, a, w);
  Emitter::cmp(r, a);
}

void ByteEmitter::cmp(Register r1, Register r2) {
  cmp(r1.toAddrMode(), r2);
}

void ByteEmitter::lea(GPR r, const AddrMode& a) {
  // A register operand has no address: it goes to the table, which refuses it.
  if (!usualAddressSize(a) || a.isRegister()) return Emitter::lea(r, a);
  formatMR(0x8D, r, a, addressWidth());
}

void ByteEmitter::mov(const AddrMode& a, Register r) {
  Width w = width(r, a);
  if (w == Width::BYTE) return formatMR(0x88, r, a, w);
  if (w == Width::WORD || w == Width::DWORD || w == Width::QWORD) return formatMR(0x89, r, a, w);
  Emitter::mov(a, r);
}

void ByteEmitter::mov(Register r, const AddrMode& a) {
  Width w = width(r, a);
  if (w == Width::BYTE) return formatMR(0x8A, r, a, w);
  if (w == Width::WORD || w == Width::DWORD || w == Width::QWORD) return formatMR(0x8B, r, a, w);
  Emitter::mov(r, a);
}

void ByteEmitter::mov(Register r1, Register r2) {
  mov(r1.toAddrMode(), r2);
}

void ByteEmitter::pop(const AddrMode& a) {
  if (!usualAddressSize(a)) return Emitter::pop(a);
  formatME(0x8F, 0, a, FIXED_WIDTH);
}

void ByteEmitter::pop(GPR r) {
  formatSR(0x58, r, FIXED_WIDTH);
}

void ByteEmitter::push(int32_t imm) {
  if (Immediate::smallestSize(imm) == Width::BYTE) {
    seg().addByte(0x6A);
    seg().addByte(imm & 0xFF);
  } else {
    seg().addByte(0x68);
    seg().addDWord(imm);
  }
}

void ByteEmitter::push(const Number& imm) {
  if (Immediate::smallestSize(imm) == Width::BYTE) {
    formatB_I(0x6A, imm, Width::BYTE);
  } else {
    formatB_I(0x68, imm, Width::DWORD);
  }
}

void ByteEmitter::push(const AddrMode& a) {
  if (!usualAddressSize(a)) return Emitter::push(a);
  formatME(0xFF, 6, a, FIXED_WIDTH);
}

void ByteEmitter::push(GPR r) {
  formatSR(0x50, r, FIXED_WIDTH);
}

void ByteEmitter::ret(int32_t popBytes) {
  if (popBytes == 0) return seg().addByte(0xC3);
  seg().addByte(0xC2);
  Immediate::emit(seg(), popBytes, Width::WORD);
}

// --- encoding primitives --------------------------------------------------

void ByteEmitter::prefixes(Encoding& e, const Register* r, const AddrMode* m, Width w) const {
  // REX bits first; an 8-bit register among SPL to DIL needs a REX even
  // without them, and AH to BH cannot have one.
  int rex = w == Width::QWORD ? 8 : 0;
  bool high = false;
  auto byteRegister = [&](Register x) {
    if (x.family() != Register::Family::REG8) return;
    if (x.isHigh()) {
      high = true;
    } else if (x.code() >= 4) {
      rex |= REX_BASE;
    }
  };
  if (r != nullptr) {
    if (r->code() >= 8) rex |= m != nullptr ? 4 : 1;
    byteRegister(*r);
  }
  if (m != nullptr) {
    if (m->isRegister()) {
      Register mReg = *m->asRegister();
      if (mReg.code() >= 8) rex |= 1;
      byteRegister(mReg);
    } else {
      if (m->indexCode() >= 8) rex |= 2;
      if (m->baseCode() >= 8) rex |= 1;
    }
  }
  if (rex != 0) rex |= REX_BASE;
  if (high && rex != 0) AsmError::error("Cannot use high register in rex instruction");
  if (rex != 0 && !isAmd64()) AsmError::error("Instruction is not supported in 32-bit mode");
  if (m != nullptr && m->hasPrefix()) {
    QKRN_DEBUG_ASSERT(m->prefix()->isSegmentOverride());
    e.add(m->prefix()->code());
  }
  if (w == Width::WORD) e.add(0x66);
  if (rex != 0) e.add(rex);
}

void ByteEmitter::Encoding::addOpcode(int32_t op) {
  QKRN_DEBUG_ASSERT(op >= 0);
  if (op > 0xFF) {
    const int32_t escape = op >> 8;
    QKRN_DEBUG_ASSERT(escape == 0x0F || escape == 0x0F38 || escape == 0x0F3A);
    if (escape > 0xFF) add(escape >> 8);
    add(escape & 0xFF);
  }
  add(op & 0xFF);
}

void ByteEmitter::modRM(Encoding& e, int g, const AddrMode& m, int immBytes) const {
  if (m.isRegister()) {
    e.add(modRMByte(3, g, m.asRegister()->code() & 7));
    return;
  }
  Symbol* symbol = m.symbol();
  int base = m.baseCode();
  int index = m.indexCode();
  bool hasBase = base >= 0;
  if (isAmd64() && symbol != nullptr && (hasBase || index >= 0)) {
    AsmError::error("Cannot use base/scaled registers in RIP-relative addressing");
  }
  int32_t disp = m.disp();
  int mod;
  int dispSize;
  if (hasBase && symbol != nullptr) {
    mod = 2, dispSize = 4;
  } else if (hasBase && disp == 0 && (base & 7) != 5) {
    mod = 0, dispSize = 0;
  } else if (hasBase && disp >= -128 && disp <= 127) {
    mod = 1, dispSize = 1;
  } else if (hasBase) {
    mod = 2, dispSize = 4;
  } else {
    mod = 0, dispSize = 4;
  }
  int rm = hasBase ? base & 7 : 5;
  if (index >= 0) {
    if (index == 4) AsmError::error("Invalid effective address");
    Width scale = adjustWidth(*m.scale());
    int ss = scale == Width::BYTE ? 0 : scale == Width::WORD ? 1 : scale == Width::DWORD ? 2 : 3;
    QKRN_DEBUG_ASSERT(scale == Width::BYTE || scale == Width::WORD || scale == Width::DWORD ||
                      scale == Width::QWORD);
    e.add(modRMByte(mod, g, 4));
    e.add(modRMByte(ss, index & 7, rm));
  } else if (rm == 4 || (!hasBase && isAmd64() && symbol == nullptr)) {
    e.add(modRMByte(mod, g, 4));
    e.add(modRMByte(0, 4, rm));
  } else {
    e.add(modRMByte(mod, g, rm));
  }
  if (symbol == nullptr) {
    if (dispSize == 1) {
      e.add(static_cast<uint8_t>(disp));
    } else if (dispSize == 4) {
      e.addDWord(disp);
    }
    return;
  }
  // A symbol's displacement field is where its fixup starts: it is written
  // with the fixup, after the bytes before it.
  e.symbol = symbol;
  if (isAmd64()) {
    e.symbolKind = FixupKind::OFFS32;
    e.symbolDisp = disp - 4 - immBytes;
  } else {
    e.symbolKind = FixupKind::ADDR32;
    e.symbolDisp = disp;
  }
}

bool ByteEmitter::plainModRM(int32_t op, int reg, const AddrMode& m, Width w) {
  if (op > 0xFF || !isAmd64() || (w != FIXED_WIDTH && w != Width::DWORD && w != Width::QWORD)) {
    return false;
  }
  int rmCode;
  int mod;
  int32_t disp = 0;
  if (m.isRegister()) {
    const Register mReg = *m.asRegister();
    if (mReg.family() != Register::Family::GPR && mReg.family() != Register::Family::REG32) {
      return false;
    }
    rmCode = mReg.code();
    mod = 3;
  } else {
    if (m.baseCode() < 0 || m.indexCode() >= 0 || m.symbol() != nullptr || m.hasPrefix()) {
      return false;
    }
    rmCode = m.baseCode();
    disp = m.disp();
    if (disp == 0 && (rmCode & 7) != 5) {
      mod = 0;
    } else if (disp >= -128 && disp <= 127) {
      mod = 1;
    } else {
      mod = 2;
    }
  }
  // At most REX, opcode, ModRM, SIB and a 32-bit displacement, gathered in
  // a buffer of the segment's few-bytes size (only the first n count) and
  // written in one move; no symbol, so no fixup.
  uint8_t b[Segment::kFewBytes] = {};
  int32_t n = 0;
  const int rex = (w == Width::QWORD ? 8 : 0) | (reg >= 8 ? 4 : 0) | (rmCode >= 8 ? 1 : 0);
  if (rex != 0) b[n++] = static_cast<uint8_t>(REX_BASE | rex);
  b[n++] = static_cast<uint8_t>(op);
  b[n++] = static_cast<uint8_t>(modRMByte(mod, reg & 7, rmCode & 7));
  // [RSP]-based and [R12]-based operands need a SIB byte without index.
  if (mod != 3 && (rmCode & 7) == 4) b[n++] = static_cast<uint8_t>(modRMByte(0, 4, 4));
  if (mod == 1) {
    b[n++] = static_cast<uint8_t>(disp);
  } else if (mod == 2) {
    const auto u = static_cast<uint32_t>(disp);
    b[n++] = static_cast<uint8_t>(u);
    b[n++] = static_cast<uint8_t>(u >> 8);
    b[n++] = static_cast<uint8_t>(u >> 16);
    b[n++] = static_cast<uint8_t>(u >> 24);
  }
  seg().addFew(b, n);
  return true;
}

void ByteEmitter::write(const Encoding& e) {
  Segment& s = seg();
  s.addFew(e.bytes, e.n);
  if (e.symbol != nullptr) {
    s.addFixup(e.symbolKind, e.symbol);
    s.addDWord(e.symbolDisp);
  }
}

void ByteEmitter::formatB(int32_t b) {
  seg().addByte(b);
}

void ByteEmitter::formatB(int32_t b1, int32_t b2) {
  seg().addByte(b1);
  seg().addByte(b2);
}

void ByteEmitter::formatB(std::span<const uint8_t> bytes) {
  seg().addBytes(bytes);
}

void ByteEmitter::formatB_I(int32_t op, const Number& imm, Width w) {
  QKRN_DEBUG_ASSERT(w != Width::QWORD);
  Width iw = checkImmSize(imm, w);
  seg().addByte(op);
  Immediate::emit(seg(), imm, iw);
}

void ByteEmitter::formatS(int32_t op, Width w) {
  Encoding e;
  prefixes(e, nullptr, nullptr, w);
  e.addOpcode(op);
  write(e);
}

void ByteEmitter::formatS_I(int32_t op, const Number& imm, Width w) {
  Width iw = checkImmSize(imm, w);
  formatS(op, w);
  Immediate::emit(seg(), imm, iw);
}

void ByteEmitter::formatSR(int32_t op, Register r, Width w) {
  // A push or pop of a 64-bit register: at most a REX.B and the opcode.
  if (w == FIXED_WIDTH && op <= 0xF8 && isAmd64() && r.family() == Register::Family::GPR) {
    Encoding e;
    if (r.code() >= 8) e.add(REX_BASE | 1);
    e.add(op + (r.code() & 7));
    write(e);
    return;
  }
  Encoding e;
  prefixes(e, &r, nullptr, w);
  e.addOpcode(op + (r.code() & 7));
  write(e);
}

void ByteEmitter::formatSR_I64(int32_t op, Register r, Width w, const Number& imm) {
  Width iw = w == Width::QWORD ? Width::QWORD : checkImmSize(imm, w);
  formatSR(op, r, w);
  Immediate::emit(seg(), imm, iw);
}

void ByteEmitter::formatME(int32_t op, int ext, const AddrMode& m, Width w) {
  QKRN_DEBUG_ASSERT(op >= 0 && ext >= 0 && ext <= 7);
  if (plainModRM(op, ext, m, w)) return;
  Encoding e;
  prefixes(e, nullptr, &m, w);
  e.addOpcode(op);
  modRM(e, ext, m, 0);
  write(e);
}

void ByteEmitter::formatME_I(int32_t op, int ext, const AddrMode& m, Width w, const Number& imm,
                             bool byteImm) {
  Width iw = checkImmSize(imm, byteImm ? Width::BYTE : w);
  Encoding e;
  prefixes(e, nullptr, &m, w);
  e.addOpcode(op);
  modRM(e, ext, m, iw.nbytes());
  write(e);
  Immediate::emit(seg(), imm, iw);
}

void ByteEmitter::formatMR(int32_t op, Register r, const AddrMode& m, Width w) {
  QKRN_DEBUG_ASSERT(op >= 0);
  if ((r.family() == Register::Family::GPR || r.family() == Register::Family::REG32) &&
      plainModRM(op, r.code(), m, w)) {
    return;
  }
  Encoding e;
  prefixes(e, &r, &m, w);
  e.addOpcode(op);
  modRM(e, r.code() & 7, m, 0);
  write(e);
}

void ByteEmitter::formatMR_I(int32_t op, Register r, const AddrMode& m, Width w, const Number& imm,
                             bool byteImm) {
  Width iw = checkImmSize(imm, byteImm ? Width::BYTE : w);
  Encoding e;
  prefixes(e, &r, &m, w);
  e.addOpcode(op);
  modRM(e, r.code() & 7, m, iw.nbytes());
  write(e);
  Immediate::emit(seg(), imm, iw);
}

void ByteEmitter::formatJ_Fixup(int32_t op, Symbol* target) {
  Segment& s = seg();
  s.addOpcode(op);
  s.addFixup(FixupKind::CODE_OFFS32, target);
  s.addDWord(-4);
}

void ByteEmitter::formatJ_Fixup(int32_t shortOp, int32_t longOp, Symbol* target) {
  Segment& s = seg();
  SegmentLabel* label = SegmentLabel::from(target);
  // Short only for a label of the segment being written: relaxation can
  // measure nothing else.
  if (supports(md::Feature::SHORTJUMPS) && label != nullptr && label->segment() == &s) {
    SegmentLabel* opcodeLabel = s.newBoundLabel();
    s.addOpcode(shortOp);
    Fixup* f = s.addFixup(FixupKind::CODE_OFFS8, target);
    s.addByte(0xFF);
    s.addShortJump(opcodeLabel, f, longOp);
    return;
  }
  formatJ_Fixup(longOp, target);
}

}  // namespace qkrn::assembler::bytes

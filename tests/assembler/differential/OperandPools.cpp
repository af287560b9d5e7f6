/*
 * Builds, for one target, the lists of operands from which test cases are made. The constructor
 * fills each list once: registers first, then memory shapes combined from bases, indexes, scales
 * and displacements, then the union of both, and last immediates, conditions and symbols. After
 * that the object is read-only: one query hands out a full list for an operand kind, the other
 * builds a short list matched to the width of a given operand. Both select by the ordinal of the
 * kind, so their case numbers must agree with its declaration order.
 */
#include "tests/assembler/differential/OperandPools.h"

#include <climits>

namespace qkrn::assembler::testing {

using md::instructions::ArgumentKind;
using M = AddrMode;

namespace {

// Codes 8 and up need a REX prefix, which 32-bit mode lacks. So do the low byte registers with
// codes 4 to 7 (SPL, BPL, SIL, DIL), because without REX those codes mean AH, CH, DH and BH.
bool encodableIn32(Register r) {
  if (r.code() >= 8) return false;
  return !(r.family() == Register::Family::REG8 && !r.isHigh() && r.code() >= 4);
}

// NO_WIDTH must stay at index 0 and seven real widths must follow: the constructor picks with 1 +
// i % 7 to skip the unsized entry.
const Width kWidths[] = {Width::NO_WIDTH, Width::BYTE,  Width::WORD,  Width::DWORD,
                         Width::QWORD,    Width::OWORD, Width::TWORD, Width::ADDRESS_WIDE};

}  // namespace

OperandPools::OperandPools(bool amd64, Symbol* symbol) : amd64_(amd64), symbol_(symbol) {
  for (int id = 0; id < Register::ID_COUNT; ++id) {
    Register r = Register::fromId(id);
    if (!amd64 && !encodableIn32(r)) continue;
    registers_.push_back(r);
    if (r.isXMM()) xmms_.push_back(r);
  }
  std::vector<GPR> bases;
  for (GPR g : GPR::values()) {
    if (amd64 || g.code() < 8) bases.push_back(g);
  }
  std::vector<M> shapes;
  for (GPR b : bases) {
    // 0x12 and -0x80 fit a signed byte, 0x12345 needs four bytes, and 0 may be left out except on
    // bases such as RBP and R13.
    for (int32_t d : {0, 0x12, -0x80, 0x12345}) shapes.push_back(M::M(b, d));
  }
  // RSP is absent because x86 cannot encode it as an index; R12 can be one, since REX.X tells it
  // apart.
  std::vector<GPR> indexes =
      amd64 ? std::vector<GPR>{GPR::RAX, GPR::R12, GPR::R13, GPR::RBP, GPR::R15, GPR::RDI}
            : std::vector<GPR>{GPR::RAX, GPR::RBP, GPR::RSI, GPR::RDI};
  const Width scales[] = {Width::BYTE, Width::WORD, Width::DWORD, Width::QWORD,
                          Width::ADDRESS_WIDE};
  int turn = 0;
  for (Width s : scales) {
    for (GPR i : indexes) {
      // A step of 5 shares no factor with 16 or 8, so the bases come round evenly: with 16 bases,
      // turns 0, 1, 2 and 3 take entries 3, 8, 13 and 2.
      GPR b = bases[static_cast<size_t>(turn * 5 + 3) % bases.size()];
      int32_t d = (turn % 3 == 0) ? 0 : (turn % 3 == 1) ? 0x12 : -0x12345;
      shapes.push_back(M::M(b, M::scaled(s, i), d));
      ++turn;
    }
    shapes.push_back(M::M(M::scaled(s, amd64 ? GPR::R12 : GPR::RCX), 0x40));
    shapes.push_back(M::M(M::scaled(s, GPR::RDX)));
  }
  for (int32_t d : {0x1000, -0x80, 0x7ffffff0}) shapes.push_back(M::absolute(d));
  shapes.push_back(M::FS(0x28));
  shapes.push_back(M::GS(0x30));
  shapes.push_back(M::M(symbol));
  shapes.push_back(M::M(symbol, 0x10));
  shapes.push_back(M::M(symbol, -8));
  // Only the 32-bit target can add an index to a symbol; RIP-relative addressing on x86-64 has no
  // room for one.
  if (!amd64) shapes.push_back(M::M(Width::NO_WIDTH, symbol, M::scaled(Width::DWORD, GPR::RCX)));
  // Each shape unsized and with one width in turn; a few shapes with every width.
  for (size_t i = 0; i < shapes.size(); ++i) {
    memories_.push_back(shapes[i]);
    memories_.push_back(shapes[i].as(kWidths[1 + i % 7]));
  }
  // With 16 bases these are a base with 0x12, a scaled R12 without base, the FS and GS shapes, the
  // plain symbol and symbol - 8. The 32-bit list is shorter, so the same positions land on other
  // shapes.
  for (size_t i : {size_t{1}, size_t{70}, shapes.size() - 5, shapes.size() - 4, shapes.size() - 3,
                   shapes.size() - 1}) {
    for (Width w : kWidths) memories_.push_back(shapes[i % shapes.size()].as(w));
  }
  addrModes_ = memories_;
  addrModes_.insert(addrModes_.end(), registers_.begin(), registers_.end());
  for (int32_t v : {0, 1, 2, 3, -1, -128, -129, 127, 128, 255, -32768, -32769, 32767, 32768, 65535,
                    INT_MIN, INT_MAX}) {
    immediates_.push_back(Number(v));
  }
  for (int64_t v : {int64_t{1}, int64_t{0x123456789}, -int64_t{0x123456789}}) {
    immediates_.push_back(Number(v));
  }
  immediates_.push_back(Immediate::addr32(symbol));
  immediates_.push_back(Immediate::addr64(symbol));
  immediates_.push_back(Immediate::tdindex32(symbol));
  immediates_.push_back(Immediate::stringRef32(symbol));
  for (CC cc : CC::values()) conditions_.push_back(cc);
  for (FPUCC cc : FPUCC::values()) fpuConditions_.push_back(cc);
  for (FPURegister r : FPURegister::values()) fpuRegisters_.push_back(r);
  symbols_.push_back(symbol);
}

const std::vector<Operand>& OperandPools::pool(ArgumentKind kind) const {
  switch (kind.ordinal()) {
    case 0:
      return registers_;
    case 1:
      return memories_;
    case 2:
      return addrModes_;
    case 3:
      return immediates_;
    case 4:
      return conditions_;
    case 5:
      return symbols_;
    case 6:
      return fpuRegisters_;
    case 7:
      return fpuConditions_;
    default:
      return xmms_;
  }
}

std::vector<Operand> OperandPools::partners(ArgumentKind kind, const Operand& other) const {
  Width w = Width::NO_WIDTH;
  if (other.isRegister()) w = other.reg().width();
  if (other.isAddrMode()) w = other.addrMode().width();
  std::vector<Operand> regs;
  // Registers of the same width go first, because a caller that stops at the first accepted
  // combination should meet the natural pairing early.
  if (w == Width::BYTE || w == Width::WORD || w == Width::DWORD || w == Width::ADDRESS_WIDE) {
    regs.push_back(Register::Helpers::getByWidth(w, GPR::RDX));
    if (amd64_) regs.push_back(Register::Helpers::getByWidth(w, GPR::R10));
  }
  if (w == Width::QWORD) regs.push_back(GPR::RDX);
  if (w == Width::OWORD) regs.push_back(XMM::XMM2);
  // Fallbacks for instructions whose operands differ in width or are fixed, such as a shift count,
  // which must be CL.
  for (Register r : {Register(GPR::RDX), Register(Register32::EDX), Register(Register16::DX),
                     Register(Register8::DL), Register(Register8::CL), Register(Register16::AX),
                     Register(XMM::XMM2)}) {
    regs.push_back(r);
  }
  std::vector<Operand> mems;
  for (Width mw : {w, Width::NO_WIDTH, Width::DWORD, Width::QWORD, Width::WORD, Width::BYTE}) {
    mems.push_back(M::M(mw, GPR::RBX, 8));
  }
  switch (kind.ordinal()) {
    case 0:
      return regs;
    case 1:
      return mems;
    case 2: {
      std::vector<Operand> both = regs;
      both.insert(both.end(), mems.begin(), mems.end());
      return both;
    }
    case 3:
      return {Number(1), Number(5), Number(0)};
    case 4:
      return {CC::NE};
    case 5:
      return symbols_;
    case 6:
      return {FPURegister::ST0, FPURegister::ST3};
    case 7:
      return fpuConditions_;
    default:
      return amd64_ ? std::vector<Operand>{XMM::XMM2, XMM::XMM9} : std::vector<Operand>{XMM::XMM2};
  }
}

}  // namespace qkrn::assembler::testing

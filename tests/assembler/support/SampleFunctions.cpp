/*
 * Emits complete small functions as sequences of Assembler calls, taking arguments and returning
 * results in the registers of the System V convention. Forward jumps use labels created first and
 * bound later. The polynomial comes in two parts that must receive the same three labels: one
 * emits the code that reads the constants, the other emits the data and binds the labels.
 */
#include "tests/assembler/support/SampleFunctions.h"

#include <bit>

namespace qkrn::assembler::testing {

using namespace md;  // NOLINT
using M = AddrMode;

void writeArraySum(Assembler& a) {
  Label* loop = a.newLabel("loop");
  Label* done = a.newLabel("done");
  a.xor_(Register(GPR::RAX), Register(GPR::RAX));
  a.xor_(Register(GPR::RCX), Register(GPR::RCX));
  a.test(Register(GPR::RSI), Register(GPR::RSI));
  // LE is a signed test, so a zero or negative count skips the loop and returns the 0 already in
  // RAX.
  a.jcc(CC::LE, done);
  a.bind(loop);
  a.add(Register(GPR::RAX), M::M(GPR::RDI, M::scaled(Width::QWORD, GPR::RCX)));
  a.add(Register(GPR::RCX), 1);
  a.cmp(Register(GPR::RCX), Register(GPR::RSI));
  a.jcc(CC::L, loop);
  a.bind(done);
  a.ret(0);
}

void writeFmod(Assembler& a) {
  Label* again = a.newLabel("again");
  a.sub(Register(GPR::RSP), 24);
  // fprem divides ST0 by ST1, so y is loaded first and x on top of it. The values pass through the
  // stack because x87 can't read XMM registers.
  a.movsd(M::M(Width::QWORD, GPR::RSP, 8), XMM::XMM1);
  a.fld(M::M(Width::QWORD, GPR::RSP, 8));
  a.movsd(M::M(Width::QWORD, GPR::RSP), XMM::XMM0);
  a.fld(M::M(Width::QWORD, GPR::RSP));
  a.bind(again);
  a.fprem();
  a.fnstsw(Register16::AX);
  // Bit 0x400 of the status word is C2, which fprem leaves set while the reduction is incomplete.
  a.test(Register(Register16::AX), 0x400);
  a.jcc(CC::NE, again);
  // Stores the remainder over y and pops, which leaves the remainder alone on the x87 stack.
  a.fstp(FPURegister::ST1);
  a.fstp(M::M(Width::QWORD, GPR::RSP));
  a.movsd(XMM::XMM0, M::M(Width::QWORD, GPR::RSP));
  a.add(Register(GPR::RSP), 24);
  a.ret(0);
}

void writeTruncate(Assembler& a) {
  a.cvttsd2si(GPR::RAX, XMM::XMM0);
  a.ret(0);
}

void writePolynomial(Assembler& a, Label* c0, Label* c1, Label* c2) {
  // Horner's scheme: XMM1 goes from c2 to c2*x + c1, then to (c2*x + c1)*x + c0, while XMM0 keeps
  // x until the end.
  a.movsd(XMM::XMM1, M::M(Width::QWORD, c2));
  a.mulsd(XMM::XMM1, XMM::XMM0);
  a.addsd(XMM::XMM1, M::M(c1));
  a.mulsd(XMM::XMM1, XMM::XMM0);
  a.addsd(XMM::XMM1, M::M(Width::QWORD, c0));
  a.movaps(XMM::XMM0, XMM::XMM1);
  a.ret(0);
}

void writePolynomialConstants(Assembler& a, Label* c0, Label* c1, Label* c2) {
  a.align(Width::QWORD);
  a.bind(c0);
  a.dq(std::bit_cast<int64_t>(kC0));
  a.bind(c1);
  a.dq(std::bit_cast<int64_t>(kC1));
  a.bind(c2);
  a.dq(std::bit_cast<int64_t>(kC2));
}

}  // namespace qkrn::assembler::testing

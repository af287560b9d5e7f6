// The x86-64 frame: prologues and epilogues assembled by our assembler equal
// GNU as on the same instructions, every page of a frame is probed, and the
// kernel's prologue interpreter decodes and undoes every prologue shape.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/Symbol.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "assembler/text/TextEmitter.h"
#include "compiler/be_386/components/ByteTemplates.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "runtime/excepts/PrologueInterpreter.h"
#include "runtime/excepts/X86Instruction.h"
#include "runtime/os/ThreadContext.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/compiler/be_386/IdleEnvironment.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386 {
namespace {

using qjit::testing::failureOf;
using qkrn::assembler::bytes::ByteEmitter;
using qkrn::assembler::md::Feature;
using K = TypeKind;
using CC = CallingConvention;

class FrameMethod final : public CodeGenMethod {
 public:
  CC convention = CC::MANAGED;
  std::vector<K> params;
  K result = K::VOID;
  bool isStatic_ = true, constructor = false, variadic = false;
  bool dialect = true, native = false;
  int32_t locals = 0, stack = 0, allocSize = 0, allocAlign = 8;
  qkrn::assembler::Symbol* symbol = nullptr;

  CC callingConvention() const override { return convention; }
  K parameterKind(int32_t i) const override { return params.at(static_cast<size_t>(i)); }
  int32_t parameterCount() const override { return static_cast<int32_t>(params.size()); }
  K resultKind() const override { return result; }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return isStatic_; }
  bool isConstructor() const override { return constructor; }
  bool isVariadic() const override { return variadic; }
  int32_t localCount() const override { return locals; }
  int32_t maxStack() const override { return stack; }
  int32_t stackAllocationSize() const override { return allocSize; }
  int32_t stackAllocationAlignment() const override { return allocAlign; }
  qkrn::assembler::Symbol* codeSegmentSymbol() const override { return symbol; }
  bool takesDialect() const override { return dialect; }
  bool isNative() const override { return native; }
};

constexpr int32_t kReserve = 5120;
constexpr VarArgNumbers kVarArgs{24, 0, 4, 8, 16};

// A frame writing through `code`.
std::unique_ptr<Amd64EpilogueEmitter> frameOver(CodeEmitter& code,
                                                u::TargetOS os = u::TargetOS::LINUX) {
  auto e = std::make_unique<Amd64EpilogueEmitter>(idleEnvironment(), u::Architecture::AMD64, os,
                                                  kReserve, kVarArgs);
  e->bind(BoundComponents{.codeEmitter = &code});
  return e;
}

// One emitter over one method: prologue and epilogue bytes.
struct Frame {
  explicit Frame(FrameMethod& m, u::TargetOS os = u::TargetOS::LINUX)
      : emitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64)),
        a(idleEnvironment(), &emitter),
        record(m) {
    emitter.setUp();
    e = frameOver(a, os);
    e->setMethodInfo(record);
  }
  // The bytes with every label fixup resolved.
  std::vector<uint8_t> bytes() const {
    emitter.getSegment()->resolveFixups(false);
    auto s = emitter.getSegment()->bytes();
    return {s.begin(), s.end()};
  }
  ByteEmitter emitter;
  Amd64CodeEmitter a;
  MethodCompilationRecord record;
  std::unique_ptr<Amd64EpilogueEmitter> e;
};

std::string hex(const std::vector<uint8_t>& b) {
  std::string s;
  char buf[4];
  for (uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02x ", x);
    s += buf;
  }
  return s;
}

qkrn::assembler::testing::Gas& gas() {
  static qkrn::assembler::testing::Gas g(true);
  return g;
}

std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const std::string& x : l) s += x + "\n";
  return s;
}

// The callee-saved registers of VEX in push order (RBP is the header's) and
// the XMM save block of eight registers.
const std::string kVexPushes =
    lines({"push rbx", "push rsi", "push rdi", "push r12", "push r13", "push r14", "push r15"});
std::string vexXmmSaves() {
  const char* regs[] = {"xmm6", "xmm7", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};
  std::string s = "sub rsp, 128\n";
  for (int i = 0; i < 8; ++i) {
    s += "movdqu xmmword ptr [rsp+" + std::to_string(16 * (7 - i)) + "], " + regs[i] + "\n";
  }
  return s;
}
std::string vexRestores() {
  const char* regs[] = {"xmm6", "xmm7", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};
  std::string s;
  for (int i = 7; i >= 0; --i) {
    s += std::string("movdqu ") + regs[i] + ", xmmword ptr [rsp+" + std::to_string(16 * (7 - i)) +
         "]\n";
  }
  s += "add rsp, 128\n";
  return s + lines({"pop r15", "pop r14", "pop r13", "pop r12", "pop rdi", "pop rsi", "pop rbx",
                    "pop rbp", "pop rbp"});
}
std::string probes(std::initializer_list<int> offsets) {
  std::string s;
  for (int o : offsets) s += "cmp rsp, qword ptr [rsp-" + std::to_string(o) + "]\n";
  return s;
}

TEST(FrameLayout, UnmanagedFrameWithoutBodyOrSavedRegisters) {
  // A C method saves the UNIX row's registers; an UNMANAGED one (VEX) saves
  // eight. Neither is managed: push 0, no probe.
  FrameMethod m;
  m.convention = CC::C;
  Frame f(m);
  f.e->prologue(false, false, false);
  f.e->epilogue(true);
  EXPECT_EQ(f.e->savedAreaOffset(), -40);
  std::string expected =
      lines({"push rbp", "push 0", "mov rbp, rsp", "push rbx", "push r12", "push r13", "push r14",
             "push r15", "lea rsp, [rbp-40]", "lea rsp, [rbp-40]", "pop r15", "pop r14", "pop r13",
             "pop r12", "pop rbx", "pop rbp", "pop rbp", "ret"});
  EXPECT_EQ(hex(f.bytes()), hex(gas().assemble(expected).bytes));
}

TEST(FrameLayout, VmcallFrameSavesAllButTheResultRegister) {
  // VMCALL returning INT saves every register but RAX and RSP; none of them
  // is RBP-free, so no offset is 0 and the epilogue uses lea.
  FrameMethod m;
  m.convention = CC::VMCALL;
  m.result = K::INT;
  Frame f(m);
  f.e->prologue(false, false, false);
  EXPECT_EQ(f.e->savedGprCount(), 14);
  EXPECT_EQ(f.e->savedXmms().size(), 16u);
  EXPECT_EQ(f.e->savedAreaOffset(), -8 * 13 - 16 * 16);
}

TEST(FrameLayout, ManagedPrologueAndEpilogueMatchGas) {
  // A managed static method (long, int, double) with five locals and a
  // stack depth of 3: code-segment word, VEX saves, probes, locals, stores.
  // The code segment's symbol is its first byte.
  FrameMethod m;
  m.params = {K::LONG, K::INT, K::DOUBLE};
  m.locals = 5;
  m.stack = 3;
  Frame f(m);
  m.symbol = f.a.newBoundLabel("code", 0);
  f.e->prologue(true, false, false);
  int32_t total = 8 * 5 + 8 * 3 + 16 * 8 + 24 + kReserve;  // 5336
  EXPECT_EQ(f.e->probeTotal(), total);
  // The saved area ends at -56 - 128; the locals follow.
  EXPECT_EQ(f.e->savedAreaOffset(), -184);
  EXPECT_EQ(f.e->localOffset(0), -192);  // long in RCX
  EXPECT_EQ(f.e->localOffset(1), -200);  // its second word
  EXPECT_EQ(f.e->localOffset(2), -208);  // int in RDX
  EXPECT_EQ(f.e->localOffset(3), -216);  // double in XMM0
  EXPECT_EQ(f.e->localOffset(4), -224);
  EXPECT_EQ(f.e->stackBase(), -224);
  size_t prologueLength = f.bytes().size();
  f.e->epilogue(true);

  std::string prologue = "code:\npush rbp\nlea rbp, [rip+code]\npush rbp\nmov rbp, rsp\n" +
                         kVexPushes + probes({4096, 5336}) + vexXmmSaves() +
                         lines({"sub rsp, 40", "mov qword ptr [rbp-192], rcx", "mov edx, edx",
                                "mov qword ptr [rbp-208], rdx", "movsd qword ptr [rbp-216], xmm0"});
  std::string epilogue = "lea rsp, [rbp-224]\nlea rsp, [rbp-184]\n" + vexRestores() + "ret\n";
  auto expected = gas().assemble(prologue + epilogue);
  EXPECT_EQ(hex(f.bytes()), hex(expected.bytes));
  EXPECT_EQ(prologueLength, gas().assemble(prologue).bytes.size());
}

TEST(FrameLayout, OnlyMethodsThatMayWriteTheKeptXmmRegistersSaveThem) {
  // A managed method of a class without the dialect writes none of rsi,
  // rdi, r15, xmm6, xmm7, xmm10-xmm15 and calls only code that keeps them:
  // it pushes rbx and r12-r14 and has no XMM block. A class with the
  // dialect, a native wrapper (its C call takes rsi, rdi, xmm6 and xmm7) and
  // the other conventions keep their rows' saves.
  struct Case {
    const char* what;
    CC convention;
    bool dialect, native;
    size_t gprs, xmms;
  };
  const Case cases[] = {
      {"managed, no dialect", CC::MANAGED, false, false, 5, 0},
      {"managed, dialect", CC::MANAGED, true, false, 8, 8},
      {"native wrapper, no dialect", CC::MANAGED, false, true, 8, 8},
      {"GC-aware, no dialect", CC::GCAWARE, false, false, 8, 8},
      {"unmanaged, no dialect", CC::UNMANAGED, false, false, 8, 8},
      {"VMCALL, no dialect", CC::VMCALL, false, false, 14, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameMethod m;
    m.convention = c.convention;
    m.dialect = c.dialect;
    m.native = c.native;
    m.result = K::INT;
    Frame f(m);
    EXPECT_EQ(f.e->savedGprs().size(), c.gprs);
    EXPECT_EQ(f.e->savedXmms().size(), c.xmms);
    EXPECT_EQ(m.writesBaselineRegistersOnly(), c.xmms == 0);
  }

  // The frame of the first case: the managed frame of the test above with
  // four pushes and without the XMM block, so its locals move up by 152
  // bytes; the probe covers 128 bytes less.
  FrameMethod m;
  m.params = {K::LONG, K::INT, K::DOUBLE};
  m.locals = 5;
  m.stack = 3;
  m.dialect = false;
  Frame f(m);
  m.symbol = f.a.newBoundLabel("code", 0);
  f.e->prologue(true, false, false);
  EXPECT_EQ(f.e->probeTotal(), 8 * 5 + 8 * 3 + 24 + kReserve);
  EXPECT_EQ(f.e->savedAreaOffset(), -32);
  EXPECT_EQ(f.e->stackBase(), -72);
  f.e->epilogue(true);
  std::string code = "code:\npush rbp\nlea rbp, [rip+code]\npush rbp\nmov rbp, rsp\n" +
                     lines({"push rbx", "push r12", "push r13", "push r14"}) +
                     probes({4096, 5208}) +
                     lines({"sub rsp, 40", "mov qword ptr [rbp-40], rcx", "mov edx, edx",
                            "mov qword ptr [rbp-56], rdx", "movsd qword ptr [rbp-64], xmm0",
                            "lea rsp, [rbp-72]", "lea rsp, [rbp-32]", "pop r14", "pop r13",
                            "pop r12", "pop rbx", "pop rbp", "pop rbp", "ret"});
  EXPECT_EQ(hex(f.bytes()), hex(gas().assemble(code).bytes));
}

TEST(FrameLayout, IncomingArgumentsOfEveryPlace) {
  // Instance method (receiver, float, 4 ints): receiver RCX, float XMM0,
  // ints RDX, R8, R9, then the fifth int on the stack at RBP+24.
  FrameMethod m;
  m.convention = CC::UNMANAGED;
  m.isStatic_ = false;
  m.params = {K::CLASS, K::FLOAT, K::INT, K::SHORT, K::BOOLEAN, K::CHAR};
  m.locals = 6;
  Frame f(m);
  f.e->prologue(true, false, false);
  EXPECT_EQ(f.e->localOffset(5), 24);
  std::string expected =
      "push rbp\npush 0\nmov rbp, rsp\n" + kVexPushes + vexXmmSaves() +
      lines({"sub rsp, 40", "mov qword ptr [rbp-192], rcx", "movss dword ptr [rbp-200], xmm0",
             "mov dword ptr [rbp-196], 0", "mov edx, edx", "mov qword ptr [rbp-208], rdx",
             "mov r8d, r8d", "mov qword ptr [rbp-216], r8", "mov r9d, r9d",
             "mov qword ptr [rbp-224], r9", "mov dword ptr [rbp+28], 0"});
  EXPECT_EQ(hex(f.bytes()), hex(gas().assemble(expected).bytes));
}

TEST(FrameLayout, ProbeTotals) {
  // The probe reads one word per page from the top down and always the
  // frame's lowest word, also when the total is a whole number of pages.
  struct Row {
    int32_t locals;  // chosen so that the total is the wanted value
    int32_t total;
    std::vector<int32_t> offsets;
  };
  // total = 8 * locals + 128 (XMM saves) + 24 + 5120, plus the allocation.
  auto run = [](int32_t allocSize) {
    FrameMethod m;
    m.locals = 0;
    m.allocSize = allocSize;
    Frame f(m);
    f.e->stackProbe();
    std::vector<int32_t> offsets;
    auto b = f.bytes();
    for (size_t at = 0; at < b.size();) {
      uint64_t pc = reinterpret_cast<uint64_t>(b.data() + at);
      EXPECT_TRUE(qkrn::excepts::X86Instruction::isStackProbeCompare(pc));
      offsets.push_back(
          -static_cast<int32_t>(qkrn::excepts::X86Instruction::probeDisplacement(pc)));
      at += qkrn::excepts::X86Instruction::instructionEnd(pc) - pc;
    }
    return std::make_pair(f.e->probeTotal(), offsets);
  };
  const int32_t base = 128 + 24 + kReserve;  // 5272
  struct Case {
    int32_t total;
    std::vector<int32_t> offsets;
  };
  const Case cases[] = {
      {10000, {4096, 8192, 10000}}, {8192, {4096, 8192}},       {12288, {4096, 8192, 12288}},
      {5280, {4096, 5280}},         {8200, {4096, 8192, 8200}},
  };
  for (const Case& c : cases) {
    auto [total, offsets] = run(c.total - base);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(offsets, c.offsets) << c.total;
  }
  // A method that is not managed is not probed.
  FrameMethod m;
  m.convention = CC::GCAWARE;
  Frame f(m);
  f.e->stackProbe();
  EXPECT_TRUE(f.bytes().empty());
}

TEST(FrameLayout, StackAllocationAreaAndOperands) {
  // A 32-byte area aligned to 16 is aligned at run time: 48 bytes below the
  // locals, its first word holds the aligned address.
  FrameMethod m;
  m.convention = CC::GCAWARE;
  m.locals = 1;
  m.allocSize = 32;
  m.allocAlign = 16;
  Frame f(m);
  f.e->prologue(true, false, false);
  const FrameSlot& slot = *f.e->frameSlot();
  EXPECT_FALSE(slot.wordAligned());
  EXPECT_EQ(slot.endOffset(), 48);
  // Saved area -56 - 128 = -184, local -192, slot offset -192 - 8.
  EXPECT_EQ(slot.offset(), -200);
  EXPECT_EQ(f.e->stackBase(), -240);
  std::string expected =
      "push rbp\npush 0\nmov rbp, rsp\n" + kVexPushes + vexXmmSaves() +
      lines({"sub rsp, 56", "lea rax, [rbp-200]", "and rax, -16", "mov qword ptr [rbp-200], rax"});
  EXPECT_EQ(hex(f.bytes()), hex(gas().assemble(expected).bytes));

  EXPECT_EQ(failureOf([&] { f.e->receiverSlotOperand(); }), "assert");
  EXPECT_EQ(failureOf([&] { f.e->extraSlotOperand(); }), "assert");
  EXPECT_EQ(failureOf([&] { f.e->callListRecordOffset(); }), "assert");
  EXPECT_EQ(failureOf([&] { f.e->extraSlotValue(); }), "should not call this");
  EXPECT_EQ(EpilogueEmitter::alignUp(12, 8), 16);
  EXPECT_EQ(EpilogueEmitter::alignUp(16, 8), 16);
  EXPECT_EQ(EpilogueEmitter::alignUp(0, 16), 0);
}

TEST(FrameLayout, SynchronizedReceiverAndCallListRecord) {
  FrameMethod m;
  m.convention = CC::UNMANAGED;
  m.isStatic_ = false;
  m.params = {K::CLASS};
  m.locals = 1;
  Frame f(m);
  f.e->prologue(true, true, true);
  // The receiver lies one word below the saved registers.
  auto r = f.e->receiverSlotOperand();
  EXPECT_EQ(r, AddrMode::M(qkrn::assembler::Width::QWORD, GPR::RBP, -192));
  EXPECT_EQ(f.e->localOffset(0), -200);
  EXPECT_EQ(f.e->callListRecordOffset(), -224);
  EXPECT_EQ(f.e->stackBase(), -224);

  qkrn::assembler::Symbol code;
  FrameMethod managed;
  managed.locals = 0;
  Frame g(managed);
  // Without its code-segment symbol a managed frame cannot be built.
  EXPECT_EQ(failureOf([&] { g.e->prologue(true, false, true); }), "assert");
  managed.symbol = &code;
  Frame h(managed);
  EXPECT_EQ(failureOf([&] { h.e->prologue(true, false, true); }),
            "CallToManaged may be only in unmanaged code");
}

TEST(FrameLayout, ConstructorReturnsItsReceiver) {
  FrameMethod m;
  m.convention = CC::C;
  m.isStatic_ = false;
  m.constructor = true;
  m.params = {K::CLASS};
  m.locals = 1;
  Frame f(m);
  f.e->prologue(true, false, false);
  size_t before = f.bytes().size();
  f.e->epilogue(true);
  auto all = f.bytes();
  std::vector<uint8_t> tail(all.begin() + static_cast<long>(before), all.end());
  std::string expected =
      lines({"lea rsp, [rbp-48]", "mov rax, qword ptr [rbp-48]", "lea rsp, [rbp-40]", "pop r15",
             "pop r14", "pop r13", "pop r12", "pop rbx", "pop rbp", "pop rbp", "ret"});
  EXPECT_EQ(hex(tail), hex(gas().assemble(expected).bytes));
}

TEST(FrameLayout, WindowsHomeSlotsAndVariadicRegisters) {
  // Windows C: a LONG first parameter stays in its home slot at RBP+24, its
  // second local index gets a word below the saved registers.
  FrameMethod m;
  m.convention = CC::C;
  m.params = {K::LONG};
  m.locals = 2;
  Frame f(m, u::TargetOS::WINDOWS);
  f.e->prologue(true, false, false);
  EXPECT_EQ(f.e->localOffset(0), 24);
  EXPECT_EQ(f.e->localOffset(1), -56 - 160 - 8);

  // A variadic method with one fixed INT: RDX, R8, R9 go to their home slots
  // and the variadic arguments start at RBP+32.
  FrameMethod v;
  v.convention = CC::C;
  v.variadic = true;
  v.params = {K::INT, K::ARRAY};
  v.locals = 2;
  Frame g(v, u::TargetOS::WINDOWS);
  g.e->prologue(true, false, false);
  EXPECT_EQ(g.e->extraSlotOperand(), AddrMode::M(qkrn::assembler::Width::QWORD, GPR::RBP, 32));
  auto all = g.bytes();
  std::string tail =
      lines({"mov ecx, ecx", "mov qword ptr [rbp+24], rcx", "mov qword ptr [rbp+32], rdx",
             "mov qword ptr [rbp+40], r8", "mov qword ptr [rbp+48], r9"});
  auto t = gas().assemble(tail).bytes;
  ASSERT_GE(all.size(), t.size());
  EXPECT_EQ(hex(std::vector<uint8_t>(all.end() - static_cast<long>(t.size()), all.end())), hex(t));
}

TEST(FrameLayout, UnixVariadicSaveBlock) {
  // Fixed INT and DOUBLE: RSI..R9 to the register-save area, the movaps run
  // XMM7 down to XMM1 behind the computed jump, offsets 8 and 64.
  FrameMethod v;
  v.convention = CC::C;
  v.variadic = true;
  v.params = {K::INT, K::DOUBLE, K::ARRAY};
  v.locals = 3;
  Frame f(v);
  f.e->prologue(true, false, false);
  // Saved area -40; locals -48 (int), -56 and -64 (double); (-64 - 24) is
  // not a multiple of 16, so the block starts at -72 - 200.
  EXPECT_EQ(f.e->localOffset(0), -48);
  EXPECT_EQ(f.e->localOffset(1), -56);
  EXPECT_EQ(f.e->localOffset(2), -64);
  EXPECT_EQ(f.e->extraSlotOperand(), AddrMode::M(qkrn::assembler::Width::QWORD, GPR::RBP, -272));
  // B = -272, R = -248; the XMM part at R + 48 = -200 is 16-aligned
  // relative to the caller's stack pointer at RBP + 24.
  EXPECT_EQ((-200 - 24) % 16, 0);
  std::string tail =
      lines({"mov edi, edi", "mov qword ptr [rbp-48], rdi", "movsd qword ptr [rbp-56], xmm0",
             "mov qword ptr [rbp-240], rsi", "mov qword ptr [rbp-232], rdx",
             "mov qword ptr [rbp-224], rcx", "mov qword ptr [rbp-216], r8",
             "mov qword ptr [rbp-208], r9", "movzx eax, al", "lea rax, [rax*4-4]",
             "lea rdx, [rip+L]", "sub rdx, rax", "lea rax, [rbp-201]", "jmp rdx"});
  for (int j = 7; j >= 1; --j) {
    tail += "movaps xmmword ptr [rax+" + std::to_string(16 * j + 1) + "], xmm" + std::to_string(j) +
            "\n";
  }
  tail += lines({"L:", "lea rax, [rbp-248]", "mov qword ptr [rbp-256], rax", "lea rax, [rbp+24]",
                 "mov qword ptr [rbp-264], rax", "mov dword ptr [rbp-268], 64",
                 "mov dword ptr [rbp-272], 8"});
  auto t = gas().assemble(tail).bytes;
  auto all = f.bytes();
  ASSERT_GE(all.size(), t.size());
  EXPECT_EQ(hex(std::vector<uint8_t>(all.end() - static_cast<long>(t.size()), all.end())), hex(t));
}

// Runs the prologue on a simulated stack up to each instruction the fault
// handler may stop at (a push or a probe) and checks that the prologue
// interpreter restores the caller's stack pointer and registers.
void checkUnwindsEverywhere(FrameMethod& m, bool lockReceiver) {
  Frame f(m);
  f.e->prologue(true, lockReceiver, false);
  std::vector<uint8_t> code = f.bytes();
  code.push_back(0xC3);
  const uint64_t start = reinterpret_cast<uint64_t>(code.data());
  using X = qkrn::excepts::X86Instruction;

  std::vector<uint64_t> stack(64);
  const uint64_t top = reinterpret_cast<uint64_t>(stack.data() + stack.size());
  uint64_t regs[16];
  for (int i = 0; i < 16; ++i) regs[i] = 0x1000 + static_cast<uint64_t>(i);
  regs[4] = top;
  int stops = 0;
  for (uint64_t pc = start; pc < start + code.size() - 1;) {
    if (qkrn::excepts::PrologueInterpreter::isProbeInstruction(pc)) {
      // The simulated machine state at pc: the caller's registers, RSP after
      // the pushes so far (emulated below), RBP whatever the header made it.
      qkrn::thread::ThreadContext ctx{};
      uint64_t now[16];
      std::memcpy(now, regs, sizeof now);
      ctx.init(now, pc);
      qkrn::jobject::CodeSegment seg{};
      seg.start = start;
      qkrn::excepts::PrologueInterpreter::unwind(&ctx, &seg);
      EXPECT_EQ(ctx.reg(4), top) << "stop " << stops;
      for (int r = 0; r < 16; ++r) {
        if (r != 4) {
          EXPECT_EQ(ctx.reg(r), 0x1000u + static_cast<uint64_t>(r)) << "reg " << r;
        }
      }
      ++stops;
    }
    // Emulate the stack effect of the instruction so the next stop sees it.
    if (X::isPushRegister(pc)) {
      regs[4] -= 8;
      *reinterpret_cast<uint64_t*>(regs[4]) = regs[X::pushRegister(pc)];
    } else if (X::isPushImmediate(pc)) {
      regs[4] -= 8;
      *reinterpret_cast<uint64_t*>(regs[4]) = 0;
    } else if (X::isSubImmediate(pc) || X::isStackProbeCompare(pc) || X::isRegisterMove(pc) ||
               X::isLeaRipRelative(pc)) {
      // RBP changes by lea and mov rbp, rsp are undone from the pushed words.
      if (X::isLeaRipRelative(pc)) regs[5] = 0xC0DE;
      if (X::isRegisterMove(pc)) regs[5] = regs[4];
    } else {
      break;  // past the part the fault handler can stop in
    }
    if (X::isSubImmediate(pc)) break;
    pc = X::instructionEnd(pc);
  }
  // Header pushes, saved registers, receiver, probes.
  EXPECT_GE(stops, 4);
}

// One frame emitter over many methods copies its register save and restore
// runs from bytes assembled once per register list: in any order and on the
// second pass, each method's frame equals the frame a fresh emitter gives.
TEST(FrameLayout, FramesOfOneEmitterEqualFreshOnesInAnyOrder) {
  auto method = [](CC convention, std::vector<K> params, K result) {
    FrameMethod m;
    m.convention = convention;
    m.params = std::move(params);
    m.result = result;
    m.locals = static_cast<int32_t>(m.params.size()) + 2;
    m.stack = 4;
    return m;
  };
  std::vector<FrameMethod> methods = {
      method(CC::MANAGED, {K::LONG, K::INT, K::DOUBLE}, K::VOID), method(CC::C, {K::INT}, K::INT),
      method(CC::VMCALL, {}, K::INT), method(CC::UNMANAGED, {K::FLOAT}, K::DOUBLE),
      method(CC::VMCALL, {}, K::DOUBLE)};
  auto frame = [](CodeEmitter& a, Amd64EpilogueEmitter& e, FrameMethod& m,
                  MethodCompilationRecord& record) {
    m.symbol = a.newBoundLabel("code", 0);
    e.setMethodInfo(record);
    e.prologue(true, false, false);
    e.epilogue(true);
  };
  std::vector<std::string> expected;
  for (FrameMethod& m : methods) {
    Frame f(m);
    m.symbol = f.a.newBoundLabel("code", 0);
    f.e->prologue(true, false, false);
    f.e->epilogue(true);
    expected.push_back(hex(f.bytes()));
  }
  ByteEmitter emitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  Amd64CodeEmitter a(idleEnvironment(), &emitter);
  auto e = frameOver(a);
  const size_t order[] = {0, 1, 2, 3, 4, 4, 2, 0, 3, 1, 0};
  for (size_t k : order) {
    emitter.setUp();
    MethodCompilationRecord record(methods[k]);
    frame(a, *e, methods[k], record);
    emitter.getSegment()->resolveFixups(false);
    auto b = emitter.getSegment()->bytes();
    EXPECT_EQ(hex({b.begin(), b.end()}), expected[k]) << "method " << k;
    emitter.tearDown();
  }
  // A listing is written instruction by instruction every time.
  qkrn::assembler::text::TextEmitter text(
      fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  Amd64CodeEmitter t(idleEnvironment(), &text);
  auto listed = frameOver(t);
  std::vector<std::string> listings;
  for (int round = 0; round < 2; ++round) {
    text.setUp();
    MethodCompilationRecord record(methods[0]);
    frame(t, *listed, methods[0], record);
    std::string listing;
    for (const std::string& line : text.getText()) listing += line + "\n";
    listings.push_back(listing);
    text.tearDown();
  }
  EXPECT_EQ(listings[0], listings[1]);
  EXPECT_NE(listings[0].find("MOVDQU"), std::string::npos) << listings[0];
  EXPECT_NE(listings[0].find("POP     R15"), std::string::npos) << listings[0];
}

// A run kept as bytes may not refer to a label or symbol (its fixups would
// be lost in the copy).
TEST(ByteTemplates, ARunWithALabelOrSymbolIsRefused) {
  ByteEmitter emitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  emitter.setUp();
  Assembler a(&emitter);
  ByteTemplates templates;
  ByteTemplates::Key key;
  key.add(1);
  qkrn::assembler::Label* outside = a.newLabel("outside");
  EXPECT_EQ(failureOf([&] { templates.emit(a, key, [&](Assembler& x) { x.call(outside); }); }),
            "Byte template refers to a label or symbol");
  EXPECT_EQ(emitter.getSegment()->length(), 0);
  // A plain run is kept and copied: the second use gives the same bytes
  // without running the assembler.
  int runs = 0;
  auto pushes = [&](Assembler& x) {
    ++runs;
    x.push(GPR::RBX);
    x.push(GPR::R12);
  };
  ByteTemplates::Key other;
  other.add(2);
  templates.emit(a, other, pushes);
  templates.emit(a, other, pushes);
  EXPECT_EQ(runs, 1);
  auto b = emitter.getSegment()->bytes();
  EXPECT_EQ(hex({b.begin(), b.end()}),
            hex(gas().assemble("push rbx\npush r12\npush rbx\npush r12\n").bytes));
}

// Many runs are kept apart by their whole key (the index grows past its
// first slots and keeps finding each one); beyond the store's limit a new
// run is written through the assembler every time.
TEST(ByteTemplates, ManyKeysAreFoundAgainAndTheLimitHolds) {
  ByteEmitter emitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  emitter.setUp();
  Assembler a(&emitter);
  constexpr int kKept = 300;
  ByteTemplates templates(kKept);
  int runs = 0;
  auto use = [&](int k) {
    ByteTemplates::Key key;
    key.add(k % 7);
    key.add(k);
    templates.emit(a, key, [&](Assembler& x) {
      ++runs;
      x.add(GPR::RAX, k);
    });
  };
  std::string expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < kKept + 20; ++k) {
      use(k);
      expected += "add rax, " + std::to_string(k) + "\n";
    }
  }
  EXPECT_EQ(templates.size(), static_cast<size_t>(kKept));
  EXPECT_EQ(runs, kKept + 2 * 20);
  auto b = emitter.getSegment()->bytes();
  EXPECT_EQ(hex({b.begin(), b.end()}), hex(gas().assemble(expected).bytes));
}

// An emitter set up for machine code, its assembler and a template store
// with one key.
struct Rig {
  Rig(Feature::Set features, int32_t k) : emitter(features), a(&emitter) {
    emitter.setUp();
    key.add(k);
  }
  ByteEmitter emitter;
  Assembler a;
  ByteTemplates templates;
  ByteTemplates::Key key;
};

// A run with symbols is kept with its fixups, each by its symbol's place in
// the list: a later use copies the bytes and makes the same fixups against
// that use's symbols, as writing the run again would. Labels the run makes
// and binds itself are kept as positions: its relative references to them
// are copied resolved. A run that leaves a label of its own unbound, refers
// to one absolutely, or names a symbol outside its list, is kept as refused
// and written each time; with short jumps nothing is kept.
TEST(ByteTemplates, ARunWithSymbolsIsCopiedWithItsFixupsRetargeted) {
  using qkrn::assembler::Symbol;
  using qkrn::assembler::bytes::Segment;
  struct Fix {
    int kind;
    int32_t offset;
    const Symbol* target;
    bool operator==(const Fix&) const = default;
  };
  auto fixups = [](Segment& s) {
    std::vector<Fix> out;
    for (auto* f : s.getFixups())
      out.push_back({f->kind().ordinal(), f->sourceOffset(), f->target()});
    return out;
  };
  auto features = fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64);
  Symbol table1, entry1, table2, entry2, stray;
  // Each row: the run's instructions over (table, entry, label); whether it
  // is kept.
  struct Row {
    const char* what;
    bool kept;
    std::function<void(Assembler&, Symbol*, Symbol*, qkrn::assembler::Label*)> run;
  };
  const Row rows[] = {
      {"catch-entry shape", true,
       [](Assembler& x, Symbol* t, Symbol* e, qkrn::assembler::Label* l) {
         x.mov(GPR::RDX, GPR::RSP);
         x.lea(GPR::RDI, AddrMode::M(t));
         x.mov(GPR::RSI, GPR::RDX);
         x.call(e);
         x.jmp(l);
       }},
      {"no symbol at all", true,
       [](Assembler& x, Symbol*, Symbol*, qkrn::assembler::Label*) { x.push(GPR::RBX); }},
      {"a label of its own", true,
       [](Assembler& x, Symbol* t, Symbol*, qkrn::assembler::Label*) {
         x.lea(GPR::RDI, AddrMode::M(t));
         x.bind(x.newLabel("own"));
       }},
      {"jumps within the run", true,
       [](Assembler& x, Symbol*, Symbol* e, qkrn::assembler::Label* l) {
         qkrn::assembler::Label* skip = x.newLabel("skip");
         qkrn::assembler::Label* back = x.newBoundLabel("back");
         x.test(GPR::RAX, GPR::RAX);
         x.jcc(qkrn::assembler::md::CC::Z, skip);
         x.call(e);
         x.jcc(qkrn::assembler::md::CC::NZ, back);
         x.lea(GPR::RSI, AddrMode::M(skip));
         x.bind(skip);
         x.jmp(l);
       }},
      {"a label of its own left unbound", false,
       [](Assembler& x, Symbol*, Symbol*, qkrn::assembler::Label*) {
         x.jmp(x.newLabel("never"));
         x.push(GPR::RBX);
       }},
      {"an absolute reference to a label of its own", false,
       [](Assembler& x, Symbol*, Symbol*, qkrn::assembler::Label*) {
         qkrn::assembler::Label* here = x.newBoundLabel("here");
         x.mov(GPR::RAX, qkrn::assembler::md::Immediate::addr64(here));
       }},
      {"a symbol outside the list", false,
       [&stray](Assembler& x, Symbol*, Symbol* e, qkrn::assembler::Label*) {
         x.call(e);
         x.call(&stray);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Templated: two uses with different symbols and labels.
    Rig rig(features, 7);
    ByteEmitter& emitter = rig.emitter;
    Assembler& a = rig.a;
    ByteTemplates& templates = rig.templates;
    const ByteTemplates::Key& key = rig.key;
    int runs = 0;
    qkrn::assembler::Label* l1 = a.newBoundLabel("first");
    a.push(GPR::RBP);
    Symbol* const first[] = {&table1, &entry1, l1};
    templates.emitWithSymbols(a, key, first, [&] {
      ++runs;
      r.run(a, &table1, &entry1, l1);
    });
    a.pop(GPR::RBP);
    qkrn::assembler::Label* l2 = a.newBoundLabel("second");
    Symbol* const second[] = {&table2, &entry2, l2};
    templates.emitWithSymbols(a, key, second, [&] {
      ++runs;
      r.run(a, &table2, &entry2, l2);
    });
    EXPECT_EQ(runs, r.kept ? 1 : 2);

    // Written directly, the same steps.
    ByteEmitter direct(features);
    direct.setUp();
    Assembler d(&direct);
    qkrn::assembler::Label* m1 = d.newBoundLabel("first");
    d.push(GPR::RBP);
    r.run(d, &table1, &entry1, m1);
    d.pop(GPR::RBP);
    qkrn::assembler::Label* m2 = d.newBoundLabel("second");
    r.run(d, &table2, &entry2, m2);

    // Fixups alike, with the direct run's labels standing for ours; those to
    // the run's own labels aside (a copy holds them resolved).
    auto outsideOwn = [&](Segment& seg) {
      std::vector<Fix> out;
      for (Fix f : fixups(seg)) {
        if (f.target == m1) f.target = l1;
        if (f.target == m2) f.target = l2;
        bool own =
            qkrn::assembler::bytes::SegmentLabel::from(const_cast<Symbol*>(f.target)) != nullptr &&
            f.target != l1 && f.target != l2;
        if (!own) out.push_back(f);
      }
      return out;
    };
    EXPECT_EQ(outsideOwn(*emitter.getSegment()), outsideOwn(*direct.getSegment()));
    // Resolved, the relative jumps reach the same places and the same
    // fixups are left.
    emitter.getSegment()->resolveFixups(false);
    direct.getSegment()->resolveFixups(false);
    auto b = emitter.getSegment()->bytes();
    auto db = direct.getSegment()->bytes();
    EXPECT_EQ(hex({b.begin(), b.end()}), hex({db.begin(), db.end()}));
    EXPECT_EQ(outsideOwn(*emitter.getSegment()), outsideOwn(*direct.getSegment()));
    EXPECT_EQ(emitter.getSegment()->getFixups().size(), direct.getSegment()->getFixups().size());
  }

  // With short jumps the run is always written through the assembler.
  Rig shortJumps(Feature::Set::of({Feature::AMD64, Feature::SHORTJUMPS}), 1);
  Assembler& s = shortJumps.a;
  int runs = 0;
  qkrn::assembler::Label* target = s.newBoundLabel("target");
  Symbol* const list[] = {target};
  for (int i = 0; i < 2; ++i) {
    shortJumps.templates.emitWithSymbols(s, shortJumps.key, list, [&] {
      ++runs;
      s.jmp(target);
    });
  }
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(shortJumps.emitter.getSegment()->getShortJumps().size(), 2u);
}

TEST(FrameLayout, ImpossibleMethodNumbersAreRefused) {
  // Each would size a table or divide by zero: refused at setMethodInfo.
  struct Row {
    int32_t locals, stack, allocSize, allocAlign;
  };
  const Row rows[] = {{-1, 0, 0, 8}, {70000, 0, 0, 8}, {0, -1, 0, 8},
                      {0, 0, -8, 8}, {0, 0, 0, 0},     {0, 0, 16, -16}};
  for (const Row& r : rows) {
    FrameMethod m;
    m.locals = r.locals;
    m.stack = r.stack;
    m.allocSize = r.allocSize;
    m.allocAlign = r.allocAlign;
    EXPECT_EQ(failureOf([&] { Frame f(m); }), "assert")
        << r.locals << " " << r.stack << " " << r.allocSize << " " << r.allocAlign;
  }
}

TEST(FrameLayout, PrologueInterpreterUndoesEveryShape) {
  qkrn::assembler::Symbol code;
  FrameMethod managed;
  managed.locals = 2;
  managed.params = {K::INT};
  managed.symbol = &code;  // an unplaced symbol: the lea keeps its placeholder
  checkUnwindsEverywhere(managed, false);
  FrameMethod unmanagedSync;
  unmanagedSync.convention = CC::UNMANAGED;
  unmanagedSync.isStatic_ = false;
  unmanagedSync.params = {K::CLASS};
  unmanagedSync.locals = 1;
  checkUnwindsEverywhere(unmanagedSync, true);
  FrameMethod bigManaged;
  bigManaged.locals = 3000;
  bigManaged.symbol = &code;
  checkUnwindsEverywhere(bigManaged, false);
  FrameMethod rt;
  rt.convention = CC::RTCALL;
  rt.symbol = &code;
  rt.locals = 1;
  checkUnwindsEverywhere(rt, false);
  // Four pushes and no XMM block, the frames of methods without the dialect.
  FrameMethod baseline;
  baseline.dialect = false;
  baseline.locals = 2;
  baseline.params = {K::LONG};
  baseline.symbol = &code;
  checkUnwindsEverywhere(baseline, false);
}

}  // namespace
}  // namespace qjit::be386

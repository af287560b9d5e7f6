// The x86-64 call lowering through the real code emitter: runtime calls with
// explicit operands (register, immediate, symbol, memory and operand-stack
// counts), the live-register bracket, Java calls (static, virtual through
// the type descriptor, interface through the lookup entry), results of every
// kind and the managed transition, each compared with GNU as on the
// expected text; the refusals with their texts; and sequences run on the
// processor (the lengths of a multi-array call, interface calls in a loop
// with register, XMM and stack arguments and values deeper on the operand
// stack).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/assembler/differential/ListingToGas.h"
#include "tests/compiler/be_386/EmitterRig.h"

namespace qjit::be386::testing {
namespace {

using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::Number;
using qkrn::assembler::md::Register32;
using qkrn::assembler::md::XMM;

// A class of the callees: its kind, its type-descriptor symbol, and whether
// interface calls of its methods go through the virtual table.
class TestClass final : public CodeGenClass {
 public:
  TestClass(K kind, const CallTarget* symbol) : kind_(kind), symbol_(symbol) {}
  K typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return symbol_; }
  fe_jbc::ConstantPoolView* constantPoolView() const override { return pool; }
  fe_jbc::ConstantPoolView* pool = nullptr;

 private:
  K kind_;
  const CallTarget* symbol_;
};

// A callee: its parameters (receiver first for an instance method), result,
// convention, symbol and table slot.
class Callee final : public CodeGenMethod {
 public:
  std::vector<K> kinds;
  K result = K::VOID;
  CC convention = CC::MANAGED;
  bool staticMethod = true;
  bool tableSlot = false;
  int32_t offset = -1;
  const CallTarget* target = nullptr;
  const CodeGenClass* owner = nullptr;
  const CallTarget* classObject = nullptr;

  CC callingConvention() const override { return convention; }
  K parameterKind(int32_t i) const override { return kinds.at(static_cast<size_t>(i)); }
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds.size()); }
  K resultKind() const override { return result; }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return staticMethod; }
  bool isConstructor() const override { return false; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  Symbol* codeSegmentSymbol() const override { return nullptr; }
  const CodeGenClass* declaringClass() const override { return owner; }
  const CallTarget* symbol() const override { return target; }
  bool hasTableSlot() const override { return tableSlot; }
  int32_t tableOffset() const override { return offset; }
  const CallTarget* classObjectSlot() const override { return classObject; }
};

RigOptions realOptions() {
  RigOptions o;
  o.realCallLowering = true;
  return o;
}

Amd64CallLowering& lowering(Rig& rig) {
  return dynamic_cast<Amd64CallLowering&>(rig.callLowering());
}

// The runtime entries' stubs as GNU as text, in the rig's order.
std::string entriesText(Rig& rig) {
  std::string s;
  for (RuntimeEntry e : rig.entriesUsed()) s += "rt_" + std::string(nameOf(e)) + ": ret\n";
  return s;
}

const std::string kStart = "mov r14, rsp\nand rsp, -16\n";
// The end of every placement: RBX, the generated code's scratch register that
// callees save, carries no stale value into the call unless declared live.
const std::string kClear = "xor ebx, ebx\n";

// The null check of a receiver register, raising through the lowering.
std::string nullCheckText(const std::string& reg) {
  return "cmp " + reg + ", 0\n{disp32} jnz ok_" + reg + "\n" + kStart + kClear +
         "call rt_VR_ThrowNullPointerException\nmov rsp, r14\nok_" + reg + ":\n";
}

struct Template {
  const char* name;
  std::function<void(Rig&)> emit;
  std::string expected;  // followed by the callee label "callee: ret" when used
  std::map<RuntimeEntry, CC> conventions = {};
};

void PrintTo(const Template& t, std::ostream* os) {
  *os << t.name;
}

// The symbols a template may address: "slot" (runtime data of the rig) and
// the callee label bound after the sequence.
struct Fixture {
  Rig& rig;
  Target callee;
  TestClass cls;
  TestClass iface;
  explicit Fixture(Rig& r)
      : rig(r),
        callee(r.e().newLabel("callee"), CallTargetKind::DIRECT, "callee"),
        cls(K::CLASS, &r.slotTarget()),
        iface(K::INTERFACE, &r.slotTarget()) {}
  void bindCallee() {
    rig.e().bind(static_cast<qkrn::assembler::Label*>(callee.asmSymbol()));
    rig.e().ret(0);
  }
};

std::vector<Template> templates() {
  using E = RuntimeEntry;
  std::vector<Template> t;
  t.push_back({"RegisterOperandIntoVexRegister",
               [](Rig& r) { r.callLowering().callRuntime(E::VR_MonitorEnter, {GPR::RBX}); },
               kStart + "mov rcx, rbx\n" + kClear + "call rt_VR_MonitorEnter\nmov rsp, r14\n"});
  t.push_back({"OperandAlreadyInPlaceIsNotMoved",
               [](Rig& r) { r.callLowering().callRuntime(E::VR_Throw, {GPR::RCX}); },
               kStart + kClear + "call rt_VR_Throw\nmov rsp, r14\n"});
  // A 5-argument VEXRT entry: four registers and one pushed immediate; the
  // symbol argument as its address, the memory operand loaded.
  t.push_back({"FifthArgumentPushedImmediate",
               [](Rig& r) {
                 r.callLowering().callRuntime(
                     E::VR_ArrayCastFrom,
                     {GPR::RDX, IntArgument::valueOf(3), &r.slotTarget(),
                      AddrMode::M(Width::QWORD, GPR::RBX, 8), IntArgument::valueOf(200)});
               },
               "mov r14, rsp\nsub rsp, 8\nand rsp, -16\nadd rsp, 8\n"
               "mov rcx, rdx\nmov edx, 3\nlea r8, [rip+slot]\nmov r9, qword ptr [rbx+8]\n"
               "push 200\n" +
                   kClear + "call rt_VR_ArrayCastFrom\nmov rsp, r14\n"});
  // The lengths of a multi-array call: the pointer to the operand-stack top
  // at the start of the sequence, and the call removes the counted slots.
  t.push_back({"VarArgCountPassesTheOperandStackTop",
               [](Rig& r) {
                 r.callLowering().callRuntime(E::VR_NEW_ARRAY_MD_REVERSE,
                                              {&r.slotTarget(), IntArgument::valueOf(3),
                                               IntArgument::valueOf(2), u::VarArgCount(2)});
               },
               kStart +
                   "lea rcx, [rip+slot]\nmov edx, 3\nmov r8d, 2\nlea r9, [r14]\nadd r14, 16\n" +
                   kClear + "call rt_VR_NEW_ARRAY_MD_REVERSE\nmov rsp, r14\n"});
  // Live registers: a VEXRT callee keeps RBX and R11 (nothing pushed); a
  // VEX callee loses R11 and keeps RBX.
  t.push_back(
      {"LiveSetAroundVexRt",
       [](Rig& r) {
         GPR live[] = {GPR::RBX, GPR::R11};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_MightInterfaceCast, {GPR::RCX, &r.slotTarget()});
         r.callLowering().clearLiveRegisters();
       },
       kStart + "lea rdx, [rip+slot]\ncall rt_VR_MightInterfaceCast\nmov rsp, r14\n"});
  t.push_back(
      {"LiveSetAroundVex",
       [](Rig& r) {
         GPR live[] = {GPR::RBX, GPR::R11, GPR::R14};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_MightInterfaceCast, {GPR::RCX, &r.slotTarget()});
         r.callLowering().clearLiveRegisters();
       },
       "push r11\npush r14\n" + kStart +
           "lea rdx, [rip+slot]\ncall rt_VR_MightInterfaceCast\nmov rsp, r14\n"
           "pop r14\npop r11\n",
       {{E::VR_MightInterfaceCast, CC::MANAGED}}});
  t.push_back(
      {"LiveArgumentRegisterIsSaved",
       [](Rig& r) {
         GPR live[] = {GPR::RDX, GPR::R8, GPR::R9};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_MightInterfaceCast, {GPR::RCX, &r.slotTarget()});
         r.callLowering().clearLiveRegisters();
       },
       "push rdx\n" + kStart + "lea rdx, [rip+slot]\n" + kClear +
           "call rt_VR_MightInterfaceCast\nmov rsp, r14\npop rdx\n"});
  // Java calls from the operand stack. A static VEX call of six ints: four
  // registers, the two stack arguments pushed first to last (the callee
  // finds the last one at offset 0).
  t.push_back({"StaticCallSixInts",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = {K::INT, K::INT, K::INT, K::INT, K::INT, K::INT};
                 c.result = K::INT;
                 c.target = &f.callee;
                 r.callLowering().invokeStatic(c, f.cls);
                 f.bindCallee();
               },
               "mov r14, rsp\nsub rsp, 16\nand rsp, -16\nadd rsp, 16\n"
               "mov ecx, dword ptr [r14+40]\nmov edx, dword ptr [r14+32]\n"
               "mov r8d, dword ptr [r14+24]\nmov r9d, dword ptr [r14+16]\n"
               "mov r10d, dword ptr [r14+8]\npush r10\nmov r10d, dword ptr [r14]\npush r10\n"
               "add r14, 48\n" +
                   kClear + "call callee\nmov rsp, r14\npush rax\ncallee: ret\n"});
  // The C convention on Linux pushes the stack arguments last to first.
  t.push_back({"UnixCallEightLongs",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = std::vector<K>(8, K::LONG);
                 c.convention = CC::C;
                 c.target = &f.callee;
                 r.callLowering().invokeStatic(c, f.cls);
                 f.bindCallee();
               },
               "mov r14, rsp\nsub rsp, 16\nand rsp, -16\nadd rsp, 16\n"
               "mov rdi, qword ptr [r14+112]\nmov rsi, qword ptr [r14+96]\n"
               "mov rdx, qword ptr [r14+80]\nmov rcx, qword ptr [r14+64]\n"
               "mov r8, qword ptr [r14+48]\nmov r9, qword ptr [r14+32]\n"
               "push qword ptr [r14]\npush qword ptr [r14+16]\n"
               "add r14, 128\n" +
                   kClear + "call callee\nmov rsp, r14\ncallee: ret\n"});
  // Floating arguments and results: XMM loads by kind, the result stored
  // into reserved slots.
  t.push_back({"FloatingArgumentsAndDoubleResult",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = {K::FLOAT, K::DOUBLE, K::INT};
                 c.result = K::DOUBLE;
                 c.target = &f.callee;
                 r.callLowering().invokeStatic(c, f.cls);
                 f.bindCallee();
               },
               kStart +
                   "movss xmm0, dword ptr [r14+24]\nmovsd xmm1, qword ptr [r14+8]\n"
                   "mov ecx, dword ptr [r14]\nadd r14, 32\n" +
                   kClear +
                   "call callee\nmov rsp, r14\n"
                   "push rax\npush rax\nmovsd qword ptr [rsp], xmm0\ncallee: ret\n"});
  // Results of every narrow kind and the two-slot long.
  for (auto [kind, text] :
       std::vector<std::pair<K, std::string>>{{K::BOOLEAN, "movsx eax, al\npush rax\n"},
                                              {K::BYTE, "movsx eax, al\npush rax\n"},
                                              {K::SHORT, "movsx eax, ax\npush rax\n"},
                                              {K::CHAR, "movzx eax, ax\npush rax\n"},
                                              {K::LONG, "push rax\npush rax\n"},
                                              {K::FLOAT, "push rax\nmovss dword ptr [rsp], xmm0\n"},
                                              {K::ARRAY, "push rax\n"}}) {
    K k = kind;
    t.push_back({"Result",
                 [k](Rig& r) {
                   Fixture f(r);
                   Callee c;
                   c.result = k;
                   c.target = &f.callee;
                   r.callLowering().invokeStatic(c, f.cls);
                   f.bindCallee();
                 },
                 kStart + kClear + "call callee\nmov rsp, r14\n" + text + "callee: ret\n"});
  }
  // A virtual call through the receiver's type descriptor.
  t.push_back({"VirtualCallThroughTypeDescriptor",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = {K::CLASS, K::LONG};
                 c.staticMethod = false;
                 c.tableSlot = true;
                 c.offset = 0x130 + 8 * 3;
                 c.result = K::INT;
                 c.owner = &f.cls;
                 r.callLowering().invokeVirtual(c, f.cls);
               },
               kStart + "mov rcx, qword ptr [r14+16]\nmov rdx, qword ptr [r14]\nadd r14, 24\n" +
                   kClear + nullCheckText("rcx") +
                   "mov r11, qword ptr [rcx-9]\ncall qword ptr [r11+0x148]\nmov rsp, r14\n"
                   "push rax\n"});
  // The interface call: the lookup keeps the argument registers it takes
  // (RCX, RDX) and R14; R8 and R9 survive the VEXRT entry; no push of RAX,
  // the call goes through the lookup's result.
  t.push_back({"InterfaceCallKeepsArgumentsAndStackRegister",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = {K::CLASS, K::INT, K::INT, K::INT};
                 c.staticMethod = false;
                 c.tableSlot = true;
                 c.offset = 24;
                 c.owner = &f.iface;
                 r.callLowering().invokeInterface(c, f.iface);
               },
               kStart +
                   "mov rcx, qword ptr [r14+24]\nmov edx, dword ptr [r14+16]\n"
                   "mov r8d, dword ptr [r14+8]\nmov r9d, dword ptr [r14]\nadd r14, 32\n" +
                   kClear + nullCheckText("rcx") + "push rcx\npush rdx\npush r14\n" + kStart +
                   "lea rdx, [rip+slot]\n" + kClear +
                   "call rt_VR_MightInterfaceCast\nmov rsp, r14\n"
                   "pop r14\npop rdx\npop rcx\ncall qword ptr [rax+24]\nmov rsp, r14\n"});
  // An interface method reference resolved to a method of java.lang.Object
  // (Runnable.hashCode): its callee is a class's, so the call goes through
  // the receiver's virtual table as a virtual call does, with no lookup.
  t.push_back({"InterfaceCallOfAnObjectMethodGoesThroughTheVirtualTable",
               [](Rig& r) {
                 Fixture f(r);
                 Callee c;
                 c.kinds = {K::CLASS};
                 c.staticMethod = false;
                 c.tableSlot = true;
                 c.offset = 0x130 + 8 * 1;
                 c.result = K::INT;
                 c.owner = &f.cls;
                 r.callLowering().invokeInterface(c, f.iface);
               },
               kStart + "mov rcx, qword ptr [r14]\nadd r14, 8\n" + kClear + nullCheckText("rcx") +
                   "mov r11, qword ptr [rcx-9]\ncall qword ptr [r11+0x138]\nmov rsp, r14\n"
                   "push rax\n"});
  // The managed transition around a call-list record at rbp-0x40.
  t.push_back({"ManagedTransition",
               [](Rig& r) {
                 lowering(r).enterManaged(GPR::R15, GPR::RCX, -0x40);
                 lowering(r).leaveManaged(GPR::R15, GPR::RCX, -0x40);
               },
               "mov rcx, qword ptr [r15+0x60]\nmov qword ptr [rbp-0x40], rcx\n"
               "mov rcx, qword ptr [r15+0x68]\nmov qword ptr [rbp-0x38], rcx\n"
               "mov rcx, qword ptr [r15+0x70]\nmov qword ptr [rbp-0x30], rcx\n"
               "mov qword ptr [r15+0x60], 0\nlea rcx, [rbp-0x40]\nmov qword ptr [r15+0x70], rcx\n"
               "mov r13, rbp\nxor rbp, rbp\nmov rbp, r13\n"
               "mov rcx, qword ptr [rbp-0x40]\nmov qword ptr [r15+0x60], rcx\n"
               "mov rcx, qword ptr [rbp-0x38]\nmov qword ptr [r15+0x68], rcx\n"
               "mov rcx, qword ptr [rbp-0x30]\nmov qword ptr [r15+0x70], rcx\n"});
  return t;
}

class CallTemplates : public ::testing::TestWithParam<Template> {};

TEST_P(CallTemplates, EqualGnuAs) {
  const Template& c = GetParam();
  RigOptions o = realOptions();
  o.conventions = c.conventions;
  Rig rig(o);
  c.emit(rig);
  std::vector<uint8_t> ours = rig.bytes();
  std::string source = c.expected + Rig::dataText() + entriesText(rig);
  // GNU as labels of the null checks' continuations, one per check.
  EXPECT_EQ(hexBytes(ours), hexBytes(gasAmd64().assemble(source).bytes)) << source;
}

INSTANTIATE_TEST_SUITE_P(Calls, CallTemplates, ::testing::ValuesIn(templates()),
                         [](const ::testing::TestParamInfo<Template>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

// A variadic C call on Linux: the fixed int in EDI, the variadic doubles in
// XMM registers, a variadic float widened with cvtss2sd, and AL holding the
// count of XMM registers used, just before the call.
TEST(VariadicCall, UnixCountsXmmRegistersInAl) {
  Rig rig(realOptions());
  Callee c;
  c.convention = CC::C;
  c.kinds = {K::INT, K::LONG};  // the last parameter stands for the variadic part
  std::vector<K> variadic{K::DOUBLE, K::FLOAT, K::DOUBLE};
  ArgumentLayout layout(c, false, false, u::TargetOS::LINUX, &variadic, true);
  CallArgumentSource source;
  source.slotOffsets = operandStackOffsets(layout.argumentKinds());
  for (K k : layout.argumentKinds()) source.stackBytes += 8 * slots(k);
  EXPECT_EQ(lowering(rig).placeArguments(layout, source, std::nullopt), GPR::R14);
  std::string expected = kStart +
                         "mov edi, dword ptr [r14+40]\nmovsd xmm0, qword ptr [r14+24]\n"
                         "cvtss2sd xmm1, dword ptr [r14+16]\nmovsd xmm2, qword ptr [r14]\n"
                         "add r14, 48\nmov al, 3\n" +
                         kClear;
  EXPECT_EQ(hexBytes(rig.bytes()), hexBytes(gasAmd64().assemble(expected + Rig::dataText()).bytes))
      << expected;
}

// Every refusal of the runtime-call protocol, with its text.
struct Refusal {
  const char* name;
  std::function<void(Rig&)> emit;
  std::string text;
  CC methodConvention = CC::MANAGED;
};

TEST(CallRefusals, EachFailsWithItsText) {
  using E = RuntimeEntry;
  std::vector<Refusal> cases{
      {"overwritten",
       [](Rig& r) {
         r.callLowering().callRuntime(E::VR_MightInterfaceCast, {GPR::R8, GPR::RCX});
       },
       "explicit argument of call (" + std::string(GPR::RCX.name()) +
           ") is overwritten by one of previous arguments passed on register"},
      {"scratch", [](Rig& r) { r.callLowering().callRuntime(E::VR_MonitorEnter, {GPR::R10}); },
       "explicit argument of call (" + std::string(GPR::R10.name()) + ") could not be one of (" +
           std::string(GPR::R10.name()) + ", " + std::string(GPR::R14.name()) + ")"},
      {"saved stack", [](Rig& r) { r.callLowering().callRuntime(E::VR_MonitorEnter, {GPR::R14}); },
       "explicit argument of call (" + std::string(GPR::R14.name()) + ") could not be one of (" +
           std::string(GPR::R10.name()) + ", " + std::string(GPR::R14.name()) + ")"},
      {"managed from unmanaged",
       [](Rig& r) { r.callLowering().callRuntime(E::VR_MonitorEnter, {GPR::RBX}); },
       "call to managed RT procedure (VR_MonitorEnter) from unmanaged method demo.Sample.run",
       CC::UNMANAGED},
      {"rsp live",
       [](Rig& r) {
         GPR live[] = {GPR::RSP};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_Throw, {GPR::RCX});
       },
       "RSP is saved on common basis"},
      {"rbp live",
       [](Rig& r) {
         GPR live[] = {GPR::RBX, GPR::RBP};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_Throw, {GPR::RCX});
       },
       "RBP is saved on common basis"},
      {"symbol on the stack",
       [](Rig& r) {
         r.callLowering().callRuntime(
             E::VR_ArrayCastFrom,
             {GPR::RDX, IntArgument::valueOf(3), &r.slotTarget(), GPR::RBX, &r.slotTarget()});
       },
       "illegal argument for RTS call (CallTarget)"},
      {"argument count",
       [](Rig& r) {
         r.callLowering().callRuntime(E::VR_MonitorEnter, {GPR::RBX, GPR::RSI});
       },
       "runtime entry VR_MonitorEnter takes 1 arguments, given 2"},
      {"second call in one bracket",
       [](Rig& r) {
         GPR live[] = {GPR::RBX};
         r.callLowering().setLiveRegisters(live);
         r.callLowering().callRuntime(E::VR_Throw, {GPR::RCX});
         r.callLowering().callRuntime(E::VR_Throw, {GPR::RCX});
       },
       "assert at src/be_386/Amd64CallLowering:"},
      {"clear without a bracket", [](Rig& r) { r.callLowering().clearLiveRegisters(); },
       "assert at src/be_386/Amd64CallLowering:"},
  };
  for (const Refusal& c : cases) {
    RigOptions o = realOptions();
    o.convention = c.methodConvention;
    Rig rig(o);
    try {
      c.emit(rig);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const u::InternalError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.text.size()), c.text) << c.name;
    }
  }
}

// A method of a class without the dialect keeps no save of xmm6, xmm7 and
// xmm10-xmm15, so it refuses a call of a callee that may change them (a C
// function), and places calls of every convention that keeps them; with the
// dialect the C call is placed.
TEST(CallRefusals, AMethodWithoutTheXmmSavesCallsOnlyCalleesThatKeepThem) {
  struct Case {
    CC callee;
    bool dialect;
    bool refused;
  };
  const Case cases[] = {
      {CC::C, false, true},          {CC::C, true, false},       {CC::MANAGED, false, false},
      {CC::UNMANAGED, false, false}, {CC::VMCALL, false, false}, {CC::STDCALL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.callee)) + (c.dialect ? ", dialect" : ", no dialect"));
    RigOptions o = realOptions();
    o.dialect = c.dialect;
    Rig rig(o);
    Callee callee;
    callee.convention = c.callee;
    callee.kinds = {K::INT, K::DOUBLE};
    ArgumentLayout layout(callee, false, false, u::TargetOS::LINUX, nullptr, false);
    CallArgumentSource source;
    source.slotOffsets = operandStackOffsets(layout.argumentKinds());
    try {
      lowering(rig).placeArguments(layout, source, std::nullopt);
      EXPECT_FALSE(c.refused) << "no failure";
    } catch (const u::InternalError& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(std::string(e.what()),
                "call of a UNIX callee that does not preserve rsi, rdi, r15, xmm6, xmm7 and "
                "xmm10-xmm15 from "
                "demo.Sample.run");
    }
  }
}

// A callee without a pool of its own reads its declaring class's; one
// without a class has none.
TEST(CalleePool, TheDeclaringClassesPool) {
  // Only the pool's address is compared.
  alignas(fe_jbc::ConstantPoolView) unsigned char storage[sizeof(void*)] = {};
  auto* pool = reinterpret_cast<fe_jbc::ConstantPoolView*>(storage);
  TestClass owner(K::CLASS, nullptr);
  Callee callee;
  EXPECT_EQ(callee.constantPool(), nullptr);
  callee.owner = &owner;
  EXPECT_EQ(callee.constantPool(), nullptr);
  owner.pool = pool;
  EXPECT_EQ(callee.constantPool(), pool);
}

// Unmanaged code reports a failure through VR_FatalError with the message
// in the method's data; the entry's own convention is unmanaged, so the call
// is allowed from there.
TEST(FatalError, MessageAndCall) {
  RigOptions o = realOptions();
  o.convention = CC::UNMANAGED;
  Rig rig(o);
  rig.callLowering().emitFatalError("NullPointerException");
  ASSERT_EQ(rig.record().dataTables().size(), 1u);
  auto bytes = rig.record().dataTables()[0]->segment->bytes();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text,
            std::string("QX Fatal Error: NullPointerException (method demo.Sample.run)") + '\0');
  ASSERT_EQ(rig.entriesUsed().size(), 1u);
  EXPECT_EQ(rig.entriesUsed()[0], RuntimeEntry::VR_FatalError);
}

// The multi-array call on the processor: the entry reads the lengths
// (innermost first) through its pointer argument, finds RSP aligned, and
// the call consumes the counted slots whatever lies deeper.
TEST(RunVarArgCount, EntryReadsLengthsAndTheCallRemovesThem) {
  for (int deeper = 0; deeper < 2; ++deeper) {
    RigOptions o = realOptions();
    o.entryBody = [](RuntimeEntry, CodeEmitter& a) {
      // rax = [r9] + 1000*[r9+8] + 10^6*r8d + 10^8*(rsp mod 16) + 10^9*edx
      a.mov(Register32::EAX, AddrMode::M(Width::DWORD, GPR::R9));
      a.imul(Register32::R10D, AddrMode::M(Width::DWORD, GPR::R9, 8), 1000);
      a.add(Register32::EAX, Register32::R10D);
      a.imul(Register32::R8D, Register32::R8D, 1000000);
      a.add(Register32::EAX, Register32::R8D);
      a.mov(GPR::R10, GPR::RSP);
      a.and_(GPR::R10, 15);
      a.imul(GPR::R10, GPR::R10, 100000000);
      a.add(GPR::RAX, GPR::R10);
      a.imul(GPR::RDX, GPR::RDX, 1000000000);
      a.add(GPR::RAX, GPR::RDX);
      a.ret(0);
    };
    Rig rig(o);
    rig.callLowering().callRuntime(
        RuntimeEntry::VR_NEW_ARRAY_MD_REVERSE,
        {&rig.slotTarget(), IntArgument::valueOf(4), IntArgument::valueOf(2), u::VarArgCount(2)});
    rig.e().push(GPR::RAX);
    rig.e().xor_(Register32::R14D, Register32::R14D);
    std::vector<uint64_t> in;
    if (deeper != 0) in.push_back(0x1234);
    in.push_back(3);  // outer length
    in.push_back(5);  // inner length, on top
    RunResult r = rig.run(in, 1 + deeper);
    ASSERT_EQ(r.exitCode, 0u);
    ASSERT_EQ(r.out.size(), static_cast<size_t>(1 + deeper));
    EXPECT_EQ(r.out[0], uint64_t{5} + 3000 + 2000000 + 800000000 + 4000000000) << deeper;
    if (deeper != 0) {
      EXPECT_EQ(r.out[1], 0x1234u);
    }
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

// RBX on the processor: the generated code's scratch register, which every
// callee saves in its own frame. A stale value the caller left there (the
// object of its last field or array access) reaches runtime entries and Java
// callees cleared, so no frame below the caller holds a dead object's address
// for the collector's conservative scan; an RBX declared live across a
// runtime call (the array of a reference store around its store check)
// reaches the callee and survives the call.
TEST(RunScratchRegister, CalleesSeeItClearedUnlessDeclaredLive) {
  constexpr uint64_t kStale = 0x7ff01234abcdULL;
  enum class Call { RUNTIME, RUNTIME_KEEPING_RBX, JAVA };
  struct Case {
    const char* name;
    Call call;
    uint64_t seenByCallee;
    uint64_t afterCall;
  };
  const Case cases[] = {
      {"runtime entry", Call::RUNTIME, 0, 0},
      {"runtime entry, RBX live", Call::RUNTIME_KEEPING_RBX, kStale, kStale},
      {"Java callee", Call::JAVA, 0, 0},
  };
  // Each callee answers the RBX it was entered with.
  auto answerRbx = [](CodeEmitter& a) {
    a.mov(GPR::RAX, GPR::RBX);
    a.ret(0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigOptions o = realOptions();
    o.entryBody = [&](RuntimeEntry, CodeEmitter& a) { answerRbx(a); };
    Rig rig(o);
    CodeEmitter& a = rig.e();
    a.mov(GPR::RBX, Number(static_cast<int64_t>(kStale)));
    auto* done = a.newLabel("done");
    switch (c.call) {
      case Call::RUNTIME:
        rig.callLowering().callRuntime(RuntimeEntry::VR_Throw, {GPR::RCX});
        a.push(GPR::RAX);
        break;
      case Call::RUNTIME_KEEPING_RBX: {
        GPR live[] = {GPR::RBX};
        rig.callLowering().setLiveRegisters(live);
        rig.callLowering().callRuntime(RuntimeEntry::VR_Throw, {GPR::RCX});
        rig.callLowering().clearLiveRegisters();
        a.push(GPR::RAX);
        break;
      }
      case Call::JAVA: {
        Fixture f(rig);
        Callee callee;
        callee.result = K::INT;
        callee.target = &f.callee;
        rig.callLowering().invokeStatic(callee, f.cls);
        a.jmp(done);
        a.bind(static_cast<qkrn::assembler::Label*>(f.callee.asmSymbol()));
        answerRbx(a);
        break;
      }
    }
    a.bind(done);
    a.push(GPR::RBX);
    a.xor_(Register32::R14D, Register32::R14D);
    RunResult r = rig.run({}, 2);
    ASSERT_EQ(r.exitCode, 0u);
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(r.out[1], c.seenByCallee);
    EXPECT_EQ(r.out[0], c.afterCall);
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

// Interface calls in a loop: receiver, five ints and five doubles (four of
// each in registers, the rest on the stack), a value deeper on the operand
// stack. The lookup entry answers a table whose slot holds the method; the
// method sums its arguments with weights. Each call must leave RSP where it
// was: the sum of the results, the value underneath and the leftover depth
// show any drift.
TEST(RunInterfaceCalls, LoopKeepsTheStackAndEveryArgument) {
  constexpr int32_t kOffset = 40;
  constexpr int64_t kCalls = 10000000;
  RigOptions o = realOptions();
  Target* methodTarget = nullptr;
  o.entryBody = [&](RuntimeEntry entry, CodeEmitter& a) {
    if (entry != RuntimeEntry::VR_MightInterfaceCast) {
      a.ret(0);
      return;
    }
    // The interface table: a cell in the thread record holding the method's
    // address, answered so that [rax + kOffset] is that cell. Only RAX and
    // the cell change (the entry keeps every other register).
    a.lea(GPR::RAX, AddrMode::M(methodTarget->asmSymbol()));
    a.mov(AddrMode::M(Width::QWORD, GPR::R15, 0x800), GPR::RAX);
    a.lea(GPR::RAX, AddrMode::M(GPR::R15, 0x800 - kOffset));
    a.ret(0);
  };
  Rig rig(o);
  CodeEmitter& a = rig.e();
  Target method(a.newLabel("method"), CallTargetKind::DIRECT, "method");
  methodTarget = &method;
  TestClass iface(K::INTERFACE, &rig.slotTarget());
  Callee c;
  c.kinds = {K::CLASS,  K::INT,    K::INT,    K::INT,    K::INT,   K::INT,
             K::DOUBLE, K::DOUBLE, K::DOUBLE, K::DOUBLE, K::DOUBLE};
  c.staticMethod = false;
  c.tableSlot = true;
  c.offset = kOffset;
  c.owner = &iface;
  c.result = K::LONG;

  // local 0: the count; local 1: the sum.
  auto* top = a.newLabel("top");
  auto* done = a.newLabel("done");
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 16));  // a value deeper on the stack
  a.bind(top);
  a.mov(GPR::RAX, Number(static_cast<int64_t>(0x10001)));
  a.push(GPR::RAX);  // receiver
  for (int32_t i = 1; i <= 5; ++i) {
    a.mov(GPR::RAX, AddrMode::M(Width::QWORD, GPR::RBP, 0));
    a.add(GPR::RAX, i);
    a.push(GPR::RAX);
  }
  for (int32_t i = 1; i <= 5; ++i) {
    a.mov(GPR::RAX, Number(static_cast<int64_t>(i * 10)));
    a.cvtsi2sd(XMM::XMM0, GPR::RAX);
    a.push(Number(static_cast<int32_t>(0)));  // filler
    a.sub(GPR::RSP, 8);
    a.movsd(AddrMode::M(Width::QWORD, GPR::RSP), XMM::XMM0);
  }
  rig.callLowering().invokeInterface(c, iface);
  a.pop(GPR::RAX);
  a.pop(GPR::RCX);
  a.add(AddrMode::M(Width::QWORD, GPR::RBP, 8), GPR::RAX);
  a.sub(AddrMode::M(Width::QWORD, GPR::RBP, 0), 1);
  a.jcc(qkrn::assembler::md::CC::NZ, top);
  a.jmp(done);
  // The method: rax = receiver + a + 2b + 3c + 4d + 5e + (x + 2y + 3z + 4w + 5v)
  // (VEX: rcx, rdx, r8, r9, xmm0-3; d, e and v on the stack, v at offset 0).
  a.bind(static_cast<qkrn::assembler::Label*>(method.asmSymbol()));
  a.mov(GPR::RAX, GPR::RCX);
  a.movsxd(GPR::RDX, Register32::EDX);
  a.add(GPR::RAX, GPR::RDX);
  a.movsxd(GPR::R8, Register32::R8D);
  a.imul(GPR::R8, GPR::R8, 2);
  a.add(GPR::RAX, GPR::R8);
  a.movsxd(GPR::R9, Register32::R9D);
  a.imul(GPR::R9, GPR::R9, 3);
  a.add(GPR::RAX, GPR::R9);
  a.movsxd(GPR::R10, AddrMode::M(Width::DWORD, GPR::RSP, 24));  // d
  a.imul(GPR::R10, GPR::R10, 4);
  a.add(GPR::RAX, GPR::R10);
  a.movsxd(GPR::R10, AddrMode::M(Width::DWORD, GPR::RSP, 16));  // e
  a.imul(GPR::R10, GPR::R10, 5);
  a.add(GPR::RAX, GPR::R10);
  a.addsd(XMM::XMM0, XMM::XMM1);
  a.addsd(XMM::XMM0, XMM::XMM1);
  a.addsd(XMM::XMM0, XMM::XMM2);
  a.addsd(XMM::XMM0, XMM::XMM2);
  a.addsd(XMM::XMM0, XMM::XMM2);
  for (int i = 0; i < 4; ++i) a.addsd(XMM::XMM0, XMM::XMM3);
  for (int i = 0; i < 5; ++i) a.addsd(XMM::XMM0, AddrMode::M(Width::QWORD, GPR::RSP, 8));  // v
  a.cvttsd2si(GPR::R10, XMM::XMM0);
  a.add(GPR::RAX, GPR::R10);
  a.ret(0);
  a.bind(done);
  a.xor_(Register32::R14D, Register32::R14D);

  RunResult r = rig.run({}, 1, {static_cast<uint64_t>(kCalls), 0, 0x5eed});
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], 0x5eedu);
  EXPECT_EQ(r.leftoverBytes, 0);
  // Per call with count n: 0x10001 + sum_i w_i (n + i) + (10 + 40 + 90 + 160 + 250).
  int64_t expected = 0;
  for (int64_t n = kCalls; n >= 1; --n) {
    int64_t s = 0x10001 + 550;
    for (int64_t i = 1; i <= 5; ++i) s += i * (n + i);
    expected += s;
  }
  EXPECT_EQ(static_cast<int64_t>(r.locals[1]), expected);
}

// A class for the object emitter: kind, depth, dimensions, innermost
// element, initialisation and abstractness, over the rig's slot symbol.
class ObjClass final : public CodeGenClass {
 public:
  ObjClass(K kind, const CallTarget* symbol) : kind_(kind), symbol_(symbol) {}
  K typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return symbol_; }
  std::string name() const override { return "demo.Thing"; }
  bool needsInitialisation() const override { return init; }
  bool isAbstract() const override { return abstract; }
  int32_t depth() const override { return level; }
  int32_t dimensions() const override { return dims; }
  const CodeGenClass* innermostElement() const override { return inner; }
  bool init = false;
  bool abstract = false;
  int32_t level = 0;
  int32_t dims = 0;
  const CodeGenClass* inner = nullptr;

 private:
  K kind_;
  const CallTarget* symbol_;
};

struct ObjTemplate {
  const char* name;
  std::function<void(Rig&, ObjClass&)> emit;
  std::string expected;
};

void PrintTo(const ObjTemplate& t, std::ostream* os) {
  *os << t.name;
}

std::vector<ObjTemplate> objectTemplates() {
  std::vector<ObjTemplate> t;
  // Primitive arrays pass the element-size shift, then the array class.
  for (auto [kind, shift] : std::vector<std::pair<K, int>>{{K::BOOLEAN, 0},
                                                           {K::BYTE, 0},
                                                           {K::CHAR, 1},
                                                           {K::SHORT, 1},
                                                           {K::INT, 2},
                                                           {K::FLOAT, 2},
                                                           {K::LONG, 3},
                                                           {K::DOUBLE, 3}}) {
    K k = kind;
    t.push_back({"NewPrimitiveArrayPassesTheShift",
                 [k](Rig& r, ObjClass&) { r.checks().newPrimitiveArray(k); },
                 "pop rax\n" + kStart + "mov ecx, " + std::to_string(shift) +
                     "\nlea rdx, [rip+slot]\nmov r8, rax\n" + kClear +
                     "call rt_VR_NEW_PRIMARRAY\n"
                     "mov rsp, r14\npush rax\n"});
  }
  t.push_back({"NewReferenceArray", [](Rig& r, ObjClass& c) { r.checks().newReferenceArray(c); },
               "pop rax\n" + kStart + "mov ecx, 0\nlea rdx, [rip+slot]\nmov r8, rax\n" + kClear +
                   "call rt_VR_NEW_REFARRAY\n"
                   "mov rsp, r14\npush rax\n"});
  // anewarray of int[][]: a three-dimensional multi-array with one length.
  t.push_back({"NewArrayOfArrays",
               [](Rig& r, ObjClass& c) {
                 static ObjClass arrays(K::ARRAY, nullptr);
                 arrays = ObjClass(K::ARRAY, c.symbol());
                 arrays.dims = 2;
                 arrays.inner = &c;
                 r.checks().newReferenceArray(arrays);
               },
               kStart + "lea rcx, [rip+slot]\nmov edx, 3\nmov r8d, 1\nlea r9, [r14]\nadd r14, 8\n" +
                   kClear + "call rt_VR_NEW_ARRAY_MD_REVERSE\nmov rsp, r14\npush rax\n"});
  t.push_back({"MultiArrayThreeOfFour",
               [](Rig& r, ObjClass& c) {
                 static ObjClass arrays(K::ARRAY, nullptr);
                 arrays = ObjClass(K::ARRAY, c.symbol());
                 arrays.dims = 4;
                 arrays.inner = &c;
                 r.checks().newMultiArray(arrays, 3);
               },
               kStart +
                   "lea rcx, [rip+slot]\nmov edx, 4\nmov r8d, 3\nlea r9, [r14]\nadd r14, 24\n" +
                   kClear + "call rt_VR_NEW_ARRAY_MD_REVERSE\nmov rsp, r14\npush rax\n"});
  // `new` of a class whose hierarchy has a static initialiser tests the
  // initialised word first.
  t.push_back({"NewInitialisesTheClass",
               [](Rig& r, ObjClass& c) {
                 c.init = true;
                 r.checks().allocate(c);
               },
               "cmp qword ptr [rip+slot+0x50], 0\n{disp32} jnz done\n" + kStart +
                   "lea rcx, [rip+slot]\n" + kClear +
                   "call rt_Q2J_INIT_CLASS\nmov rsp, r14\ndone:\n" + kStart +
                   "lea rcx, [rip+slot]\n" + kClear + "call rt_VR_NEW\nmov rsp, r14\npush rax\n"});
  t.push_back(
      {"NewWithoutInitialiser", [](Rig& r, ObjClass& c) { r.checks().allocate(c); },
       kStart + "lea rcx, [rip+slot]\n" + kClear + "call rt_VR_NEW\nmov rsp, r14\npush rax\n"});
  t.push_back({"NewOfAbstractClassThrows",
               [](Rig& r, ObjClass& c) {
                 c.abstract = true;
                 r.checks().allocate(c);
               },
               kStart + "lea rcx, [rip+slot]\n" + kClear +
                   "call rt_VRS_ThrowInstantiationError\nmov rsp, r14\n"});
  // Type tests against java.lang.Object: none for checkcast, a null test for
  // instanceof.
  t.push_back({"CheckCastToObject", [](Rig& r, ObjClass& c) { r.checks().checkCast(c); }, ""});
  t.push_back({"InstanceOfObject", [](Rig& r, ObjClass& c) { r.checks().instanceOf(c); },
               "pop rcx\nxor eax, eax\ntest rcx, rcx\nsetnz al\nmovzx eax, al\npush rax\n"});
  // Depth 6 reads the inline display, depth 7 the overflow display after
  // the level compare.
  t.push_back({"InstanceOfDepth6",
               [](Rig& r, ObjClass& c) {
                 c.level = 6;
                 r.checks().instanceOf(c);
               },
               "pop rcx\nxor eax, eax\ntest rcx, rcx\n{disp32} jz done\n"
               "mov rdx, qword ptr [rcx-9]\nmov rdx, qword ptr [rdx+0xe0]\n"
               "lea r11, [rip+slot]\ncmp rdx, r11\nsetz al\ndone:\nmovzx eax, al\npush rax\n"});
  t.push_back({"CheckCastDepth7",
               [](Rig& r, ObjClass& c) {
                 c.level = 7;
                 r.checks().checkCast(c);
               },
               "pop rdx\ntest rdx, rdx\n{disp32} jz done\nmov rax, qword ptr [rdx-9]\n"
               "cmp dword ptr [rax+0xb4], 7\n{disp32} jl fail\nmov rax, qword ptr [rax+0xe8]\n"
               "mov rax, qword ptr [rax]\nlea r11, [rip+slot]\ncmp rax, r11\n{disp32} jz done\n"
               "fail:\n" +
                   kStart + "mov rcx, rdx\n" + kClear +
                   "call rt_VR_ThrowClassCastExceptionByObj\nmov rsp, r14\n"
                   "done:\npush rdx\n"});
  // An interface-typed element is a plain reference.
  t.push_back({"InterfaceCheckCastKeepsTheReference",
               [](Rig& r, ObjClass&) {
                 static ObjClass iface(K::INTERFACE, nullptr);
                 iface = ObjClass(K::INTERFACE, &r.slotTarget());
                 r.checks().checkCast(iface);
               },
               "mov rcx, qword ptr [rsp]\n" + kStart + "lea rdx, [rip+slot]\n" + kClear +
                   "call rt_VR_InterfaceCheckCast\nmov rsp, r14\n"});
  return t;
}

class ObjectTemplates : public ::testing::TestWithParam<ObjTemplate> {};

TEST_P(ObjectTemplates, EqualGnuAs) {
  const ObjTemplate& c = GetParam();
  Rig rig(realOptions());
  ObjClass cls(K::CLASS, &rig.slotTarget());
  c.emit(rig, cls);
  std::vector<uint8_t> ours = rig.bytes();
  std::string source = c.expected + Rig::dataText() + entriesText(rig);
  EXPECT_EQ(hexBytes(ours), hexBytes(gasAmd64().assemble(source).bytes)) << source;
}

INSTANTIATE_TEST_SUITE_P(Objects, ObjectTemplates, ::testing::ValuesIn(objectTemplates()),
                         [](const ::testing::TestParamInfo<ObjTemplate>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

TEST(ObjectRefusals, EachFailsWithItsText) {
  {
    Rig rig(realOptions());
    try {
      rig.checks().throwResolutionError(RuntimeEntry::VR_Throw, "x");
      ADD_FAILURE() << "no failure";
    } catch (const u::InternalError& e) {
      EXPECT_STREQ(e.what(), "Unsupported throw proc: VR_Throw");
    }
  }
  {
    // The long two-word interface form does not exist on x86-64.
    struct LongInterfaceField final : CodeGenField {
      const CodeGenClass& owner;
      explicit LongInterfaceField(const CodeGenClass& c) : owner(c) {}
      const CodeGenClass& declaringClass() const override { return owner; }
      K kind() const override { return K::CLASS; }
      bool holdsLongInterface() const override { return true; }
    };
    Rig rig(realOptions());
    ObjClass cls(K::CLASS, &rig.slotTarget());
    LongInterfaceField f(cls);
    try {
      rig.checks().putInstanceField(f, K::CLASS);
      ADD_FAILURE() << "no failure";
    } catch (const u::InternalError& e) {
      EXPECT_NE(std::string(e.what()).find("AMD64_LONGINTERFACES"), std::string::npos) << e.what();
    }
  }
  {
    // A class initialisation in unmanaged code is reported, not called.
    RigOptions o = realOptions();
    o.convention = CC::UNMANAGED;
    Rig rig(o);
    ObjClass cls(K::CLASS, &rig.slotTarget());
    cls.init = true;
    rig.checks().initialisationCheck(cls);
    ASSERT_EQ(rig.record().dataTables().size(), 1u);
    auto bytes = rig.record().dataTables()[0]->segment->bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end() - 1),
              "QX Fatal Error: clinit<demo.Thing> in unmanaged context (method demo.Sample.run)");
  }
}

// Class initialisation at calls: a static call of a class whose hierarchy
// has a static initialiser tests the initialised word first; a virtual call
// of the same class does not (it only checks activation, which these
// classes do not need).
TEST(CallInitialisation, StaticCallInitialisesVirtualCallDoesNot) {
  for (bool isStatic : {true, false}) {
    Rig rig(realOptions());
    Fixture f(rig);
    ObjClass cls(K::CLASS, &rig.slotTarget());
    cls.init = true;
    Callee c;
    c.target = &f.callee;
    c.owner = &cls;
    std::string expected;
    if (isStatic) {
      rig.callLowering().invokeStatic(c, cls);
      expected = "cmp qword ptr [rip+slot+0x50], 0\n{disp32} jnz done\n" + kStart +
                 "lea rcx, [rip+slot]\n" + kClear +
                 "call rt_Q2J_INIT_CLASS\nmov rsp, r14\ndone:\n" + kStart + kClear +
                 "call callee\nmov rsp, r14\n";
    } else {
      c.kinds = {K::CLASS};
      c.staticMethod = false;
      rig.callLowering().invokeVirtual(c, cls);
      expected = kStart + "mov rcx, qword ptr [r14]\nadd r14, 8\n" + kClear + nullCheckText("rcx") +
                 "call callee\nmov rsp, r14\n";
    }
    f.bindCallee();
    std::string source = expected + "callee: ret\n" + Rig::dataText() + entriesText(rig);
    EXPECT_EQ(hexBytes(rig.bytes()), hexBytes(gasAmd64().assemble(source).bytes)) << source;
  }
}

// A static native method's C call on the processor: the thread record as
// the environment, the class object (the rig's slot word), then the Java
// arguments (ints in RCX and RDX, doubles in XMM0 and XMM1) re-pushed and
// placed by the C convention (RDI, RSI, then EDX, ECX, XMM0, XMM1), RSP
// aligned at the call, the operand stack restored after.
TEST(RunNativeCall, ArgumentsReachTheCFunction) {
  using qkrn::assembler::md::CC;
  using qkrn::assembler::md::Register8;
  Rig rig(realOptions());
  CodeEmitter& a = rig.e();
  Target native(a.newLabel("native"), CallTargetKind::DIRECT, "native");
  Callee m;
  m.kinds = {K::INT, K::INT, K::DOUBLE, K::DOUBLE};
  m.classObject = &rig.slotTarget();
  Symbol* slot = rig.slotTarget().asmSymbol();
  auto* done = a.newLabel("done");
  a.mov(GPR::RSI, Number(static_cast<int64_t>(-1)));  // not the class object
  a.mov(Register32::ECX, Number(7));
  a.mov(Register32::EDX, Number(4));
  a.mov(GPR::RAX, Number(static_cast<int64_t>(0x4008000000000000LL)));  // 3.0
  a.movq(XMM::XMM0, GPR::RAX);
  a.mov(GPR::RAX, Number(static_cast<int64_t>(0x4014000000000000LL)));  // 5.0
  a.movq(XMM::XMM1, GPR::RAX);
  a.push(0x5eed);  // a value deeper on the operand stack
  GPR saved = rig.callLowering().prepareNativeCall(m, GPR::R15);
  EXPECT_EQ(saved, GPR::R14);
  a.call(static_cast<qkrn::assembler::Label*>(native.asmSymbol()));
  a.mov(GPR::RSP, GPR::R14);
  a.push(GPR::RAX);
  a.jmp(done);
  // rax = [rdi = r15] + 10 [rsi = class object] + 100 edx + 1000 xmm0
  //       + 10^4 ecx + 10^5 xmm1 + 10^6 (rsp mod 16)
  a.bind(static_cast<qkrn::assembler::Label*>(native.asmSymbol()));
  a.mov(Register32::R9D, Register32::ECX);
  a.imul(GPR::R9, GPR::R9, 10000);
  a.xor_(Register32::EAX, Register32::EAX);
  a.cmp(GPR::RDI, GPR::R15);
  a.set(CC::E, Register8::AL);
  a.xor_(Register32::ECX, Register32::ECX);
  a.cmp(GPR::RSI, AddrMode::M(Width::QWORD, slot));
  a.set(CC::E, Register8::CL);
  a.imul(Register32::ECX, Register32::ECX, 10);
  a.add(Register32::EAX, Register32::ECX);
  a.imul(Register32::EDX, Register32::EDX, 100);
  a.add(Register32::EAX, Register32::EDX);
  a.add(GPR::RAX, GPR::R9);
  a.cvttsd2si(GPR::R10, XMM::XMM0);
  a.imul(GPR::R10, GPR::R10, 1000);
  a.add(GPR::RAX, GPR::R10);
  a.cvttsd2si(GPR::R10, XMM::XMM1);
  a.imul(GPR::R10, GPR::R10, 100000);
  a.add(GPR::RAX, GPR::R10);
  a.mov(GPR::R10, GPR::RSP);
  a.and_(GPR::R10, 15);
  a.imul(GPR::R10, GPR::R10, 1000000);
  a.add(GPR::RAX, GPR::R10);
  a.ret(0);
  a.bind(done);
  a.xor_(Register32::R14D, Register32::R14D);
  RunResult r = rig.run({}, 2);
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], 1u + 10u + 700u + 3000u + 40000u + 500000u + 8000000u);
  EXPECT_EQ(r.out[1], 0x5eedu);
  EXPECT_EQ(r.leftoverBytes, 0);
}

// Forwarding the incoming stack arguments of a method with six ints (two
// on the stack under VEX) to a new aligned area.
TEST(ForwardArguments, PushesTheStackArgumentsFromTheFrame) {
  Rig rig(realOptions());
  Callee m;
  m.kinds = std::vector<K>(6, K::INT);
  EXPECT_EQ(rig.callLowering().forwardIncomingArguments(m), GPR::RBX);
  int32_t base = rig.frame().incomingArgumentBase();
  std::string expected =
      "mov rbx, rsp\nsub rsp, 16\nand rsp, -16\nadd rsp, 16\n"
      "push qword ptr [rbp+" +
      std::to_string(base + 8) + "]\npush qword ptr [rbp+" + std::to_string(base) + "]\n";
  EXPECT_EQ(hexBytes(rig.bytes()), hexBytes(gasAmd64().assemble(expected + Rig::dataText()).bytes))
      << expected;
}

// Array stores, loads and the length on the processor, on an array of four
// elements in the thread record's spare area: every kind round-trips, a
// reference store calls the store check (counted by its entry) and a
// primitive one does not; indexes -1 and 4 raise the bounds exception.
TEST(RunArrays, StoreLoadLengthAndBounds) {
  struct Case {
    K kind;
    uint64_t value;
    uint64_t expected;
    uint64_t checks;
  };
  std::vector<Case> cases{
      {K::BYTE, 0x80, 0xffffffffffffff80ULL, 0},
      {K::BOOLEAN, 1, 1, 0},
      {K::CHAR, 0xfffe, 0xfffe, 0},
      {K::SHORT, 0x8001, 0xffffffffffff8001ULL, 0},
      {K::INT, 0x12345678, 0x12345678, 0},
      {K::LONG, 0x8000000000000002ULL, 0x8000000000000002ULL, 0},
      {K::FLOAT, 0x3fc00000, 0x3fc00000, 0},
      {K::DOUBLE, 0x3ff8000000000000ULL, 0x3ff8000000000000ULL, 0},
      {K::CLASS, 0x4441, 0x4441, 1},
      {K::INTERFACE, 0x5551, 0x5551, 1},
  };
  auto body = [](RuntimeEntry entry, CodeEmitter& a) {
    if (entry == RuntimeEntry::VR_ThrowArrayIndexOutOfBoundsException) {
      a.mov(Register32::R14D, Number(55));
      a.jmp(GPR::R12);
    } else {
      if (entry == RuntimeEntry::VR_CheckArrayStore) {
        a.add(AddrMode::M(Width::QWORD, GPR::R15, 0x900), 1);
      }
      a.ret(0);
    }
  };
  for (const Case& c : cases) {
    RigOptions o = realOptions();
    o.entryBody = body;
    Rig rig(o);
    CodeEmitter& a = rig.e();
    const bool wide = slots(c.kind) == 2;
    a.mov(AddrMode::M(Width::DWORD, GPR::R15, 0x120), 4);  // the length
    a.lea(GPR::RSI, AddrMode::M(GPR::R15, 0x111));         // the array
    a.push(GPR::RSI);
    a.push(2);
    if (wide) a.push(0);
    a.push(AddrMode::M(Width::QWORD, GPR::RBP, 0));
    rig.checks().arrayStore(c.kind);
    a.lea(GPR::RSI, AddrMode::M(GPR::R15, 0x111));
    a.push(GPR::RSI);
    a.push(2);
    rig.checks().arrayLoad(c.kind);
    if (wide) {
      a.pop(GPR::RAX);
      a.pop(GPR::RCX);
      a.push(GPR::RAX);
    }
    a.lea(GPR::RSI, AddrMode::M(GPR::R15, 0x111));
    a.push(GPR::RSI);
    rig.checks().arrayLength();
    a.push(AddrMode::M(Width::QWORD, GPR::R15, 0x900));
    a.xor_(Register32::R14D, Register32::R14D);
    RunResult r = rig.run({}, 3, {c.value});
    ASSERT_EQ(r.exitCode, 0u) << nameOf(c.kind);
    EXPECT_EQ(r.out[0], c.checks) << nameOf(c.kind);
    EXPECT_EQ(r.out[1] & 0xffffffffu, 4u) << nameOf(c.kind);
    const uint64_t mask = slots(c.kind) == 2 || isReference(c.kind) ? ~uint64_t{0} : 0xffffffffu;
    EXPECT_EQ(r.out[2] & mask, c.expected & mask) << nameOf(c.kind);
    EXPECT_EQ(r.leftoverBytes, 0) << nameOf(c.kind);
  }
  for (int64_t index : {-1, 4}) {
    RigOptions o = realOptions();
    o.entryBody = body;
    Rig rig(o);
    CodeEmitter& a = rig.e();
    a.mov(AddrMode::M(Width::DWORD, GPR::R15, 0x120), 4);
    a.lea(GPR::RSI, AddrMode::M(GPR::R15, 0x111));
    a.push(GPR::RSI);
    a.mov(GPR::RAX, Number(index));
    a.push(GPR::RAX);
    rig.checks().arrayLoad(K::INT);
    a.xor_(Register32::R14D, Register32::R14D);
    RunResult r = rig.run({}, 1);
    EXPECT_EQ(r.exitCode, 55u) << index;
  }
}

// Field accesses and class initialisation: getstatic and putstatic test
// the declaring class's initialised word when its hierarchy has a static
// initialiser; getfield of the same class does not.
TEST(FieldInitialisation, StaticAccessInitialisesInstanceAccessDoesNot) {
  struct Field final : CodeGenField {
    const CodeGenClass& owner;
    const CallTarget* at;
    explicit Field(const CodeGenClass& c, const CallTarget* s) : owner(c), at(s) {}
    const CodeGenClass& declaringClass() const override { return owner; }
    K kind() const override { return K::INT; }
    int32_t offset() const override { return 0x28; }
    const CallTarget* symbol() const override { return at; }
  };
  const std::string init = "cmp qword ptr [rip+slot+0x50], 0\n{disp32} jnz done\n" + kStart +
                           "lea rcx, [rip+slot]\n" + kClear +
                           "call rt_Q2J_INIT_CLASS\nmov rsp, r14\ndone:\n";
  for (int form = 0; form < 3; ++form) {
    Rig rig(realOptions());
    ObjClass cls(K::CLASS, &rig.slotTarget());
    cls.init = true;
    Field f(cls, &rig.slotTarget());
    std::string expected;
    if (form == 0) {
      rig.checks().getStaticField(f, cls, K::INT);
      expected = init + "mov ecx, dword ptr [rip+slot]\npush rcx\n";
    } else if (form == 1) {
      rig.checks().putStaticField(f, cls, K::INT);
      expected = init + "pop rdx\nmov dword ptr [rip+slot], edx\n";
    } else {
      rig.checks().getInstanceField(f, K::INT);
      expected = "pop rbx\n" + nullCheckText("rbx") + "mov ecx, dword ptr [rbx+0x27]\npush rcx\n";
    }
    std::string source = expected + Rig::dataText() + entriesText(rig);
    EXPECT_EQ(hexBytes(rig.bytes()), hexBytes(gasAmd64().assemble(source).bytes)) << source;
  }
}

// Without the fatal-error reports, unmanaged failures emit nothing.
TEST(FatalError, NothingWhenReportsAreOff) {
  RigOptions o = realOptions();
  o.convention = CC::UNMANAGED;
  o.fatalErrorReports = false;
  Rig rig(o);
  rig.callLowering().emitFatalError("NullPointerException");
  EXPECT_TRUE(rig.record().dataTables().empty());
  EXPECT_TRUE(rig.entriesUsed().empty());
  EXPECT_EQ(hexBytes(rig.bytes()), hexBytes(gasAmd64().assemble(Rig::dataText()).bytes));
}

// instanceof and checkcast on the processor against type descriptors built
// in the thread record's spare area: an object of depth D whose display
// holds the tested class at level L (the display above D is zero), for L up
// to 8 across the inline and overflow displays.
TEST(RunTypeTests, DisplayByDepth) {
  struct Case {
    int32_t objectDepth;
    int32_t classLevel;
    bool is;
  };
  std::vector<Case> cases;
  for (int32_t l = 1; l <= 8; ++l) {
    cases.push_back({l, l, true});
    cases.push_back({l + 1, l, true});
    cases.push_back({l - 1, l, false});
  }
  cases.push_back({8, 3, false});  // a sibling: another class at level 3
  for (const Case& c : cases) {
    for (bool cast : {false, true}) {
      RigOptions o = realOptions();
      o.entryBody = [](RuntimeEntry entry, CodeEmitter& a) {
        if (entry == RuntimeEntry::VR_ThrowClassCastExceptionByObj) {
          a.mov(Register32::R14D, Number(77));
          a.jmp(GPR::R12);
        } else {
          a.ret(0);
        }
      };
      Rig rig(o);
      CodeEmitter& a = rig.e();
      ObjClass cls(K::CLASS, &rig.slotTarget());
      cls.level = c.classLevel;
      // Object header at r15+0x100 (reference +0x11), its descriptor at
      // r15+0x400, the overflow display at r15+0x600.
      const int32_t td = 0x400, overflow = 0x600;
      a.lea(GPR::RAX, AddrMode::M(GPR::R15, td));
      a.mov(AddrMode::M(Width::QWORD, GPR::R15, 0x108), GPR::RAX);
      a.mov(AddrMode::M(Width::DWORD, GPR::R15, td + 0xb4), c.objectDepth);
      a.lea(GPR::RAX, AddrMode::M(GPR::R15, overflow));
      a.mov(AddrMode::M(Width::QWORD, GPR::R15, td + 0xe8), GPR::RAX);
      for (int32_t d = 1; d <= c.objectDepth; ++d) {
        AddrMode entry = d <= 6 ? AddrMode::M(Width::QWORD, GPR::R15, td + 0xb8 + 8 * (d - 1))
                                : AddrMode::M(Width::QWORD, GPR::R15, overflow + 8 * (d - 7));
        if (d == c.classLevel && c.is) {
          a.lea(GPR::RAX, AddrMode::M(rig.slotTarget().asmSymbol()));
        } else {
          a.lea(GPR::RAX, AddrMode::M(GPR::R15, 0x800 + 16 * d));  // another class
        }
        a.mov(entry, GPR::RAX);
      }
      a.lea(GPR::RAX, AddrMode::M(GPR::R15, 0x111));
      a.push(GPR::RAX);
      if (cast) {
        rig.checks().checkCast(cls);
        a.sub(AddrMode::M(Width::QWORD, GPR::RSP), GPR::R15);  // the reference's offset
      } else {
        rig.checks().instanceOf(cls);
      }
      a.xor_(Register32::R14D, Register32::R14D);
      RunResult r = rig.run({}, 1);
      std::string what = "depth " + std::to_string(c.objectDepth) + " level " +
                         std::to_string(c.classLevel) + (cast ? " checkcast" : " instanceof");
      if (!cast) {
        ASSERT_EQ(r.exitCode, 0u) << what;
        EXPECT_EQ(r.out[0], c.is ? 1u : 0u) << what;
      } else if (c.is) {
        ASSERT_EQ(r.exitCode, 0u) << what;
        EXPECT_EQ(r.out[0], 0x111u) << what;
      } else {
        EXPECT_EQ(r.exitCode, 77u) << what;
      }
    }
  }
  // null: instanceof gives 0, checkcast passes it unchanged.
  for (bool cast : {false, true}) {
    Rig rig(realOptions());
    ObjClass cls(K::CLASS, &rig.slotTarget());
    cls.level = 7;
    rig.e().push(0);
    if (cast) {
      rig.checks().checkCast(cls);
    } else {
      rig.checks().instanceOf(cls);
    }
    rig.e().xor_(Register32::R14D, Register32::R14D);
    RunResult r = rig.run({}, 1);
    ASSERT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.out[0], 0u);
  }
}

// A text listing brackets each emitted shape with its markers, nested where
// one shape emits another: the checkcast holds its null test's branch, its
// display walk and the call that throws; the array store holds its checks
// and its runtime call. The markers are comments only: the listing still
// assembles to the machine code of the same operations.
TEST(ListingMarkers, BracketEachShapeSoAListingCanBeFollowed) {
  auto emit = [](Rig& rig, ObjClass& cls) {
    cls.level = 3;
    rig.checks().checkCast(cls);
    rig.checks().instanceOf(cls);
    rig.checks().arrayStore(K::CLASS);
  };
  RigOptions textOptions = realOptions();
  textOptions.text = true;
  Rig text(textOptions);
  ObjClass listed(K::CLASS, &text.slotTarget());
  emit(text, listed);
  const std::vector<std::string> listing = text.listing();

  // The markers in order, indented by their nesting; every "[" is closed.
  std::string markers;
  int depth = 0;
  for (const std::string& line : listing) {
    if (line.rfind("; [ ", 0) == 0) {
      markers += std::string(2 * depth, ' ') + line.substr(4) + "\n";
      ++depth;
    } else if (line == "; ]") {
      ASSERT_GT(depth, 0);
      --depth;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(markers,
            "checkcast demo.Thing\n"
            "  call VR_ThrowClassCastExceptionByObj\n"
            "instanceof demo.Thing\n"
            "null check RBX\n"
            "  call VR_ThrowNullPointerException\n"
            "bounds check\n"
            "  call VR_ThrowArrayIndexOutOfBoundsException\n"
            "call VR_CheckArrayStore\n");

  // The same operations as machine code are what GNU as makes of the
  // listing.
  Rig bytes(realOptions());
  ObjClass emitted(K::CLASS, &bytes.slotTarget());
  emit(bytes, emitted);
  std::string source = qkrn::assembler::testing::listingToGas(listing, true, false);
  EXPECT_EQ(hexBytes(bytes.bytes()), hexBytes(gasAmd64().assemble(source).bytes)) << source;
}

// Fields of every kind through putfield then getfield on an object in the
// thread record's spare area; interface-typed fields are plain references.
TEST(RunFields, PutThenGetEveryKind) {
  struct Field final : CodeGenField {
    const CodeGenClass& owner;
    K k;
    int32_t at;
    Field(const CodeGenClass& c, K kind, int32_t offset) : owner(c), k(kind), at(offset) {}
    const CodeGenClass& declaringClass() const override { return owner; }
    K kind() const override { return k; }
    int32_t offset() const override { return at; }
  };
  struct Case {
    K kind;
    uint64_t value;
    uint64_t expected;  // the slot that getfield pushes
  };
  std::vector<Case> cases{
      {K::BYTE, 0xff, 0xffffffffffffffffULL},
      {K::BOOLEAN, 1, 1},
      {K::CHAR, 0xffff, 0xffff},
      {K::SHORT, 0x8000, 0xffffffffffff8000ULL},
      {K::INT, 0x80000000u, 0xffffffff80000000ULL},
      {K::LONG, 0x8000000000000001ULL, 0x8000000000000001ULL},
      {K::CLASS, 0x12345671, 0x12345671},
      {K::INTERFACE, 0x7654321, 0x7654321},
  };
  for (const Case& c : cases) {
    Rig rig(realOptions());
    CodeEmitter& a = rig.e();
    ObjClass cls(K::CLASS, &rig.slotTarget());
    Field f(cls, c.kind, 0x28);
    const bool wide = slots(c.kind) == 2;
    a.lea(GPR::RBX, AddrMode::M(GPR::R15, 0x111));
    a.push(GPR::RBX);  // for putfield
    if (wide) a.push(0);
    a.push(AddrMode::M(Width::QWORD, GPR::RBP, 0));  // the value from local 0
    rig.checks().putInstanceField(f, c.kind);
    a.push(GPR::RBX);
    rig.checks().getInstanceField(f, c.kind);
    if (wide) {
      a.pop(GPR::RAX);
      a.pop(GPR::RCX);
      a.push(GPR::RAX);
    }
    a.xor_(Register32::R14D, Register32::R14D);
    RunResult r = rig.run({}, 1, {c.value});
    ASSERT_EQ(r.exitCode, 0u) << nameOf(c.kind);
    const uint64_t widths[] = {0, 1, 1, 2, 2, 4, 8, 4, 8, 8, 8, 8};
    const uint64_t width = widths[static_cast<int>(c.kind)];
    const uint64_t mask = width == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    if (c.kind == K::BYTE || c.kind == K::SHORT || c.kind == K::INT) {
      EXPECT_EQ(r.out[0] & 0xffffffffu, c.expected & 0xffffffffu) << nameOf(c.kind);
    } else {
      EXPECT_EQ(r.out[0] & mask, c.expected & mask) << nameOf(c.kind);
    }
  }
}

}  // namespace
}  // namespace qjit::be386::testing

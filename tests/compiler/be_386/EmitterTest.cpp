// The code emitter's and the operation emitter's sequences: each template,
// emitted into a segment, gives the bytes GNU as gives for its expected
// instructions; the sequences run on the processor give Java's results at the
// edge values (division by -1 and 0, NaN and infinities, shifts past the
// width, unordered compares, switch bounds); and the refusals fail with their
// texts.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/assembler/differential/ListingToGas.h"
#include "tests/assembler/support/AsmTesting.h"
#include "tests/compiler/be_386/EmitterRig.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386::testing {
namespace {

using qjit::testing::failureOf;
using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::Register32;
using qkrn::assembler::md::XMM;
using Conv = fe_jbc::ConversionOpcode;
using Cond = fe_jbc::BranchCondition;
using Op = ArithmeticOp;

// The calls of the recording lowering in GNU as text.
std::string callOf(RuntimeEntry e) {
  // The ordinal is raised by one because an exit code of 0 means that the code ran to its end: the
  // entry with ordinal 0 leaves 1 in r14d. The jump leaves the emitted code for good, so nothing
  // after a recorded call is executed in a run.
  return "mov r14d, " + std::to_string(static_cast<int>(e) + 1) + "\njmp r12\n";
}
// Fatal errors of unmanaged code share this one number, whatever their text. The null case with
// CC::C in ChecksRaiseTheirExceptions expects the same 999 from a run, so the two must change
// together.
const std::string kFatal = "mov r14d, 999\njmp r12\n";

// A class descriptor of a kind, optionally using the interface form.
class TestClass final : public CodeGenClass {
 public:
  // Tests set these fields directly. With the defaults the descriptor is a plain class without
  // interface form and without a symbol.
  K kind = K::CLASS;
  bool metaInterfaceTable = false;
  // Not owned, and null unless a test sets it. TypeIndexIsAFixupOfTheClassSymbol uses a descriptor
  // left at null to provoke a refusal.
  const CallTarget* target = nullptr;
  TypeKind typeKind() const override { return kind; }
  bool usesMetaInterfaceTable() const override { return metaInterfaceTable; }
  const CallTarget* symbol() const override { return target; }
};

// One emitted sequence and its expected instructions. The emit function is called on a new rig
// each time, once for EqualGnuAs and twice for the listing test, so it must not carry state from
// one call to the next.
struct TemplateCase {
  // Becomes the suffix of the gtest name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  RigOptions options;
  std::function<void(Rig&)> emit;
  // Since the data text is appended before assembling, the instructions may refer to its labels,
  // such as slot, multi, flipF and flipD. Labels defined here must not clash with those.
  std::string expected;  // GNU as text; the runtime data follows
  // Why the kernel's listing cannot denote this code, if it cannot.
  const char* listingFault = nullptr;
};

// Builds the table for both parameterized tests. The {disp32} prefixes in the expected texts make
// GNU as use the four-byte displacement that the emitter writes. Without them as would pick the
// two-byte form for a near label, and the bytes would differ although the instructions mean the
// same.
std::vector<TemplateCase> templateCases() {
  const RigOptions managed{};
  const RigOptions unmanaged{.convention = CC::C};
  const RigOptions baad{.baadFood = true};
  const RigOptions enrich{.enrichment = true};
  const std::string throwNpe = callOf(RuntimeEntry::VR_ThrowNullPointerException);
  const std::string throwArith = callOf(RuntimeEntry::VR_ThrowArithmeticException);
  // A poll is two loads: the first fetches the trap address from the thread record in r15, the
  // second reads through it. What is read does not matter; the second load exists to fault while
  // the trap page is protected.
  const std::string poll = "mov rax, qword ptr [r15+0x220]\nmov rax, qword ptr [rax]\n";
  const std::string pollRbx = "mov rbx, qword ptr [r15+0x220]\nmov rbx, qword ptr [rbx]\n";
  return {
      // ---------------------------------------------------- code emitter
      {"DropLongTwoWithScratchPopsFourSlots", managed,
       [](Rig& r) { r.e().drop(K::LONG, 2, GPR::RCX); }, "pop rcx\npop rcx\npop rcx\npop rcx\n"},
      {"DropLongThreeWithScratchAddsToRsp", managed,
       [](Rig& r) { r.e().drop(K::LONG, 3, GPR::RCX); }, "add rsp, 48\n"},
      {"DropWithoutScratchAddsToRsp", managed, [](Rig& r) { r.e().drop(K::INT, 1); },
       "add rsp, 8\n"},
      {"ReserveFourPushesRax", managed, [](Rig& r) { r.e().reserve(4); },
       "push rax\npush rax\npush rax\npush rax\n"},
      {"ReserveFiveAddsMinus40", managed, [](Rig& r) { r.e().reserve(5); }, "add rsp, -40\n"},
      {"StackSlotOperands", managed,
       [](Rig& r) {
         // The index counts values of the kind, not slots. A DOUBLE takes two slots, so index 1
         // lies at 1 * 16 = 16 bytes, and INT index 2 lies at 2 * 8 = 16. The operand is relative
         // to the rsp of the moment: the push before the second line moves what it names.
         r.e().push(r.e().stackSlot(K::DOUBLE, 1));
         r.e().mov(Register32::EAX, r.e().stackSlot(K::INT, 2));
         r.e().push(r.e().stackTop(K::CLASS));
       },
       "push qword ptr [rsp+16]\nmov eax, dword ptr [rsp+16]\npush qword ptr [rsp]\n"},
      {"PairsPopLowFirstAndPushHighFirst", managed,
       [](Rig& r) {
         // The register named second holds the low half. Popping it first and pushing it last both
         // put the low half in the top slot, so a pair pushed by one call can be popped by the
         // other.
         r.e().popPair(RegisterPair::RDX_RAX);
         r.e().pushPair(RegisterPair::RBX_RCX);
       },
       "pop rax\npop rdx\npush rbx\npush rcx\n"},
      {"PushFromMemoryByKind", managed,
       [](Rig& r) {
         AddrMode src = AddrMode::M(GPR::RSI, 0x10);
         // Kinds narrower than a slot go through the scratch register, because a push from memory
         // would take eight bytes. CHAR is zero-extended, the other sub-int kinds are
         // sign-extended to 32 bits, and the 32-bit write clears the upper half. LONG pushes a
         // filler slot first, so that its value ends on top, and CLASS is pushed straight from
         // memory.
         for (K k : {K::BOOLEAN, K::BYTE, K::SHORT, K::CHAR, K::INT, K::FLOAT, K::LONG, K::CLASS}) {
           r.e().pushFromMemory(k, src, GPR::RDX, false);
         }
       },
       "movsx edx, byte ptr [rsi+16]\npush rdx\nmovsx edx, byte ptr [rsi+16]\npush rdx\n"
       "movsx edx, word ptr [rsi+16]\npush rdx\nmovzx edx, word ptr [rsi+16]\npush rdx\n"
       "mov edx, dword ptr [rsi+16]\npush rdx\nmov edx, dword ptr [rsi+16]\npush rdx\n"
       "push r11\npush qword ptr [rsi+16]\npush qword ptr [rsi+16]\n"},
      {"FillerUnderBaadFood", baad,
       [](Rig& r) {
         // With the option set, the filler slot of a two-slot value gets a recognizable pattern
         // instead of whatever r11 holds. The pattern is a 32-bit immediate, which the processor
         // sign-extends, hence the leading ffffffff.
         r.e().pushFromMemory(K::DOUBLE, AddrMode::M(GPR::RSI), GPR::RDX, false);
         r.e().fillUnused(r.e().stackTop());
       },
       "push 0xffffffffbaadf00d\npush qword ptr [rsi]\n"
       "mov qword ptr [rsp], 0xffffffffbaadf00d\n"},
      {"StoresByKind", managed,
       [](Rig& r) {
         AddrMode dst = AddrMode::M(GPR::RDI, 8);
         // The kind alone selects the width of the store: four bytes for INT, two for CHAR, one
         // for BOOLEAN, eight for LONG and ARRAY. RCX is the source throughout, and LONG needs no
         // second register.
         for (K k : {K::INT, K::CHAR, K::BOOLEAN, K::LONG, K::ARRAY}) {
           r.e().store(k, GPR::RCX, std::nullopt, dst, false);
         }
       },
       "mov dword ptr [rdi+8], ecx\nmov word ptr [rdi+8], cx\nmov byte ptr [rdi+8], cl\n"
       "mov qword ptr [rdi+8], rcx\nmov qword ptr [rdi+8], rcx\n"},
      {"VolatileIntStoreIsFollowedByTheFence", managed,
       [](Rig& r) { r.e().store(K::INT, GPR::RCX, std::nullopt, AddrMode::M(GPR::RDI), true); },
       "mov dword ptr [rdi], ecx\ncmp qword ptr [rip+multi], 0\n{disp32} jz skip\n"
       "lock add qword ptr [rsp], 0\nskip:\n"},
      {"ZeroFillOf24BytesIsThreeStores", managed,
       [](Rig& r) { r.e().zeroFill(GPR::RDI, 24, GPR::RSI, GPR::RAX); },
       "xor rax, rax\nmov qword ptr [rdi], rax\nmov qword ptr [rdi+8], rax\n"
       "mov qword ptr [rdi+16], rax\n"},
      {"ZeroFillOf32BytesIsALoop", managed,
       [](Rig& r) { r.e().zeroFill(GPR::RDI, 32, GPR::RSI, GPR::RAX); },
       "xor rax, rax\nlea rsi, [rdi+32]\nagain: sub rsi, 8\nmov qword ptr [rsi], rax\n"
       "cmp rsi, rdi\n{disp32} jg again\n"},
      {"XmmSaveAndRestoreRuns", managed,
       [](Rig& r) {
         // Three registers of 16 bytes take 48. The first in the list lands at the highest
         // address, 48 - 16 = 32, and the last at rsp. Restoring finds its offsets from the list
         // again, so it must get the same registers in the same order.
         const XMM list[] = {XMM::XMM6, XMM::XMM7, XMM::XMM12};
         r.e().saveXmms(list);
         r.e().restoreXmms(list);
       },
       "sub rsp, 48\nmovdqu xmmword ptr [rsp+32], xmm6\nmovdqu xmmword ptr [rsp+16], xmm7\n"
       "movdqu xmmword ptr [rsp], xmm12\nmovdqu xmm12, xmmword ptr [rsp]\n"
       "movdqu xmm7, xmmword ptr [rsp+16]\nmovdqu xmm6, xmmword ptr [rsp+32]\nadd rsp, 48\n"},
      {"NullCheckThrowsInManagedCode", managed,
       [](Rig& r) { r.e().nullCheck(r.e().stackTop(K::CLASS)); },
       "cmp qword ptr [rsp], 0\n{disp32} jnz ok\n" + throwNpe + "ok:\n"},
      {"NullCheckReportsInUnmanagedCode", unmanaged, [](Rig& r) { r.e().nullCheck(GPR::RDX); },
       "cmp rdx, 0\n{disp32} jnz ok\n" + kFatal + "ok:\n"},
      {"BoundsCheckIsUnsigned", managed, [](Rig& r) { r.e().boundsCheck(GPR::RDX, GPR::RCX); },
       "cmp ecx, dword ptr [rdx+15]\n{disp32} jb ok\n" +
           callOf(RuntimeEntry::VR_ThrowArrayIndexOutOfBoundsException) + "ok:\n"},
      {"OperandsOfFieldsArraysAndDescriptors", managed,
       [](Rig& r) {
         // A reference has its low bit set, and the displacement takes that one back: field offset
         // 0x20 is 32, which gives 32 - 1 = 31. The length at 15, the elements from 31 on and the
         // descriptor at -9 follow the same pattern.
         r.e().lea(GPR::RAX, CodeEmitter::fieldOperand(GPR::RDX, 0x20));
         r.e().lea(GPR::RAX, r.e().builtInFieldOperand(GPR::RDX, 2));
         r.e().mov(Register32::EAX, CodeEmitter::arrayLengthOperand(GPR::RDX));
         // The index is scaled by the size of the element: 2 for CHAR, 8 for DOUBLE and CLASS, 1
         // for BOOLEAN. The first element lies at the same displacement, 31, in each of these
         // cases.
         r.e().mov(qkrn::assembler::md::Register16::AX,
                   CodeEmitter::arrayElementOperand(GPR::RDX, GPR::RCX, K::CHAR));
         r.e().mov(GPR::RAX, CodeEmitter::arrayElementOperand(GPR::RDX, GPR::RCX, K::DOUBLE));
         r.e().mov(GPR::RAX, CodeEmitter::typeDescriptorOperand(GPR::RDX));
         r.e().mov(GPR::RAX, CodeEmitter::arrayElementOperand(GPR::RDX, GPR::RCX, K::CLASS));
         r.e().mov(qkrn::assembler::md::Register8::AL,
                   CodeEmitter::arrayElementOperand(GPR::RDX, GPR::RCX, K::BOOLEAN));
       },
       "lea rax, [rdx+31]\nlea rax, [rdx+79]\nmov eax, dword ptr [rdx+15]\n"
       "mov ax, word ptr [rdx+rcx*2+31]\nmov rax, qword ptr [rdx+rcx*8+31]\n"
       "mov rax, qword ptr [rdx-9]\nmov rax, qword ptr [rdx+rcx*8+31]\n"
       "mov al, byte ptr [rdx+rcx+31]\n"},
      {"SymbolOperandsByTargetKind", managed,
       [](Rig& r) {
         // The rig's own target is changed in place below. That stays local to this case, since
         // every call of the lambda gets its own rig.
         Target& t = r.slotTarget();
         r.e().mov(GPR::RCX, r.e().symbolOperand(t, GPR::RAX).as(Width::QWORD));
         // For an INDIRECT target the slot holds the address of the symbol. An operand therefore
         // costs a load into the scratch register first, while pushing or comparing the address
         // can use the slot itself as a memory operand.
         t.set(t.asmSymbol(), CallTargetKind::INDIRECT);
         r.e().mov(GPR::RCX, r.e().symbolOperand(t, GPR::RAX).as(Width::QWORD));
         r.e().pushSymbolAddress(t, std::nullopt);
         r.e().compareWithAddress(GPR::RDX, t);
         // A FAR target may lie outside the reach of a rip-relative operand, so its full 64-bit
         // address is loaded with movabs. This takes a register even for a mere push; the refusal
         // test below covers a push without one.
         t.set(t.asmSymbol(), CallTargetKind::FAR);
         r.e().mov(GPR::RCX, r.e().symbolOperand(t, GPR::RAX).as(Width::QWORD));
         r.e().loadSymbolAddress(GPR::RBX, t);
         t.set(t.asmSymbol(), CallTargetKind::DIRECT);
         // With no scratch register given, a DIRECT target goes through r11, and so does the
         // comparison two lines down. A caller cannot keep a live value in r11 across these calls.
         r.e().pushSymbolAddress(t, std::nullopt);
         r.e().loadSymbolAddress(GPR::RBX, t);
         r.e().compareWithAddress(GPR::RDX, t);
       },
       "mov rcx, qword ptr [rip+slot]\n"
       "mov rax, qword ptr [rip+slot]\nmov rcx, qword ptr [rax]\n"
       "push qword ptr [rip+slot]\ncmp rdx, qword ptr [rip+slot]\n"
       "movabs rax, offset slot\nmov rcx, qword ptr [rax]\nmovabs rbx, offset slot\n"
       "lea r11, [rip+slot]\npush r11\nlea rbx, [rip+slot]\n"
       "lea r11, [rip+slot]\ncmp rdx, r11\n"},
      {"ToReferenceShiftsTheInterfaceForm", managed,
       [](Rig& r) { r.e().checkStackTop(K::INTERFACE); },
       "test qword ptr [rsp], 1\n{disp32} jnz done\nsar qword ptr [rsp], 16\ndone:\n"},
      {"EnrichmentCheckReportsWithItsMessage", enrich,
       [](Rig& r) { r.e().checkReference(GPR::RDX); },
       "test rdx, rdx\n{disp32} jz ok\ntest rdx, 1\n{disp32} jnz ok\n" +
           callOf(RuntimeEntry::VR_FatalError) + "ok:\n"},
      {"NoEnrichmentCheckWithoutTheOption", managed,
       [](Rig& r) {
         // Neither check emits a byte without the option. The nop gives the case some code of its
         // own, so that equal bytes show that nothing was emitted ahead of it.
         r.e().checkReference(GPR::RDX);
         r.e().checkStackTopReference();
         r.e().nop();
       },
       "nop\n"},
      {"PollInGcAwareCode", managed, [](Rig& r) { r.e().gcPoll(GPR::RAX, true); },
       "push rax\n" + poll + "pop rax\n"},
      {"NoPollInUnmanagedCode", unmanaged,
       [](Rig& r) {
         // The request for a poll is dropped because of the method's calling convention; the lone
         // nop shows it.
         r.e().gcPoll(GPR::RAX, true);
         r.e().nop();
       },
       "nop\n"},
      {"NoPollUnderTheNoPollFlag", RigOptions{.noPoll = true},
       [](Rig& r) {
         // The convention is managed here, so it is the method's noPoll flag that suppresses the
         // poll.
         r.e().gcPoll(GPR::RAX, false);
         r.e().nop();
       },
       "nop\n"},
      {"EnteringTheSafeStateSavesTheContextFirst", managed,
       [](Rig& r) { r.e().enterGcSafe(GPR::RAX); },
       "mov dword ptr [r15+0x100], 128\npush rcx\n" + callOf(RuntimeEntry::VR_SaveContextToEE) +
           "pop rcx\nmov byte ptr [r15+0x218], 0\n"
           "mov rax, qword ptr [r15+0x228]\nmov rax, qword ptr [rax]\n"},
      {"LeavingTheSafeStateMarksUnsafeAndPolls", managed,
       [](Rig& r) { r.e().leaveGcSafe(GPR::RDX); },
       "mov byte ptr [r15+0x218], 1\nmov rdx, qword ptr [r15+0x228]\n"
       "mov rdx, qword ptr [rdx]\n"},
      {"Conversions", managed,
       [](Rig& r) {
         // Each conversion is a single instruction. The width of the memory operand follows the
         // source kind and the register follows the target kind. NaN and values out of range are
         // not handled at this level; convertFloating of the operation emitter adds that for
         // conversions to int and long.
         r.e().convert(K::DOUBLE, K::INT, Register32::EAX, r.e().stackTop(K::DOUBLE));
         r.e().convert(K::FLOAT, K::LONG, GPR::RAX, r.e().stackTop(K::FLOAT));
         r.e().convert(K::INT, K::DOUBLE, XMM::XMM0, r.e().stackTop(K::INT));
         r.e().convert(K::LONG, K::FLOAT, XMM::XMM1, r.e().stackTop(K::LONG));
         r.e().convert(K::FLOAT, K::DOUBLE, XMM::XMM0, r.e().stackTop(K::FLOAT));
         r.e().convert(K::DOUBLE, K::FLOAT, XMM::XMM0, r.e().stackTop(K::DOUBLE));
       },
       "cvttsd2si eax, qword ptr [rsp]\ncvttss2si rax, dword ptr [rsp]\n"
       "cvtsi2sd xmm0, dword ptr [rsp]\ncvtsi2ss xmm1, qword ptr [rsp]\n"
       "cvtss2sd xmm0, dword ptr [rsp]\ncvtsd2ss xmm0, qword ptr [rsp]\n"},
      {"TargetOperationsOfX8664", managed,
       [](Rig& r) {
         CodeEmitter& e = r.e();
         // A word on the operand stack takes two slots, as a long does. The filler push comes
         // first, then the address formed in r11, so that the address is on top.
         e.pushWordAddress(r.slotTarget(), GPR::RAX);
         e.pushInt64At(GPR::RSI);
         e.store64At(GPR::RDI, std::nullopt, GPR::RCX);
         e.move32(GPR::RDX, AddrMode::M(GPR::RSI, 4));
         // The counterpart of a word push: the first register takes the value, and the second one
         // takes the filler and is overwritten.
         e.popWordValue(GPR::RAX, GPR::RDX);
         e.pushWordRegister(GPR::RBX);
         e.loadIndirect(GPR::RBX);
         e.storeXmm(K::FLOAT, AddrMode::M(Width::DWORD, GPR::RDI), XMM::XMM2);
         e.loadXmm(K::DOUBLE, XMM::XMM3, AddrMode::M(Width::QWORD, GPR::RDI));
         // As a LONG the address gets a filler slot beneath it, here a push of rax; as an INT, in
         // the next line, it is one slot.
         e.pushAddressValue(r.slotTarget(), K::LONG, GPR::RAX);
         e.pushAddressValue(r.slotTarget(), K::INT, GPR::RAX);
         // Adds nothing to the expected text: the pop that follows there belongs to popValue.
         e.roundFloating(K::FLOAT);
         // A DOUBLE uses both registers, value first and filler second. For the INT in the next
         // line the second register stays untouched.
         e.popValue(K::DOUBLE, GPR::RAX, GPR::RCX);
         e.popValue(K::INT, GPR::RDX, GPR::RCX);
         e.dropWords(3);
       },
       "push r11\nlea r11, [rip+slot]\npush r11\npush r11\npush qword ptr [rsi]\n"
       "mov qword ptr [rdi], rcx\nmov edx, dword ptr [rsi+4]\npop rax\npop rdx\n"
       "push r11\npush rbx\nmov rbx, qword ptr [rbx]\nmovss dword ptr [rdi], xmm2\n"
       "movsd xmm3, qword ptr [rdi]\npush rax\nlea r11, [rip+slot]\npush r11\n"
       "lea r11, [rip+slot]\npush r11\npop rax\npop rcx\npop rdx\nadd rsp, 24\n"},
      {"ChecksByStaticType", enrich,
       [](Rig& r) {
         // The static type selects the check. An interface, or a class that uses the interface
         // form, gets the test and shift that turn that form into a plain reference, even with the
         // enrichment option on. The last two calls, for the array and the plain class, together
         // add a single enrichment check to the expected text.
         TestClass cls, iface, meta, array;
         iface.kind = K::INTERFACE;
         meta.metaInterfaceTable = true;
         array.kind = K::ARRAY;
         r.e().checkReference(GPR::RDX, iface);
         r.e().checkStackTop(meta);
         r.e().checkReference(GPR::RDX, array);
         r.e().checkReference(GPR::RDX, cls);
       },
       "test rdx, 1\n{disp32} jnz d1\nsar rdx, 16\nd1:\n"
       "test qword ptr [rsp], 1\n{disp32} jnz d2\nsar qword ptr [rsp], 16\nd2:\n"
       "test rdx, rdx\n{disp32} jz ok\ntest rdx, 1\n{disp32} jnz ok\n" +
           callOf(RuntimeEntry::VR_FatalError) + "ok:\n"},
      // ----------------------------------------------- operation emitter
      {"PushIntKeepsTheUpperHalfZero", managed,
       [](Rig& r) {
         // A push of an immediate sign-extends it to 64 bits, which is right for 7 but would fill
         // the upper half with ones for -1. Negative values therefore go through eax, where the
         // 32-bit write clears the upper half. The bits of 1.0f, 0x3f800000, are positive as an
         // int and can be pushed directly.
         r.op().pushInt(7);
         r.op().pushInt(-1);
         r.op().pushFloat(1.0f);
       },
       "push 7\nmov eax, -1\npush rax\npush 0x3f800000\n"},
      {"PushLongAndDouble", managed,
       [](Rig& r) {
         // -2 fits a sign-extended 32-bit immediate and gets the short form of mov. The bits of
         // 2.0 do not fit and need movabs.
         r.op().pushLong(-2);
         r.op().pushDouble(2.0);
       },
       "mov rax, -2\npush r11\npush rax\nmovabs rax, 0x4000000000000000\npush r11\npush rax\n"},
      {"PushLongOfUnsigned32BitValue", managed,
       [](Rig& r) {
         // Both values fit in 32 bits only as unsigned numbers. The short form would sign-extend
         // 0x80000000 to 0xffffffff80000000, so they have to take the 64-bit immediate.
         r.op().pushLong(0x80000000LL);
         r.op().pushLong(0xffffffffLL);
       },
       "movabs rax, 0x80000000\npush r11\npush rax\nmovabs rax, 0xffffffff\npush r11\npush rax\n"},
      {"LocalsAreWholeSlots", managed,
       [](Rig& r) {
         // Local n lies at rbp + 8 * n. A wide local keeps its whole value in the slot of its own
         // index: loading pushes a filler and then that slot, and storing pops the value into it
         // and discards the filler into rax.
         r.op().loadLocal(1);
         r.op().storeLocal(2);
         r.op().loadWideLocal(2);
         r.op().storeWideLocal(0);
       },
       "push qword ptr [rbp+8]\npop qword ptr [rbp+16]\npush r11\npush qword ptr [rbp+16]\n"
       "pop qword ptr [rbp]\npop rax\n"},
      {"IincStoresTheWholeSlot", managed, [](Rig& r) { r.op().increment(3, -300); },
       "mov eax, dword ptr [rbp+24]\nadd eax, -300\nmov qword ptr [rbp+24], rax\n"},
      {"StackShuffles", managed,
       [](Rig& r) {
         // The shuffles move slots and know nothing of kinds, so the filler of a long travels with
         // its value. dup2 pushes [rsp+8] twice: with a on top of b the first push copies b, which
         // moves a to rsp+8, where the second push finds it.
         for (int32_t o :
              {OperationEmitter::kDup, OperationEmitter::kDupX1, OperationEmitter::kDupX2,
               OperationEmitter::kDup2, OperationEmitter::kDup2X1, OperationEmitter::kDup2X2}) {
           r.op().dup(o);
         }
         r.op().swap();
         r.op().pop(OperationEmitter::kPop2);
       },
       "push qword ptr [rsp]\n"
       "pop rax\npop rcx\npush rax\npush rcx\npush rax\n"
       "pop rax\npop rcx\npop rdx\npush rax\npush rdx\npush rcx\npush rax\n"
       "push qword ptr [rsp+8]\npush qword ptr [rsp+8]\n"
       "pop rax\npop rcx\npop rdx\npush rcx\npush rax\npush rdx\npush rcx\npush rax\n"
       "pop rax\npop rcx\npop rdx\npop rbx\npush rcx\npush rax\npush rbx\npush rdx\npush rcx\n"
       "push rax\n"
       "pop rax\npop rcx\npush rax\npush rcx\n"
       "pop rax\npop rax\n"},
      {"IntArithmeticWritesWholeSlots", managed,
       [](Rig& r) {
         // The right operand is on top and goes to rcx, so that cl can serve as the shift count
         // and the left operand is in eax for the result. The 32-bit operations clear the upper
         // half of rax, and the push then writes a clean slot.
         for (int32_t o : {Op::ADD, Op::MUL, Op::USHR}) r.op().intOp(o);
         r.op().intOp(Op::NEG);
       },
       "pop rcx\npop rax\nadd eax, ecx\npush rax\npop rcx\npop rax\nimul eax, ecx\npush rax\n"
       "pop rcx\npop rax\nshr eax, cl\npush rax\npop rax\nneg eax\npush rax\n"},
      {"IntDivisionComparesWithMinusOneFirst", managed, [](Rig& r) { r.op().intOp(Op::REM); },
       "cmp dword ptr [rsp], 0\n{disp32} jnz ok\n" + throwArith +
           "ok: mov eax, dword ptr [rsp+8]\ncmp dword ptr [rsp], -1\n{disp32} jne divide\n"
           "neg eax\nxor edx, edx\n{disp32} jmp done\ndivide: cdq\nidiv dword ptr [rsp]\n"
           "done: pop rax\nmov qword ptr [rsp], rdx\n"},
      {"LongDivisionComparesWithMinusOneFirst", managed, [](Rig& r) { r.op().longOp(Op::DIV); },
       "cmp qword ptr [rsp], 0\n{disp32} jnz ok\n" + throwArith +
           "ok: mov rax, qword ptr [rsp+16]\ncmp qword ptr [rsp], -1\n{disp32} jne divide\n"
           "neg rax\nxor edx, edx\n{disp32} jmp done\ndivide: cqo\nidiv qword ptr [rsp]\n"
           "done: pop rdx\npop rdx\nmov qword ptr [rsp], rax\n"},
      {"LongArithmetic", managed,
       [](Rig& r) {
         // Only the right operand is popped, value and filler. The operation then works on the
         // left value where it lies, so the filler under it becomes the filler of the result.
         r.op().longOp(Op::SUB);
         r.op().longOp(Op::MUL);
         // The count of a long shift is an int, so a single slot is popped here.
         r.op().longOp(Op::SHL);
         r.op().longOp(Op::NEG);
         // The pops and the mov of -1 after the cmp do not change the flags, so jl and setne still
         // see the comparison. Less keeps the -1, equal gives 0 through setne, and greater gives
         // 1.
         r.op().longOp(Op::CMP);
       },
       "pop rcx\npop rax\nsub qword ptr [rsp], rcx\n"
       "pop rcx\npop rax\nimul rcx, qword ptr [rsp]\nmov qword ptr [rsp], rcx\n"
       "pop rcx\nshl qword ptr [rsp], cl\nneg qword ptr [rsp]\n"
       "pop rcx\npop rax\ncmp qword ptr [rsp], rcx\npop rax\npop rax\nmov eax, -1\n"
       "{disp32} jl done\nsetne al\nmovzx eax, al\ndone: push rax\n"},
      {"FloatArithmeticStoresEightBytes", managed,
       [](Rig& r) {
         // The left operand lies below the right one, at rsp+8. The result goes through eax
         // because movd clears the upper half, so the slot gets a zero-extended value rather than
         // remains of an older one.
         r.op().floatOp(K::FLOAT, Op::ADD);
         // With two slots per DOUBLE the left value is at rsp+16. The two pops remove the right
         // operand, and the result replaces the left one in place.
         r.op().floatOp(K::DOUBLE, Op::DIV);
       },
       "movss xmm0, dword ptr [rsp+8]\naddss xmm0, dword ptr [rsp]\npop rax\n"
       "movd eax, xmm0\nmov qword ptr [rsp], rax\n"
       "movsd xmm0, qword ptr [rsp+16]\ndivsd xmm0, qword ptr [rsp]\npop rax\npop rax\n"
       "movsd qword ptr [rsp], xmm0\n"},
      {"FloatNegationFlipsTheSignBit", managed,
       [](Rig& r) {
         // Negation flips the sign bit with a mask instead of subtracting from zero, since 0.0 -
         // 0.0 is 0.0 while the negation of 0.0 must be -0.0. The memory operands of xorps and
         // xorpd have to be 16-byte aligned, which the runtime data must respect.
         r.op().floatOp(K::FLOAT, Op::NEG);
         r.op().floatOp(K::DOUBLE, Op::NEG);
       },
       "movss xmm0, dword ptr [rsp]\nxorps xmm0, xmmword ptr [rip+flipF]\n"
       "movd eax, xmm0\nmov qword ptr [rsp], rax\n"
       "movsd xmm0, qword ptr [rsp]\nxorpd xmm0, xmmword ptr [rip+flipD]\n"
       "movsd qword ptr [rsp], xmm0\n"},
      {"FloatCompares", managed,
       [](Rig& r) {
         // The flags are saved in rax because the xors would destroy them. In al, bit 0 is carry,
         // bit 2 parity and bit 6 zero, and an unordered compare sets the three of them. For CMPL,
         // bl is 1 when carry and zero are both clear (greater), and cl is 1 when carry is set
         // (less or unordered). NaN thus gives 0 - 1 = -1.
         r.op().floatOp(K::FLOAT, Op::CMPL);
         // CMPG uses the parity of the masked bits. Under 0x41, greater has no bit and unordered
         // has two, both even, so bl is 1. Less and equal have one, so bl is 0. Under 5, less has
         // one bit, so cl is 1, while unordered has two and gives 0. NaN thus yields 1 - 0 = 1.
         r.op().floatOp(K::DOUBLE, Op::CMPG);
       },
       "movss xmm0, dword ptr [rsp+8]\nucomiss xmm0, dword ptr [rsp]\npushfq\npop rax\n"
       "pop rbx\npop rbx\nxor rbx, rbx\nxor rcx, rcx\ntest al, 0x41\nsetz bl\ntest al, 1\n"
       "setnz cl\nsub ebx, ecx\npush rbx\n"
       "movsd xmm0, qword ptr [rsp+16]\nucomisd xmm0, qword ptr [rsp]\npushfq\npop rax\n"
       "pop rbx\npop rbx\npop rbx\npop rbx\nxor rbx, rbx\nxor rcx, rcx\ntest al, 0x41\n"
       "setp bl\ntest al, 5\nsetnp cl\nsub ebx, ecx\npush rbx\n"},
      {"FloatRemainderOnTheX87", managed, [](Rig& r) { r.op().floatOp(K::DOUBLE, Op::REM); },
       "fld qword ptr [rsp]\nfld qword ptr [rsp+16]\npop rax\npop rax\n"
       "again: fprem\nfnstsw ax\ntest ah, 4\n{disp32} jnz again\nfstp st(1)\n"
       "fstp qword ptr [rsp]\n"},
      {"NarrowingAndWordConversions", managed,
       [](Rig& r) {
         r.op().narrow(Conv::I2B);
         r.op().narrow(Conv::I2C);
         r.op().narrow(Conv::I2S);
         // Widening adds a filler slot under the sign-extended value. L2I goes the other way: it
         // pops both slots, and mov eax, eax clears the upper half before the push.
         r.op().convertWord(Conv::I2L);
         r.op().convertWord(Conv::L2I);
       },
       "pop rax\nmovsx eax, al\npush rax\npop rax\nmovzx eax, ax\npush rax\n"
       "pop rax\nmovsx eax, ax\npush rax\n"
       "pop rax\nmovsxd rax, eax\npush r11\npush rax\npop rax\npop rdx\nmov eax, eax\npush rax\n"},
      {"SaturatingDoubleToInt", managed, [](Rig& r) { r.op().convertFloating(Conv::D2I); },
       "cvttsd2si eax, qword ptr [rsp]\ncmp eax, 1\n{disp32} jno finish\n"
       "movsd xmm0, qword ptr [rsp]\npush 0\nucomisd xmm0, qword ptr [rsp]\npop rbx\n"
       "{disp32} jpo notNaN\nmov eax, 0\n{disp32} jmp finish\nnotNaN: {disp32} jc finish\n"
       "mov eax, 0x7fffffff\nfinish: pop rbx\nmov qword ptr [rsp], rax\n"},
      {"FloatToDoubleReservesASlot", managed, [](Rig& r) { r.op().convertFloating(Conv::F2D); },
       "cvtss2sd xmm0, dword ptr [rsp]\npush rax\nmovsd qword ptr [rsp], xmm0\n"},
      {"IntToFloatStoresEightBytes", managed, [](Rig& r) { r.op().convertFloating(Conv::I2F); },
       "cvtsi2ss xmm0, dword ptr [rsp]\nmovd eax, xmm0\nmov qword ptr [rsp], rax\n"},
      {"ForwardBranchHasNoPollBackwardAndSelfBranchesPoll", managed,
       [](Rig& r) {
         r.op().bindLabel(0);
         // The arguments are the offset of the branch itself and then its target. A target behind
         // the branch, such as 0 from 3, gets a poll ahead of the jump, so that a loop can be
         // stopped; the forward branch from 9 to 20 gets none.
         r.op().goTo(3, 0);
         r.op().bindLabel(3);
         r.op().goTo(6, 3);
         r.op().goTo(9, 20);
         r.op().bindLabel(20);
       },
       "L0: " + poll + "{disp32} jmp L0\nL3: " + poll +
           "{disp32} jmp L3\n{disp32} jmp L20\nL20:\n"},
      {"CompareBranchesIntsIn32BitsAndReferencesIn64", managed,
       [](Rig& r) {
         // The first pop takes the right operand, so the compare is written with the second
         // register first; swapping them would turn LT into GT. The last argument selects the
         // 64-bit compare for references.
         r.op().ifCompare(Cond::LT, 3, 10, false);
         r.op().ifCompare(Cond::NE, 6, 10, true);
         r.op().ifZero(Cond::GE, 9, 10);
         r.op().bindLabel(10);
       },
       "pop rax\npop rcx\ncmp ecx, eax\n{disp32} jl L10\npop rax\npop rcx\ncmp rcx, rax\n"
       "{disp32} jnz L10\npop rax\ntest eax, eax\n{disp32} jge L10\nL10:\n"},
      {"LookupSwitchComparesInClassFileOrder", managed,
       [](Rig& r) {
         // The array alternates keys and targets. Key 5 occurs twice, and both compares are
         // emitted in order, so the first match wins and the jump to 40 is not reached. The switch
         // is not told its own offset, and its sequence begins with a poll even for these forward
         // targets.
         const int32_t pairs[] = {5, 20, -1, 30, 5, 40};
         r.op().lookupSwitch(10, pairs);
         // The four labels are bound at the same place, which is why the expected text gets by
         // with a single label L.
         for (int32_t o : {10, 20, 30, 40}) r.op().bindLabel(o);
       },
       poll + "pop rax\ncmp eax, 5\n{disp32} jz L\ncmp eax, -1\n{disp32} jz L\ncmp eax, 5\n"
              "{disp32} jz L\n{disp32} jmp L\nL:\n"},
      {"MonitorsCallTheRuntimeWithTheObject", managed,
       [](Rig& r) {
         // The object is copied to rbx but stays on the stack during the runtime call, and is
         // dropped into rdx only afterwards. The null check reads it from the stack top too.
         r.op().monitorEnter();
         r.op().monitorExit();
       },
       "cmp qword ptr [rsp], 0\n{disp32} jnz ok1\n" + throwNpe + "ok1: mov rbx, qword ptr [rsp]\n" +
           callOf(RuntimeEntry::VR_MonitorEnter) +
           "pop rdx\ncmp qword ptr [rsp], 0\n{disp32} jnz ok2\n" + throwNpe +
           "ok2: mov rbx, qword ptr [rsp]\n" + callOf(RuntimeEntry::VR_MonitorExit) + "pop rdx\n"},
      {"ThrowAndSubroutines", managed,
       [](Rig& r) {
         r.op().athrow();
         // A subroutine call uses the processor's call instruction, whose pushed return address is
         // exactly the one slot that the subroutine expects on the operand stack. ret then jumps
         // through the local where the subroutine stored it, here local 1 at rbp + 8.
         r.op().jsr(12);
         r.op().ret(1);
         r.op().bindLabel(12);
       },
       "pop rax\n" + callOf(RuntimeEntry::VR_Throw) +
           "{disp32} call L12\n"
           "jmp qword ptr [rbp+8]\nL12:\n"},
      {"ReturnValues", managed,
       [](Rig& r) {
         // LONG and CLASS are returned in rax, with the filler of the long popped into rbx; FLOAT
         // is loaded into xmm0 before its slot is popped. VOID adds no instruction.
         r.op().returnValue(K::LONG, true);
         r.op().returnValue(K::FLOAT, true);
         r.op().returnValue(K::CLASS, true);
         r.op().returnValue(K::VOID, true);
       },
       "pop rax\npop rbx\nmovss xmm0, dword ptr [rsp]\npop rax\npop rax\n"},
      {"LazyConstantCallsItsEntryOnce", managed,
       [](Rig& r) {
         // The resolved object lies in the second word of the record, at slot + 8. A zero there
         // leads to the call, whose result must arrive in rax, because both paths meet at the push
         // of rax.
         r.op().lazyConstant(r.slotTarget(), RuntimeEntry::VR_ResolveMethodTypeConstant);
       },
       "mov rax, qword ptr [rip+slot+8]\ntest rax, rax\n{disp32} jnz have\n" +
           callOf(RuntimeEntry::VR_ResolveMethodTypeConstant) + "have: push rax\n"},
  };
}

// gtest finds this by name lookup and prints the case by its name; otherwise it would dump the
// bytes of the struct in its messages.
void PrintTo(const TemplateCase& c, std::ostream* os) {
  *os << c.name;
}

class Templates : public ::testing::TestWithParam<TemplateCase> {};

// Compares the emitted bytes with the assembled text of the expected instructions.
TEST_P(Templates, EqualGnuAs) {
  const TemplateCase& c = GetParam();
  Rig rig(c.options);
  c.emit(rig);
  std::vector<uint8_t> ours = rig.bytes();
  // The data text has to follow the expected code directly, because bytes() also returns the code
  // with its data behind it, and the rip-relative displacements depend on that distance.
  std::vector<uint8_t> theirs = gasAmd64().assemble(c.expected + Rig::dataText()).bytes;
  EXPECT_EQ(hexBytes(ours), hexBytes(theirs)) << c.expected;
}

// The same calls through the kernel's text emitter give a listing that GNU
// as, after the listing translator, turns into the same machine code.
TEST_P(Templates, ListingAssemblesToTheSameBytes) {
  const TemplateCase& c = GetParam();
  if (c.listingFault != nullptr) GTEST_SKIP() << c.listingFault;
  // The choice between bytes and text is made when the rig is built, so the same sequence is
  // emitted into two rigs. The first one provides the reference bytes.
  Rig bytesRig(c.options);
  c.emit(bytesRig);
  RigOptions textOptions = c.options;
  textOptions.text = true;
  Rig textRig(textOptions);
  c.emit(textRig);
  // The listing already contains the runtime data, so nothing is appended to the source here,
  // unlike in the test above.
  std::vector<std::string> listing = textRig.listing();
  std::string source = qkrn::assembler::testing::listingToGas(listing, true, false);
  std::string text;
  // Kept only for the failure message, which shows the listing next to its translation.
  for (const std::string& line : listing) text += line + "\n";
  EXPECT_EQ(hexBytes(bytesRig.bytes()), hexBytes(gasAmd64().assemble(source).bytes)) << text << "\n"
                                                                                     << source;
}

INSTANTIATE_TEST_SUITE_P(Emitter, Templates, ::testing::ValuesIn(templateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls are recorded while code is emitted, so this test inspects the list without running
// anything.
TEST(EmitterCalls, RuntimeCallsCarryTheirOperands) {
  // Without enrichment, checkReference would emit nothing, and neither the fatal error nor its
  // message table would appear.
  Rig rig(RigOptions{.enrichment = true});
  // Records two calls, since the null check in front of the monitor call has its own throwing
  // entry.
  rig.op().monitorEnter();
  rig.op().athrow();
  rig.e().checkReference(GPR::RCX);
  rig.e().enterGcSafe(GPR::RAX);
  rig.op().lazyConstant(rig.slotTarget(), RuntimeEntry::VR_ResolveMethodHandleConstant);
  std::vector<std::string> expected = {"VR_ThrowNullPointerException()",
                                       "VR_MonitorEnter(RBX)",
                                       "VR_Throw(RAX)",
                                       "VR_FatalError(InvalidReferenceMessage0)",
                                       "VR_SaveContextToEE(R15)",
                                       "VR_ResolveMethodHandleConstant(slot)"};
  EXPECT_EQ(rig.lowering().calls, expected);
  // The fatal error's message names the method, as a NUL-terminated constant.
  ASSERT_EQ(rig.record().dataTables().size(), 1u);
  auto bytes = rig.record().dataTables()[0]->segment->bytes();
  // The text has 36 characters, and the explicit length 37 takes in the terminating NUL. Built
  // from the literal alone, the string would end before it and the comparison would fail.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            std::string("Invalid reference in demo.Sample.run\0", 37));
}

TEST(EmitterCalls, EverySwitchTableHasItsOwnSymbolAndOneWordPerTarget) {
  Rig rig;
  const int32_t targets[] = {4, 8, 12};
  // The arguments are the default target, the low and the high bound, and the targets. Bounds 0 to
  // 2 need 2 - 0 + 1 = 3 targets; the refused call at the end asks for 0 to 3 with the same three.
  rig.op().tableSwitch(16, 0, 2, targets);
  rig.op().tableSwitch(16, 5, 7, targets);
  for (int32_t t : {4, 8, 12, 16}) rig.op().bindLabel(t);
  const auto& tables = rig.record().dataTables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->symbol->toString(), "SwitchTable0");
  EXPECT_EQ(tables[1]->symbol->toString(), "SwitchTable1");
  for (const auto& t : tables) {
    // Three targets of eight bytes each make 24, and each word has a fixup of its own for its
    // target.
    EXPECT_EQ(t->segment->length(), 24);
    EXPECT_EQ(t->segment->getFixups().size(), 3u);
  }
  // A table whose target count disagrees with its bounds is refused.
  EXPECT_NE(failureOf([&] { rig.op().tableSwitch(16, 0, 3, targets); }).find("assert at"),
            std::string::npos);
}

TEST(EmitterCalls, TypeIndexIsAFixupOfTheClassSymbol) {
  Rig rig;
  qkrn::assembler::testing::NamedSymbol classSymbol("demo.Sample");
  Target target(&classSymbol, CallTargetKind::DIRECT, "demo.Sample");
  TestClass cls;
  cls.target = &target;
  rig.e().pushTypeIndex(cls);
  // This resolves the references within the code and its data. The type index depends on a symbol
  // outside them, so its fixup is still in the segment when it is inspected below.
  std::vector<uint8_t> bytes = rig.bytes();
  // push imm32: the type index fills the four bytes after the opcode.
  EXPECT_EQ(bytes[0], 0x68);
  // getEmitter hands out the general emitter, while the segment belongs to the byte emitter. The
  // cast succeeds because this rig was not built with the text option.
  auto* byteEmitter = dynamic_cast<qkrn::assembler::bytes::ByteEmitter*>(rig.e().getEmitter());
  ASSERT_NE(byteEmitter, nullptr);
  auto& fixups = byteEmitter->getSegment()->getFixups();
  ASSERT_EQ(fixups.size(), 1u);
  EXPECT_EQ(fixups[0]->kind(), qkrn::assembler::bytes::FixupKind::TDINDEX32);
  // The opcode takes byte 0, so the four bytes to be filled in start at 1.
  EXPECT_EQ(fixups[0]->sourceOffset(), 1);
  EXPECT_EQ(fixups[0]->target(), &classSymbol);
  // A class without a symbol cannot give its index.
  TestClass anonymous;
  EXPECT_NE(failureOf([&] { rig.e().pushTypeIndex(anonymous); }).find("assert at"),
            std::string::npos);
}

// ------------------------------------------------------------- running code

uint64_t bits(double d) {
  return std::bit_cast<uint64_t>(d);
}
uint64_t bits(float f) {
  // Goes through 32 bits, so the upper half is zero, just as emitted code leaves it in a FLOAT
  // slot.
  return std::bit_cast<uint32_t>(f);
}
uint64_t slot(int32_t v) {
  // The step through uint32_t keeps the upper half zero: slot(-1) is 0x00000000ffffffff. A direct
  // conversion to 64 bits would sign-extend, and comparisons with the output slots would fail.
  return static_cast<uint32_t>(v);
}
// Fills the unused slot of a long or double on input. If a sequence read that slot instead of the
// value, its result would show it.
constexpr uint64_t kFiller = 0x5a5a5a5a5a5a5a5aULL;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int64_t kMinLong = std::numeric_limits<int64_t>::min();

// Java's int and long division and remainder.
int32_t javaDiv(int32_t a, int32_t b) {
  // The smallest int divided by -1 overflows, which C++ leaves undefined, so the quotient is
  // formed as an unsigned negation that wraps: kMinInt gives kMinInt, as in Java. The divisor must
  // not be 0; the callers leave that case before they get here.
  return b == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b;
}
int32_t javaRem(int32_t a, int32_t b) {
  // The remainder by -1 is 0 for every dividend. It is answered directly because the % operator
  // would be undefined for the smallest int.
  return b == -1 ? 0 : a % b;
}
int64_t javaDiv(int64_t a, int64_t b) {
  return b == -1 ? static_cast<int64_t>(0ull - static_cast<uint64_t>(a)) : a / b;
}
int64_t javaRem(int64_t a, int64_t b) {
  return b == -1 ? 0 : a % b;
}

TEST(RunningCode, IntDivisionAndRemainderFollowJava) {
  const int32_t values[] = {kMinInt, -7, -1, 0, 1, 7, std::numeric_limits<int32_t>::max()};
  for (int32_t a : values) {
    for (int32_t b : values) {
      for (int32_t o : {Op::DIV, Op::REM}) {
        // Each pair of operands gets its own rig, with the sequence emitted once and run once.
        Rig rig;
        rig.op().intOp(o);
        RunResult r = rig.run({slot(a), slot(b)}, 1);
        // A zero divisor must end the run in the throwing entry. The continue also keeps the pair
        // away from javaDiv and javaRem, which would divide by zero.
        if (b == 0) {
          EXPECT_EQ(r.exitCode,
                    static_cast<uint64_t>(RuntimeEntry::VR_ThrowArithmeticException) + 1);
          continue;
        }
        int32_t want = o == Op::DIV ? javaDiv(a, b) : javaRem(a, b);
        ASSERT_EQ(r.exitCode, 0u) << a << " " << o << " " << b;
        // Compares the whole slot, so a result with a dirty upper half fails too.
        EXPECT_EQ(r.out[0], slot(want)) << a << " " << o << " " << b;
        // Two slots go in and one comes out, so a sequence that pops too little or too much is
        // noticed here.
        EXPECT_EQ(r.leftoverBytes, 0);
      }
    }
  }
}

TEST(RunningCode, LongDivisionAndRemainderFollowJava) {
  const int64_t values[] = {kMinLong, -7, -1, 0, 1, 7, std::numeric_limits<int64_t>::max()};
  for (int64_t a : values) {
    for (int64_t b : values) {
      for (int32_t o : {Op::DIV, Op::REM}) {
        Rig rig;
        rig.op().longOp(o);
        // Inputs are listed deepest first, so each long is its filler followed by its value. Two
        // output slots are popped: out[0] is the value and out[1] the filler.
        RunResult r =
            rig.run({kFiller, static_cast<uint64_t>(a), kFiller, static_cast<uint64_t>(b)}, 2);
        if (b == 0) {
          EXPECT_EQ(r.exitCode,
                    static_cast<uint64_t>(RuntimeEntry::VR_ThrowArithmeticException) + 1);
          continue;
        }
        int64_t want = o == Op::DIV ? javaDiv(a, b) : javaRem(a, b);
        ASSERT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.out[0], static_cast<uint64_t>(want)) << a << " " << o << " " << b;
        EXPECT_EQ(r.leftoverBytes, 0);
      }
    }
  }
}

TEST(RunningCode, ShiftsMaskTheirCountsAndSlotsStayZeroExtended) {
  struct Case {
    int32_t op;
    int32_t value;
    int32_t count;
    int32_t want;
  };
  // Int shifts use the low five bits of the count: 33 acts as 1, 32 as 0 and -1 as 31. So 1 << 33
  // is 2, and -1 >>> 32 stays -1. -8 >>> 28 keeps the top four bits, 15, and 65536 * 65536 is
  // 2^32, which wraps to 0.
  const Case cases[] = {
      {Op::SHL, 1, 33, 2},        {Op::SHL, 1, 31, kMinInt}, {Op::SHL, 5, 0, 5},
      {Op::SHR, -8, 1, -4},       {Op::SHR, -8, -1, -1},     {Op::USHR, -8, 28, 15},
      {Op::USHR, -1, 32, -1},     {Op::ADD, -1, -1, -2},     {Op::SUB, 0, 1, -1},
      {Op::MUL, 65536, 65536, 0}, {Op::XOR, -1, 5, -6}};
  for (const Case& c : cases) {
    Rig rig;
    rig.op().intOp(c.op);
    RunResult r = rig.run({slot(c.value), slot(c.count)}, 1);
    EXPECT_EQ(r.out[0], slot(c.want)) << c.op << " " << c.value << " " << c.count;
  }
  // Long shifts use six bits: 65 acts as 1, 64 as 0 and -1 as 63.
  for (auto [count, want] :
       {std::pair<int32_t, int64_t>{65, 2}, {63, kMinLong}, {64, 1}, {-1, kMinLong}}) {
    Rig rig;
    rig.op().longOp(Op::SHL);
    RunResult r = rig.run({kFiller, 1, slot(count)}, 2);
    EXPECT_EQ(r.out[0], static_cast<uint64_t>(want)) << count;
    // The shift works on the value in place, so the filler passed in must come out unchanged.
    EXPECT_EQ(r.out[1], kFiller);
  }
}

TEST(RunningCode, LongCompareConsumesFourSlotsAndPushesOne) {
  // The right operand is 2 in each case. kMinLong would give the wrong sign if the result were
  // taken from a wrapped difference, as kMinLong - 2 is positive.
  for (auto [a, want] : {std::pair<int64_t, int32_t>{1, -1}, {2, 0}, {3, 1}, {kMinLong, -1}}) {
    Rig rig;
    rig.op().longOp(Op::CMP);
    RunResult r = rig.run({kFiller, static_cast<uint64_t>(a), kFiller, 2}, 1);
    EXPECT_EQ(r.out[0], slot(want)) << a;
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

// Java's fcmpl/fcmpg and dcmpl/dcmpg.
int32_t javaCompare(double a, double b, bool greaterOnNaN) {
  // NaN is decided first, because each comparison in the next line is false for it and would
  // report equality.
  if (std::isnan(a) || std::isnan(b)) return greaterOnNaN ? 1 : -1;
  // -0.0 and 0.0 are neither less nor greater than one another, so they give 0.
  return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(RunningCode, FloatingComparesOrderNaNAsTheirOpcodeSays) {
  // Each of these values has an exact float form, so one expected result serves the DOUBLE and the
  // FLOAT sequence.
  const double values[] = {kNaN, -kInf, -1.5, -0.0, 0.0, 1.5, kInf};
  for (double a : values) {
    for (double b : values) {
      for (int32_t o : {Op::CMPL, Op::CMPG}) {
        int32_t want = javaCompare(a, b, o == Op::CMPG);
        Rig d;
        d.op().floatOp(K::DOUBLE, o);
        RunResult rd = d.run({kFiller, bits(a), kFiller, bits(b)}, 1);
        EXPECT_EQ(rd.out[0], slot(want)) << a << " " << o << " " << b;
        Rig f;
        f.op().floatOp(K::FLOAT, o);
        RunResult rf = f.run({bits(static_cast<float>(a)), bits(static_cast<float>(b))}, 1);
        EXPECT_EQ(rf.out[0], slot(want)) << a << " " << o << " " << b;
        EXPECT_EQ(rf.leftoverBytes, 0);
      }
    }
  }
}

// Java's saturating conversions.
int64_t javaToIntegral(double v, int64_t lo, int64_t hi) {
  // This test has to come first: NaN fails both range checks, and the cast at the end is undefined
  // for it.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(lo)) return lo;
  // The largest long has no exact double and rounds up to 2^63. With >= that value is already
  // caught here, where the cast could not represent it.
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

TEST(RunningCode, FloatingToIntegralConversionsSaturate) {
  // Around the int range there are 2^31, one more than the maximum, the minimum itself and one
  // below it. 9.3e18 lies just above 2^63, about 9.22e18, and so saturates a long as well.
  const double values[] = {kNaN,          kInf,  -kInf,  0.0,  -0.0,  2147483648.0, -2147483649.0,
                           -2147483648.0, 1e300, -1e300, 3.99, -3.99, 9.3e18};
  constexpr int64_t kMaxInt = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMaxLong = std::numeric_limits<int64_t>::max();
  for (double v : values) {
    struct Conversion {
      Conv c;
      bool fromFloat;
      bool toLong;
    };
    for (Conversion c : {Conversion{Conv::D2I, false, false},
                         {Conv::D2L, false, true},
                         {Conv::F2I, true, false},
                         {Conv::F2L, true, true}}) {
      // A conversion from float sees the value after rounding, so the expectation starts from the
      // rounded one: -2147483649.0 becomes -2147483648.0 as a float.
      double source = c.fromFloat ? static_cast<double>(static_cast<float>(v)) : v;
      int64_t want = c.toLong ? javaToIntegral(source, kMinLong, kMaxLong)
                              : javaToIntegral(source, kMinInt, kMaxInt);
      Rig rig;
      // For D2I, cvttsd2si gives 0x80000000 for NaN and for values out of range, and cmp eax, 1
      // overflows for just that number. The slow path then compares the source with 0: parity
      // means NaN and gives 0, carry means negative and keeps the minimum, anything else gives
      // 0x7fffffff. So 1e300 ends at the maximum, and an exact -2^31 keeps its correct result.
      rig.op().convertFloating(c.c);
      std::vector<uint64_t> in = c.fromFloat ? std::vector<uint64_t>{bits(static_cast<float>(v))}
                                             : std::vector<uint64_t>{kFiller, bits(v)};
      RunResult r = rig.run(in, c.toLong ? 2 : 1);
      uint64_t expected = c.toLong ? static_cast<uint64_t>(want) : slot(static_cast<int32_t>(want));
      EXPECT_EQ(r.out[0], expected) << v << " " << nameOf(c.c);
      EXPECT_EQ(r.leftoverBytes, 0);
    }
  }
}

TEST(RunningCode, OtherConversionsAndNegations) {
  {
    Rig rig;
    rig.op().convertWord(Conv::I2L);
    RunResult r = rig.run({slot(-1)}, 2);
    // The input slot is 0x00000000ffffffff, so this holds only if the conversion extends the sign
    // from bit 31 and does not copy the slot.
    EXPECT_EQ(r.out[0], 0xffffffffffffffffULL);
  }
  {
    Rig rig;
    rig.op().convertWord(Conv::L2I);
    RunResult r = rig.run({kFiller, 0x123456789abcdef0ULL}, 1);
    EXPECT_EQ(r.out[0], 0x9abcdef0ULL);
  }
  {
    Rig rig;
    rig.op().convertFloating(Conv::D2F);
    RunResult r = rig.run({kFiller, bits(1e300)}, 1);
    EXPECT_EQ(r.out[0], bits(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(r.leftoverBytes, 0);
  }
  {
    Rig rig;
    rig.op().convertFloating(Conv::L2D);
    RunResult r = rig.run({kFiller, static_cast<uint64_t>(kMinLong)}, 2);
    EXPECT_EQ(r.out[0], bits(-9.223372036854775808e18));
  }
  // 0x1ff keeps its low byte 0xff, which is -1 as a byte; 0x18000 keeps 0x8000, which is -32768 as
  // a short. The expected values are unsigned, so they also demand a zero upper half.
  for (auto [conv, in, want] : {std::tuple{Conv::I2B, 0x1ff, 0xffffffffu},
                                {Conv::I2C, -1, 0xffffu},
                                {Conv::I2S, 0x18000, 0xffff8000u}}) {
    Rig rig;
    rig.op().narrow(conv);
    RunResult r = rig.run({slot(in)}, 1);
    EXPECT_EQ(r.out[0], want);
  }
  {
    Rig rig;
    rig.op().floatOp(K::FLOAT, Op::NEG);
    RunResult r = rig.run({bits(1.5f)}, 1);
    EXPECT_EQ(r.out[0], bits(-1.5f));
  }
  {
    Rig rig;
    rig.op().floatOp(K::DOUBLE, Op::NEG);
    RunResult r = rig.run({kFiller, bits(0.0)}, 2);
    // The comparison is made on bits because -0.0 == 0.0 holds for doubles and would hide a
    // missing sign.
    EXPECT_EQ(r.out[0], bits(-0.0));
  }
  {
    Rig rig;
    rig.op().floatOp(K::DOUBLE, Op::REM);
    RunResult r = rig.run({kFiller, bits(-7.5), kFiller, bits(2.0)}, 2);
    // The quotient is truncated: -7.5 = -3 * 2.0 - 1.5, so the remainder has the sign of the
    // dividend. A remainder with the quotient rounded to nearest would be 0.5. The sequence
    // repeats fprem until the status word reports a complete reduction, as one step may reduce
    // only partly for operands far apart in size.
    EXPECT_EQ(r.out[0], bits(-1.5));
    EXPECT_EQ(r.leftoverBytes, 0);
  }
  {
    Rig rig;
    rig.op().floatOp(K::FLOAT, Op::REM);
    RunResult r = rig.run({bits(-7.5f), bits(2.0f)}, 1);
    EXPECT_EQ(r.out[0], bits(-1.5f));
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

TEST(RunningCode, FillerSlotsHoldThePatternUnderBaadFood) {
  constexpr uint64_t kPattern = 0xffffffffbaadf00dULL;
  {
    Rig rig(RigOptions{.baadFood = true});
    // Turns one slot into two, so it has to add a filler itself. pushLong then adds its own, which
    // gives four output slots from one input: -1, pattern, 3, pattern, top first.
    rig.op().convertFloating(Conv::F2L);
    rig.op().pushLong(-1);
    RunResult r = rig.run({bits(3.5f)}, 4);
    EXPECT_EQ(r.out[0], ~uint64_t{0});
    EXPECT_EQ(r.out[1], kPattern);
    EXPECT_EQ(r.out[2], 3u);
    EXPECT_EQ(r.out[3], kPattern);
    EXPECT_EQ(r.leftoverBytes, 0);
  }
  {
    Rig rig(RigOptions{.baadFood = true});
    rig.op().convertFloating(Conv::I2D);
    RunResult r = rig.run({slot(-2)}, 2);
    EXPECT_EQ(r.out[0], bits(-2.0));
    EXPECT_EQ(r.out[1], kPattern);
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

TEST(RunningCode, ConstantsAndLocals) {
  Rig rig;
  rig.op().pushInt(-1);
  rig.op().pushLong(kMinLong);
  // -129 does not fit a signed byte, so the increment needs the wider immediate. The local goes
  // from 5 to 5 - 129 = -124.
  rig.op().increment(0, -129);
  rig.op().loadLocal(0);
  RunResult r = rig.run({}, 4, {5, 0, 0, 0});
  EXPECT_EQ(r.out[0], slot(-124));
  // The filler of this long is out[2]. It is not compared, since without the BaadFood option its
  // content is not fixed.
  EXPECT_EQ(r.out[1], static_cast<uint64_t>(kMinLong));
  EXPECT_EQ(r.out[3], 0x00000000ffffffffULL);
  // The local must hold the zero-extended result as well, because increment writes the whole slot.
  EXPECT_EQ(r.locals[0], slot(-124));
}

TEST(RunningCode, TableSwitchBoundsAndLookupSwitchFirstMatch) {
  // tableswitch low -2, high 1: each target pushes its offset.
  for (int32_t index : {-3, -2, -1, 0, 1, 2, kMinInt}) {
    Rig rig;
    const int32_t targets[] = {10, 20, 30, 40};
    rig.op().tableSwitch(50, -2, 1, targets);
    for (int32_t t : {10, 20, 30, 40, 50}) {
      rig.op().bindLabel(t);
      rig.op().pushInt(t);
      // The branch is given an offset just behind its label, below 60, so it counts as a forward
      // branch. It skips the other bodies, which leaves exactly one pushed number.
      rig.op().goTo(t + 1, 60);
    }
    rig.op().bindLabel(60);
    RunResult r = rig.run({slot(index)}, 1);
    // Index -2 selects the first target, 10 * 1 = 10, and index 1 the last, 10 * 4 = 40.
    int32_t want = index >= -2 && index <= 1 ? 10 * (index + 3) : 50;
    EXPECT_EQ(r.out[0], slot(want)) << index;
    EXPECT_EQ(r.leftoverBytes, 0);
  }
  for (int32_t index : {6, 7, 5}) {
    // low == high: one target.
    Rig rig;
    const int32_t targets[] = {10};
    rig.op().tableSwitch(50, 7, 7, targets);
    for (int32_t t : {10, 50}) {
      rig.op().bindLabel(t);
      rig.op().pushInt(t);
      rig.op().goTo(t + 1, 60);
    }
    rig.op().bindLabel(60);
    RunResult r = rig.run({slot(index)}, 1);
    EXPECT_EQ(r.out[0], slot(index == 7 ? 10 : 50)) << index;
  }
  // Key 5 must reach 20 and not 40, the target of its second entry; 6 has no entry and takes the
  // default 10.
  for (auto [key, want] : {std::pair{5, 20}, {-1, 30}, {6, 10}}) {
    Rig rig;
    const int32_t pairs[] = {5, 20, -1, 30, 5, 40};
    rig.op().lookupSwitch(10, pairs);
    for (int32_t t : {10, 20, 30, 40}) {
      rig.op().bindLabel(t);
      rig.op().pushInt(t);
      rig.op().goTo(t + 1, 60);
    }
    rig.op().bindLabel(60);
    RunResult r = rig.run({slot(key)}, 1);
    EXPECT_EQ(r.out[0], slot(want)) << key;
  }
}

TEST(RunningCode, BranchesTakeTheirConditions) {
  struct Case {
    Cond cond;
    bool references;
    uint64_t a, b;
    bool taken;
  };
  // References 4 GiB apart share their low 32 bits; only a 64-bit compare
  // tells them apart.
  const Case cases[] = {{Cond::LT, false, slot(-1), slot(0), true},
                        {Cond::GE, false, slot(-1), slot(0), false},
                        {Cond::EQ, true, 0x100000011ULL, 0x200000011ULL, false},
                        {Cond::NE, true, 0x100000011ULL, 0x200000011ULL, true},
                        {Cond::EQ, true, 0x100000011ULL, 0x100000011ULL, true}};
  for (const Case& c : cases) {
    Rig rig;
    rig.op().ifCompare(c.cond, 3, 20, c.references);
    // Reached only when the branch falls through. The jump in the next line skips the other push,
    // so both paths arrive at label 30 with one slot.
    rig.op().pushInt(0);
    rig.op().goTo(9, 30);
    rig.op().bindLabel(20);
    rig.op().pushInt(1);
    rig.op().bindLabel(30);
    RunResult r = rig.run({c.a, c.b}, 1);
    EXPECT_EQ(r.out[0], c.taken ? 1u : 0u) << nameOf(c.cond) << " " << c.a << " " << c.b;
  }
}

TEST(RunningCode, ChecksRaiseTheirExceptions) {
  // An array of three elements: the reference is the header's address plus
  // 0x11, the length lies at reference + 0x0f.
  alignas(16) uint8_t array[64] = {};
  const uint32_t length = 3;
  // Reference plus 0x0f is 0x11 + 0x0f = 0x20 from the start of the buffer, which is where the
  // check will read the length.
  std::memcpy(array + 0x20, &length, 4);
  const auto ref = reinterpret_cast<uint64_t>(array) + 0x11;
  const uint64_t aioobe =
      static_cast<uint64_t>(RuntimeEntry::VR_ThrowArrayIndexOutOfBoundsException) + 1;
  // The check compares unsigned, so one compare covers both ends: -1 becomes 0xffffffff and
  // kMinInt becomes 0x80000000, both beyond the length 3. Index 2 is the last valid one, and 3
  // must throw.
  for (auto [index, code] :
       {std::pair<int32_t, uint64_t>{0, 0}, {2, 0}, {3, aioobe}, {-1, aioobe}, {kMinInt, aioobe}}) {
    Rig rig;
    // The index was pushed last and is popped first. boundsCheck then takes the array in its first
    // register and the index in its second.
    rig.e().pop(GPR::RCX);
    rig.e().pop(GPR::RDX);
    rig.e().boundsCheck(GPR::RDX, GPR::RCX);
    RunResult r = rig.run({ref, slot(index)}, 0);
    EXPECT_EQ(r.exitCode, code) << index;
  }
  const uint64_t npe = static_cast<uint64_t>(RuntimeEntry::VR_ThrowNullPointerException) + 1;
  // The same null object ends in the throwing entry for managed code and in the fatal error's 999
  // for CC::C. A code of 0 in this table means that the null check lets the object pass.
  for (auto [convention, object, code] : {std::tuple{CC::MANAGED, uint64_t{0}, npe},
                                          {CC::MANAGED, ref, uint64_t{0}},
                                          {CC::C, uint64_t{0}, uint64_t{999}}}) {
    Rig rig(RigOptions{.convention = convention});
    rig.op().monitorEnter();
    RunResult r = rig.run({object}, 0);
    // A non-null object reaches the runtime call, which the recording
    // lowering turns into its exit.
    EXPECT_EQ(r.exitCode,
              code != 0 ? code : static_cast<uint64_t>(RuntimeEntry::VR_MonitorEnter) + 1);
  }
  {
    // The fence runs its locked add where the multiprocessor word is set.
    Rig rig;
    rig.e().pop(GPR::RDX);
    // rbp + 8 is local 1, so the stored value can be read back from the run's locals.
    rig.e().store(K::LONG, GPR::RDX, std::nullopt, AddrMode::M(GPR::RBP, 8), true);
    RunResult r = rig.run({0x1122334455667788ULL}, 0, {0, 0, 0, 0});
    EXPECT_EQ(r.locals[1], 0x1122334455667788ULL);
    // The fence adds 0 to the word at rsp, so the stack must come out at the depth it went in.
    EXPECT_EQ(r.leftoverBytes, 0);
  }
}

// Exits with 42 when the fault is a read of the trap page, else with 43.
void onFault(int, siginfo_t* info, void*) {
  // Leaves with _exit, which is allowed in a signal handler. Returning would repeat the faulting
  // read without end. The second code separates a crash somewhere else from a fault caused by a
  // poll.
  _exit(info->si_addr == Rig::trapPage() ? 42 : 43);
}

TEST(RunningCodeDeathTest, PollsOfLoopsAndSwitchesStopAtAProtectedTrapPage) {
  // In this style the child starts the test program afresh instead of going on from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A branch to itself, a backward branch and a switch each read through the
  // trap address: with the page protected the read faults.
  const std::function<void(Rig&)> loops[] = {
      [](Rig& r) {
        // None of these three programs ends by itself. Only a fault at a poll gets them out, so a
        // sequence without its poll would hang the child.
        r.op().bindLabel(0);
        r.op().goTo(3, 0);
      },
      [](Rig& r) {
        r.op().bindLabel(0);
        r.op().nop();
        r.op().bindLabel(1);
        r.op().goTo(4, 0);
      },
      [](Rig& r) {
        // The single entry and the default both lead back to label 0, where the index is pushed
        // again for the next round.
        const int32_t targets[] = {0};
        r.op().bindLabel(0);
        r.op().pushInt(0);
        r.op().tableSwitch(0, 0, 0, targets);
      },
  };
  for (const auto& loop : loops) {
    // The statement runs in a child process, so the signal handler and the page protection set
    // there do not reach the parent, which runs code of its own right after.
    EXPECT_EXIT(
        {
          struct sigaction action = {};
          action.sa_sigaction = onFault;
          action.sa_flags = SA_SIGINFO;
          sigaction(SIGSEGV, &action, nullptr);
          Rig rig;
          loop(rig);
          Rig::setTrapPageProtected(true);
          rig.run({}, 0);
        },
        ::testing::ExitedWithCode(42), "");
    // Unprotected, the same poll reads and the program goes on: a forward
    // branch ends the run.
    Rig rig;
    rig.op().goTo(3, 9);
    rig.op().bindLabel(9);
    EXPECT_EQ(rig.run({}, 0).exitCode, 0u);
  }
}

// A constant pool of one constant of each tag: 1 INTEGER -5, 2 FLOAT -0.5,
// 3 LONG 2^40, 5 DOUBLE 0.25, 7 STRING (literal entry 3), 8 CLASS,
// 9 METHOD_TYPE, 10 METHOD_HANDLE, 11 UTF8.
class Pool final : public fe_jbc::ConstantPoolView {
 public:
  double doubleValue(int32_t) override { return 0.25; }
  float floatValue(int32_t) override { return -0.5f; }
  int32_t intValue(int32_t) override { return -5; }
  int64_t longValue(int32_t) override { return int64_t{1} << 40; }
  ConstantPoolReference* classRef(int32_t) override { return nullptr; }
  fe_jbc::ConstantPoolTag tag(int32_t index) override {
    using T = fe_jbc::ConstantPoolTag;
    // LONG and DOUBLE occupy two pool indexes each, so the indexes after them, 4 and 6, hold no
    // constant. The value accessors above ignore their index, which works because each tag occurs
    // once. Valid indexes are 0 to 11.
    const T tags[] = {T::UNDEFINED_0, T::INTEGER,     T::FLOAT,         T::LONG,
                      T::UNDEFINED_0, T::DOUBLE,      T::UNDEFINED_0,   T::STRING,
                      T::CLASS,       T::METHOD_TYPE, T::METHOD_HANDLE, T::UTF8};
    return tags[index];
  }
  const StringValue* stringValue(int32_t) override { return nullptr; }
  int32_t specialMethodKind(int32_t) override { return 0; }
  SymbolObject* fieldOwnerSymbol(int32_t) override { return nullptr; }
  TypeKind fieldType(int32_t) override { return K::INT; }
  fe::Name text(int32_t) override { return {}; }
  ConstantPoolReference* fieldRef(int32_t, fe_jbc::FieldAccessKind) override { return nullptr; }
  ConstantPoolReference* methodRef(int32_t, fe_jbc::InvokeKind) override { return nullptr; }
  int32_t classIndex(int32_t) override { return 0; }
  SymbolObject* methodSymbol(int32_t) override { return nullptr; }
  int32_t nameAndTypeIndex(int32_t) override { return 0; }
  int32_t descriptorIndex(int32_t) override { return 0; }
  int32_t stringIndex(int32_t) override { return 0; }
  const CallTarget* methodTypeCell(int32_t index) override { return index == 9 ? cell : nullptr; }
  const CallTarget* methodHandleCell(int32_t index) override {
    return index == 10 ? cell : nullptr;
  }
  // The cache record of both method-handle constants.
  const CallTarget* cell = nullptr;
};

// Puts every string constant at entry 3 of the given table. It keeps a reference only, so the
// target has to outlive it; the tests pass the slot target of a rig declared just before.
class Literals final : public StringLiterals {
 public:
  explicit Literals(const CallTarget& table) : table_(table) {}
  const CallTarget& table() const override { return table_; }
  int32_t entryOf(int32_t) const override { return 3; }

 private:
  const CallTarget& table_;
};

TEST(EmitterConstants, LoadConstantByTag) {
  Pool pool;
  {
    Rig rig;
    Literals literals(rig.slotTarget());
    rig.op().setConstantPool(&pool, &literals);
    for (int32_t index : {1, 2, 3, 5}) rig.op().loadConstant(index);
    // Six slots: one each for the int and the float, two each for the long and the double. Top
    // first, the double is at 0, the long at 2, the float at 4 and the int at 5; 1 and 3 are
    // fillers.
    RunResult r = rig.run({}, 6);
    EXPECT_EQ(r.out[0], bits(0.25));
    EXPECT_EQ(r.out[2], uint64_t{1} << 40);
    EXPECT_EQ(r.out[4], bits(-0.5f));
    EXPECT_EQ(r.out[5], slot(-5));
  }
  {
    // A String constant reads its literal table's entry; a class constant
    // outside managed code is 0.
    Rig rig(RigOptions{.convention = CC::C});
    Literals literals(rig.slotTarget());
    rig.op().setConstantPool(&pool, &literals);
    rig.op().loadConstant(7);
    rig.op().loadConstant(8);
    // Entry 3 of a table of eight-byte words lies at 3 * 8 = 24.
    std::string expected = "push qword ptr [rip+slot+24]\npush 0\n";
    EXPECT_EQ(hexBytes(rig.bytes()),
              hexBytes(gasAmd64().assemble(expected + Rig::dataText()).bytes));
  }
  // MethodType and MethodHandle constants load their record's resolved
  // object, calling the record's resolver while it is 0.
  const std::pair<int32_t, RuntimeEntry> lazy[] = {
      {9, RuntimeEntry::VR_ResolveMethodTypeConstant},
      {10, RuntimeEntry::VR_ResolveMethodHandleConstant}};
  for (const auto& [index, entry] : lazy) {
    Rig rig;
    Literals literals(rig.slotTarget());
    // The pool is shared by the whole test while the record belongs to this round's rig, so the
    // pointer is set here and cleared at the end of the round.
    pool.cell = &rig.slotTarget();
    rig.op().setConstantPool(&pool, &literals);
    rig.op().loadConstant(index);
    const std::string expected =
        "mov rax, qword ptr [rip+slot+8]\ntest rax, rax\n"
        "{disp32} jnz have\n" +
        callOf(entry) + "have: push rax\n";
    EXPECT_EQ(hexBytes(rig.bytes()),
              hexBytes(gasAmd64().assemble(expected + Rig::dataText()).bytes))
        << index;
    pool.cell = nullptr;
  }
  Rig rig;
  Literals literals(rig.slotTarget());
  rig.op().setConstantPool(&pool, &literals);
  // A UTF8 entry is not a constant that can be loaded, so its tag must be refused rather than
  // pushed.
  EXPECT_EQ(failureOf([&] { rig.op().loadConstant(11); }), "should not reach here");
}

// ------------------------------------------------------------- refusals

TEST(EmitterRefusals, EdgeCasesFailWithTheirTexts) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> call;
    std::string text;
  };
  const Case cases[] = {
      {"widthOf VOID", [](Rig&) { CodeEmitter::widthOf(K::VOID); }, "should not reach here"},
      {"store INTERFACE",
       [](Rig& r) { r.e().store(K::INTERFACE, GPR::RAX, std::nullopt, r.e().stackTop(), false); },
       "should not reach here"},
      {"push INTERFACE",
       [](Rig& r) { r.e().pushFromMemory(K::INTERFACE, r.e().stackTop(), GPR::RAX, false); },
       "should not reach here"},
      {"integral from integral",
       [](Rig& r) { r.e().convert(K::INT, K::LONG, GPR::RAX, r.e().stackTop()); },
       "Illegal SSE-convert from INT to LONG"},
      {"floating into a general register",
       [](Rig& r) { r.e().convert(K::INT, K::DOUBLE, GPR::RAX, r.e().stackTop()); },
       "class cast: XMM"},
      {"atomicStore64", [](Rig& r) { r.e().atomicStore64(r.e().stackTop(), GPR::RAX, GPR::RDX); },
       "this method should not be called for Amd64"},
      {"zeroFill of a partial word",
       [](Rig& r) { r.e().zeroFill(GPR::RDI, 12, GPR::RSI, GPR::RAX); },
       "assert at src/be_386/components/CodeEmitter"},
      {"FAR push without scratch",
       [](Rig& r) {
         // A FAR address has to be loaded into a register first, and the call below gives none.
         r.slotTarget().set(r.slotTarget().asmSymbol(), CallTargetKind::FAR);
         r.e().pushSymbolAddress(r.slotTarget(), std::nullopt);
       },
       "assert at src/be_386/components/CodeEmitter"},
      {"pushAddressValue of a FLOAT",
       [](Rig& r) { r.e().pushAddressValue(r.slotTarget(), K::FLOAT, GPR::RAX); },
       "assert at src/be_386/components/CodeEmitter"},
      {"fillUnused of a DWORD under BaadFood",
       [](Rig& r) { r.e().fillUnused(r.e().stackTop(K::INT)); },
       "assert at src/be_386/components/CodeEmitter"},
      {"nullCheck of a DWORD", [](Rig& r) { r.e().nullCheck(r.e().stackTop(K::INT)); },
       "assert at src/be_386/components/CodeEmitter"},
      {"intOp CMP", [](Rig& r) { r.op().intOp(Op::CMP); }, "should not reach here"},
      {"longOp CMPL", [](Rig& r) { r.op().longOp(Op::CMPL); }, "should not reach here"},
      {"floatOp SHL", [](Rig& r) { r.op().floatOp(K::FLOAT, Op::SHL); }, "should not reach here"},
      {"dup of swap", [](Rig& r) { r.op().dup(0x5f); }, "should not reach here"},
      {"pop of dup", [](Rig& r) { r.op().pop(OperationEmitter::kDup); }, "should not reach here"},
      {"convertWord of F2I", [](Rig& r) { r.op().convertWord(Conv::F2I); },
       "assert at src/be_386/components/OperationEmitter"},
      {"narrow of L2I", [](Rig& r) { r.op().narrow(Conv::L2I); },
       "assert at src/be_386/components/OperationEmitter"},
      {"odd lookupswitch pairs",
       [](Rig& r) {
         // Keys and targets come in pairs, so an odd count leaves a key without a target.
         const int32_t pairs[] = {1, 2, 3};
         r.op().lookupSwitch(0, pairs);
       },
       "assert at src/be_386/components/OperationEmitter"},
      {"return of a BYTE", [](Rig& r) { r.op().returnValue(K::BYTE, true); },
       "should not reach here"},
      {"long interface return",
       [](Rig& r) {
         // Changes the method of this case's rig only. The flag matters for the CLASS return that
         // follows.
         r.method().longInterface = true;
         r.op().returnValue(K::CLASS, true);
       },
       "not implemented feature AMD64_LONGINTERFACES"},
  };
  for (const Case& c : cases) {
    // BaadFood is on for every case because fillUnused is tested against a DWORD operand, which
    // matters when there is a pattern to write.
    Rig rig(RigOptions{.baadFood = true});
    std::string text = failureOf<std::exception>([&] { c.call(rig); });
    // Searches for a part of the message, since the expected assert texts give only the beginning
    // of the source location.
    EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
  }
}

}  // namespace
}  // namespace qjit::be386::testing

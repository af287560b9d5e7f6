/*
 * Builds small amd64 stubs that reach a method through the receiver in rcx and jump to it with the
 * argument registers unchanged. Each factory reads the method's slot, refuses flags marked long,
 * emits into a local generator and returns what the inherited install gives, so the generator
 * lives only until the bytes are copied out. Virtual stubs index the class's own table, while
 * interface stubs first ask a helper for the table. The C++ look-up at the end answers the same
 * question as that helper.
 */
#include "runtime/jit/asm/AbsentStubsGenerator.h"

#include "assembler/md/AddrMode.h"
#include "assembler/md/CC.h"
#include "assembler/md/Immediate.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"

namespace qkrn::jit::asm_ {

using assembler::Width;
using assembler::md::AddrMode;
using assembler::md::CC;
using assembler::md::GPR;
using assembler::md::Immediate;
using assembler::md::Register;
using typedesc::Members;

// The mask matches only when bits 15 to 31 are all set, as in a 16-bit flags word with bit 15 that
// was sign-extended: 0xFFFF8001 is refused, 0x00008001 passes.
void AbsentStubsGenerator::checkFlags(int32_t flags) noexcept {
  if ((static_cast<uint32_t>(flags) & 0xFFFF8000u) == 0xFFFF8000u) {
    QKRN_RUNTIME_ERROR("Long interface methods are not supported on amd64");
  }
}

void AbsentStubsGenerator::emitLoadType(GPR dst, GPR src) {
  // A plain reference has its low bit set, so -9 drops that 1 and reads the word 8 bytes before
  // the untagged address.
  asm_.mov(Register(dst), AddrMode::M(Width::QWORD, src, -9));
}

void AbsentStubsGenerator::emitVirtualJump(int32_t slot) {
  emitLoadType(GPR::RAX, GPR::RCX);
  // Slot 3, for example, is read at 0x130 + 24 = 0x148 of the descriptor.
  asm_.jmp(AddrMode::M(Width::QWORD, GPR::RAX, VMT_OFFSET + 8 * slot));
}

void AbsentStubsGenerator::emitInterfaceDispatch(const typedesc::InterfTypeDesc* td, int32_t slot) {
  assembler::Label* incompatible = asm_.newLabel();
  // rdx may hold an argument but must carry the interface to the helper. The helper keeps every
  // register except rax, so this is the only one to save.
  asm_.push(GPR::RDX);
  asm_.mov(Register(GPR::RDX), Immediate::addr64(absolute(reinterpret_cast<uint64_t>(td))));
  asm_.mov(Register(GPR::RAX),
           Immediate::addr64(absolute(reinterpret_cast<uint64_t>(&qkrn_getInterfaceVMT))));
  asm_.call(Register(GPR::RAX));
  // Restored before the branch, so both exits leave with the caller's rdx and stack pointer.
  asm_.pop(GPR::RDX);
  asm_.test(Register(GPR::RAX), Register(GPR::RAX));
  asm_.jcc(CC::Z, incompatible);
  asm_.jmp(AddrMode::M(Width::QWORD, GPR::RAX, 8 * slot));
  asm_.bind(incompatible);
  // The incompatible-class entry every interface table's missing slots
  // lead to (the same raise at the caller's site with live arguments).
  asm_.mov(Register(GPR::RAX),
           Immediate::addr64(absolute(reinterpret_cast<uint64_t>(&__qx__throwICCEStub__))));
  asm_.jmp(Register(GPR::RAX));
}

uint64_t AbsentStubsGenerator::virtualStub(thread::ExecEnv* ee,
                                           const typedesc::ClassOrInterfTypeDesc* td,
                                           uint32_t index, int32_t flags) noexcept {
  const int32_t slot = Members::getMethodVirtNum(td, index);
  checkFlags(flags);
  AbsentStubsGenerator g(16);
  g.emitVirtualJump(slot);
  return g.install(ee);
}

uint64_t AbsentStubsGenerator::checkMethod(const typedesc::ClassOrInterfTypeDesc*, uint32_t,
                                           int32_t flags, uint64_t code) noexcept {
  checkFlags(flags);
  return code;
}

uint64_t AbsentStubsGenerator::interfaceStub(thread::ExecEnv* ee,
                                             const typedesc::InterfTypeDesc* td, uint32_t index,
                                             int32_t flags) noexcept {
  const int32_t slot = Members::getMethodVirtNum(td, index);
  checkFlags(flags);
  AbsentStubsGenerator g(64);
  g.emitInterfaceDispatch(td, slot);
  return g.install(ee);
}

}  // namespace qkrn::jit::asm_

// The look-up behind qkrn_getInterfaceVMT_slow, and the C++ twin of
// qkrn_getInterfaceVMT: the class word, then the scan, for the class of the
// plain reference (an interface-typed value carries it above its distance);
// 0 for null and for a class lacking the interface.
extern "C" uint64_t qkrn_getInterfaceVMT_lookup(
    uint64_t receiver, const qkrn::typedesc::InterfTypeDesc* iface) noexcept {
  // An even value is an interface-typed one, with the plain reference above its low 16 bits; null
  // stays 0 through the shift.
  if ((receiver & 1) == 0) receiver >>= 16;
  if (receiver == 0) return 0;
  qkrn::typedesc::ClassTypeDesc* cls = qkrn::typechecks::TypeChecks::classOf(receiver);
  return reinterpret_cast<uint64_t>(
      qkrn::typechecks::InterfaceTypeChecks::classWordLookup(cls, iface));
}

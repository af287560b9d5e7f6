// Entry addresses for methods resolved at run time: a statically bound
// method is entered at its code; a method reached through the receiver's
// virtual table or an interface method table gets a small stub, made on the
// spot, that finds the receiver's implementation and jumps to it with every
// argument as it came. Stubs are made anew on every call and never freed.
#pragma once

#include <cstdint>

#include "runtime/jit/asm/RTCodeGenerator.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jit::asm_ {

class AbsentStubsGenerator : public RTCodeGenerator {
 public:
  // Where a class's virtual table starts, from its descriptor.
  static constexpr int32_t VMT_OFFSET = 0x130;

  explicit AbsentStubsGenerator(int32_t capacity) : RTCodeGenerator(capacity) {}

  // A virtual-dispatch stub for method `index` of `td` (its virtual number
  // must be at least 1); 0 with the placement's failure pending.
  static uint64_t virtualStub(thread::ExecEnv* ee, const typedesc::ClassOrInterfTypeDesc* td,
                              uint32_t index, int32_t flags) noexcept;
  // The code address itself, after the check every operation makes.
  static uint64_t checkMethod(const typedesc::ClassOrInterfTypeDesc* td, uint32_t index,
                              int32_t flags, uint64_t code) noexcept;
  // An interface-dispatch stub for method `index` of the interface.
  static uint64_t interfaceStub(thread::ExecEnv* ee, const typedesc::InterfTypeDesc* td,
                                uint32_t index, int32_t flags) noexcept;

  // jmp through the receiver's (rcx) virtual-table entry `slot`.
  void emitVirtualJump(int32_t slot);
  // Asks getInterfaceVMT for the receiver's table and jumps through entry
  // `slot`, or enters the incompatible-class entry __qx__throwICCEStub__.
  void emitInterfaceDispatch(const typedesc::InterfTypeDesc* td, int32_t slot);
  // Loads the type descriptor of the object referenced by `src`.
  void emitLoadType(assembler::md::GPR dst, assembler::md::GPR src);

  // Fatal for a method marked long (bit 15 of its 16-bit flags word).
  static void checkFlags(int32_t flags) noexcept;
};

}  // namespace qkrn::jit::asm_

// The receiver's (rcx; plain or interface-typed) table for the interface
// (rdx) in rax, or 0 when its class does not list the interface: the class
// word naming the interface, or the scan filling it, without a call (in
// runtime/typechecks/InterfaceTableLookup.S); the rest through
// qkrn_getInterfaceVMT_slow. Both keep every register but rax and the flags.
extern "C" void qkrn_getInterfaceVMT() noexcept;
extern "C" void qkrn_getInterfaceVMT_slow() noexcept;
// Their look-up in C++ (the same answers and class words; called with the C
// convention).
extern "C" uint64_t qkrn_getInterfaceVMT_lookup(
    uint64_t receiver, const qkrn::typedesc::InterfTypeDesc* iface) noexcept;
// Raises IncompatibleClassChangeError at the caller's site: a second name of
// the thunk of VR_ThrowIncompatibleClassChangeError0.
extern "C" void __qx__throwICCEStub__();

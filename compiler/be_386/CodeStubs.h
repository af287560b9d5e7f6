// The few pieces of machine code the back-end modules write byte by byte,
// without the assembler: the call stub standing for the body of a dialect
// intrinsic that must never run, the thunk that links a native method on its
// first call, and the virtual-table stub that raises a linkage error. Each is
// written into a segment of the code definitions as bytes and fixups.
//
// Two encodings: x86-64 when opAttrs' 64-bit-target flag is set (the default
// options set "amd64"), IA-32 otherwise. Output to memory changes which
// runtime procedure a thunk calls and how it addresses its class.
//
// Fixup kinds: 0 absolute 32-bit address, 6 RIP-relative (addend -4), 7
// branch displacement (addend -4), 10 the class's value to the writer.
// Registers are x86 numbers (rax 0, rcx 1, rdx 2, rsp 4, r10 10, r11 11).
#pragma once

#include <cstdint>

#include "compiler/fe/IRObject.h"
#include "compiler/fe/JMember.h"

namespace qjit::be {

struct CodeStubs {
  // Catalogue numbers the stubs call.
  static constexpr int32_t kFatalError = 47;
  static constexpr int32_t kLinkNative0 = 66;
  static constexpr int32_t kLinkNative1 = 67;
  static constexpr int32_t kThrowAbstractMethodError0 = 145;
  static constexpr int32_t kThrowIllegalAccessError0 = 155;
  static constexpr int32_t kThrowIncompatibleClassChangeError0 = 157;

  static void init();
  // Into the open segment: a call of the procedure with the data symbol as
  // its one argument; nothing follows (the procedure does not return).
  static void emitCallStub(fe::JMethod* procedure, fe::IRObject* argument);
  // The native-linking thunk number n of the current class: a raw procedure
  // named "''native_thunk<n>".
  static fe::IRObject* emitNativeThunk(int32_t n);
  // A virtual-table entry raising a linkage error through procedure
  // procIndex (145, 155 or 157); words: the method's argument words. On
  // x86-64 the table points at the throw procedure itself.
  static fe::IRObject* emitVTableStub(int32_t words, int32_t procIndex);
  // What a stub calls or a table names for catalogue procedure `index`: in
  // memory the kernel's symbol of the procedure, else its method object.
  static fe::IRObject* procedureTarget(int32_t index);
  // The code-segment record of a method: not supported here, always fails.
  [[noreturn]] static void emitSegmentRecord();

  // Encodings into the current segment.
  static void emitByte(int32_t b);
  static void emitRex(int32_t w, int32_t r, int32_t x, int32_t b);
  static int32_t regCode(bool wide, int32_t reg);
  static void emitModRMReg(int32_t reg, int32_t rm);
  static void emitModRMMem(int32_t reg, int32_t base, int32_t disp);
  static void emitLoad32(int32_t dst, int32_t base, int32_t disp);
  static void emitLeaSymbol(int32_t reg, fe::IRObject* symbol);
  static void emitPushSymbol(fe::IRObject* symbol);
  static void emitCallRel32(fe::IRObject* symbol);
};

}  // namespace qjit::be

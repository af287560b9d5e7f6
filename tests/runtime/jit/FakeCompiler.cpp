// A stand-in for libqjit: the one factory, and a compiler whose behaviour
// the environment variable QVM_FAKE_JIT_MODE chooses:
//   emit         a code segment "mov eax, 7; ret" with a label, returned
//                normally;
//   entry-error  the compiler's own failure;
//   bad-output   an append to a segment that does not exist;
//   oom          a code segment larger than the pool;
//   bad-alloc    a C++ allocation failure;
//   program      a small program through the library's side of the
//                interface: two code segments (a near call, a rip-relative
//                operand), a data segment with every fixup kind the handler
//                applies without a class library (absolute, absolute through
//                a runtime symbol, base-relative, byte strings, local type
//                indices), generated and absent descriptors, an
//                uninitialised segment; segment 0 holds the entry;
//   null         the factory answers no compiler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "runtime/RTSProc.h"
#include "runtime/common/jit/CompilerInterface.h"
#include "runtime/typedesc/TypeDesc.h"

namespace {

using namespace qkrn::common::jit;

const char* mode() {
  const char* m = std::getenv("QVM_FAKE_JIT_MODE");
  return m == nullptr ? "emit" : m;
}

bool is(const char* m) {
  return std::strcmp(mode(), m) == 0;
}

// main: sub rsp,8; call near; add eax,[rip+two]; add rsp,8; ret (102);
// near: mov eax,100; ret.
void emitProgram(CompilerOutputHandler& out) {
  // The relative words hold -4: their targets count from the next instruction.
  static const uint8_t mainCode[] = {0x48, 0x83, 0xEC, 0x08, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0x03,
                                     0x05, 0xFC, 0xFF, 0xFF, 0xFF, 0x48, 0x83, 0xC4, 0x08, 0xC3};
  static const uint8_t nearCode[] = {0xB8, 0x64, 0x00, 0x00, 0x00, 0xC3};
  const SegmentID mainSeg = out.generateCodeSegment(sizeof mainCode, 16);
  const SegmentID nearSeg = out.generateCodeSegment(sizeof nearCode, 1);
  const SegmentID dataSeg = out.generateDataSegment(40, 8);
  const SegmentID typeSeg = out.generateDataSegment(2 * sizeof(qkrn::typedesc::ElemTypeDesc), 8);
  out.generateUninitializedDataSegment(32, 32);
  out.appendSegment(mainSeg, mainCode, 0, sizeof mainCode);
  out.appendSegment(nearSeg, nearCode, 0, sizeof nearCode);
  uint8_t data[40] = {2};
  data[16] = 4;  // the base-relative word's addend
  out.appendSegment(dataSeg, data, 0, sizeof data);
  uint8_t td[sizeof(qkrn::typedesc::ElemTypeDesc)] = {};
  for (const int32_t hash : {9, -9}) {
    std::memcpy(td + offsetof(qkrn::typedesc::ElemTypeDesc, nameHash), &hash, sizeof hash);
    out.appendSegment(typeSeg, td, 0, sizeof td);
  }
  const SymbolID nearSym = out.createGeneratedSymbol();
  const SymbolID twoSym = out.createGeneratedSymbol();
  out.defineLabel(nearSym, nearSeg, 0);
  out.defineLabel(twoSym, dataSeg, 0);
  const SymbolID generated = out.createGeneratedTypeDescSymbol();
  out.defineLabel(generated, typeSeg, 0);
  const SymbolID absent = out.createGeneratedAbsentTypeDescSymbol();
  out.defineLabel(absent, typeSeg, sizeof(qkrn::typedesc::ElemTypeDesc));
  const SymbolID cd =
      out.createRTSymbol(static_cast<int32_t>(qkrn::RTSProc::VR_ComponentDescriptor));
  const auto fixup = [&out](SegmentID seg, int32_t at, KernelFixupKind kind, SymbolID sym) {
    out.generateFixup(seg, at, static_cast<int32_t>(kind), sym);
  };
  fixup(mainSeg, 5, KernelFixupKind::kRelative32, nearSym);
  fixup(mainSeg, 11, KernelFixupKind::kOffset32, twoSym);
  fixup(dataSeg, 8, KernelFixupKind::kAbsolute64, nearSym);
  fixup(dataSeg, 16, KernelFixupKind::kRva32, twoSym);
  fixup(dataSeg, 20, KernelFixupKind::kBString32, out.createBStringSymbol("hello"));
  fixup(dataSeg, 24, KernelFixupKind::kTypeIndex16, generated);
  fixup(dataSeg, 26, KernelFixupKind::kTypeIndex16, absent);
  fixup(dataSeg, 28, KernelFixupKind::kBString32, out.createBStringSymbol(std::string(200, 'z')));
  fixup(dataSeg, 32, KernelFixupKind::kAbsolute64Thunk, cd);
}

class FakeCompiler final : public JITCompiler {
 public:
  void compile(int32_t version, uint64_t, ClassRef, CompilerOutputHandler& out, TypeInfoProvider&,
               QStringRef) override {
    if (version != INTERFACE_VERSION) throw CompileEntryError("interface version");
    if (is("entry-error")) throw CompileEntryError("cannot compile");
    if (is("bad-alloc")) throw std::bad_alloc();
    if (is("oom")) out.generateCodeSegment(INT32_MAX, 1);
    if (is("bad-output")) {
      const uint8_t b = 0xC3;
      out.appendSegment(5, &b, 0, 1);
    }
    if (is("program")) {
      emitProgram(out);
      return;
    }
    static const uint8_t code[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3};
    const SegmentID s = out.generateCodeSegment(sizeof code, 16);
    out.appendSegment(s, code, 0, sizeof code);
    const SymbolID entry = out.createGeneratedSymbol();
    out.defineLabel(entry, s, 0);
    const SegmentID d = out.generateDataSegment(8, 8);
    out.generateFixup(d, 0, static_cast<int32_t>(KernelFixupKind::kAbsolute64), entry);
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) JITCompiler* JIT_RT_intfModule_Compiler_new() {
  if (is("null")) return nullptr;
  return new FakeCompiler;
}

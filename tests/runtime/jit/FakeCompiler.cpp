// A stand-in for libqjit: the one factory, and a compiler whose behaviour
// the environment variable QVM_FAKE_JIT_MODE chooses:
//   emit             a code segment "mov eax, 7; ret" with a label, returned
//                    normally;
//   entry-error      the compiler's own failure;
//   bad-output       an append to a segment that does not exist;
//   oom              a code segment larger than the pool;
//   bad-alloc        a C++ allocation failure;
//   foreign-error    a C++ exception of no kind the interface names;
//   query            asks the class's name; a failure of the query passes
//                    through the compiler unchanged;
//   query-then-error asks the class's name and, when the query fails, gives
//                    up with its own failure;
//   bad-rt-symbol    a runtime symbol the kernel refuses (a placeholder);
//   unplaced-label   returns normally with a call to a label it never placed,
//                    so that the kernel's finish refuses the output;
//   program          a small program through the library's side of the
//                    interface: code segments with near and far calls and
//                    jumps (the far ones to a method of the class the driver
//                    passes, whose code lies beyond 2 GiB, and to a kernel
//                    routine), a rip-relative operand, a data segment with
//                    every fixup kind (absolute, absolute through runtime
//                    symbols, base-relative, byte strings, local type
//                    indices, Java string literals), generated and absent
//                    descriptors, an uninitialised segment; segment 0 holds
//                    the entry, which answers 142;
//   class            reads the class through the type queries (its bytes,
//                    which record it in the compilation's session, its ID
//                    and name, its trust and the class-file version switch)
//                    after a pause that lets racing requests pile up at the
//                    driver's lock, and emits a bare descriptor of it,
//                    already prepared, for the driver to bind (with
//                    QVM_FAKE_JIT_IMPORT, also of the class imported under
//                    that slashed name);
//   null             the factory answers no compiler.
// qvmFakeJitCompiles counts the compile calls of the process;
// qvmFakeJitTrusted and qvmFakeJitIgnoresVersion hold the last answers the
// class mode got (-1 before any).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/jit/CompilerInterface.h"
#include "runtime/jit/RTSProc.h"
#include "runtime/typedesc/TypeDesc.h"

extern "C" {
__attribute__((visibility("default"))) std::atomic<int32_t> qvmFakeJitCompiles{0};
__attribute__((visibility("default"))) int32_t qvmFakeJitTrusted = -1;
__attribute__((visibility("default"))) int32_t qvmFakeJitIgnoresVersion = -1;
}

namespace {

using namespace qkrn::common::jit;

const char* mode() {
  const char* m = std::getenv("QVM_FAKE_JIT_MODE");
  return m == nullptr ? "emit" : m;
}

bool is(const char* m) {
  return std::strcmp(mode(), m) == 0;
}

// main: sub rsp,8; call far; add eax,[rip+two]; call near; add rsp,8; ret
// (40 from the far method, 2 from the data, 100 near); near: add eax,100;
// ret. tail (never run): jmp far; jmp kernel; jmp kernel.
void emitProgram(CompilerOutputHandler& out, CompiledType farClass) {
  // The relative words hold -4: their targets count from the next instruction.
  static const uint8_t mainCode[] = {0x48, 0x83, 0xEC, 0x08, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF,
                                     0x03, 0x05, 0xFC, 0xFF, 0xFF, 0xFF, 0xE8, 0xFC, 0xFF,
                                     0xFF, 0xFF, 0x48, 0x83, 0xC4, 0x08, 0xC3};
  static const uint8_t nearCode[] = {0x05, 0x64, 0x00, 0x00, 0x00, 0xC3};
  static const uint8_t tailCode[] = {0xE9, 0xFC, 0xFF, 0xFF, 0xFF, 0xE9, 0xFC, 0xFF,
                                     0xFF, 0xFF, 0xE9, 0xFC, 0xFF, 0xFF, 0xFF};
  const SegmentID mainSeg = out.generateCodeSegment(sizeof mainCode, 16);
  const SegmentID nearSeg = out.generateCodeSegment(sizeof nearCode, 1);
  const SegmentID dataSeg = out.generateDataSegment(72, 8);
  const SegmentID typeSeg = out.generateDataSegment(2 * sizeof(qkrn::typedesc::ElemTypeDesc), 8);
  out.generateUninitializedDataSegment(32, 32);
  const SegmentID tailSeg = out.generateCodeSegment(sizeof tailCode, 1);
  // The code in two pieces, the second from an offset into its buffer.
  out.appendSegment(mainSeg, mainCode, 0, 9);
  out.appendSegment(mainSeg, mainCode, 9, sizeof mainCode - 9);
  out.appendSegment(nearSeg, nearCode, 0, sizeof nearCode);
  out.appendSegment(tailSeg, tailCode, 0, sizeof tailCode);
  uint8_t data[72] = {2};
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
  const SymbolID farMethod = out.createMethodSymbol(farClass, 0);
  const SymbolID kernel = out.createRTSymbol(static_cast<int32_t>(qkrn::RTSProc::VR_MonitorEnter));
  const auto fixup = [&out](SegmentID seg, int32_t at, KernelFixupKind kind, SymbolID sym) {
    out.generateFixup(seg, at, static_cast<int32_t>(kind), sym);
  };
  fixup(mainSeg, 5, KernelFixupKind::kRelative32, farMethod);
  fixup(mainSeg, 11, KernelFixupKind::kOffset32, twoSym);
  fixup(mainSeg, 16, KernelFixupKind::kRelative32, nearSym);
  fixup(tailSeg, 1, KernelFixupKind::kRelative32, farMethod);
  fixup(tailSeg, 6, KernelFixupKind::kRelative32, kernel);
  fixup(tailSeg, 11, KernelFixupKind::kRelative32, kernel);
  fixup(dataSeg, 8, KernelFixupKind::kAbsolute64, nearSym);
  fixup(dataSeg, 16, KernelFixupKind::kRva32, twoSym);
  fixup(dataSeg, 20, KernelFixupKind::kBString32, out.createBStringSymbol("hello"));
  fixup(dataSeg, 24, KernelFixupKind::kTypeIndex16, generated);
  fixup(dataSeg, 26, KernelFixupKind::kTypeIndex16, absent);
  fixup(dataSeg, 28, KernelFixupKind::kBString32, out.createBStringSymbol(std::string(200, 'z')));
  fixup(dataSeg, 32, KernelFixupKind::kAbsolute64Thunk, cd);
  // Java string literals: equal texts are one symbol and one object.
  fixup(dataSeg, 40, KernelFixupKind::kStringRef64, out.createStringSymbol("hello"));
  fixup(dataSeg, 48, KernelFixupKind::kStringRef64, out.createStringSymbol("hello"));
  fixup(dataSeg, 56, KernelFixupKind::kStringRef64, out.createStringSymbol("w\xC3\xB6rld"));
  fixup(dataSeg, 64, KernelFixupKind::kAbsolute64, kernel);
}

// A class descriptor with nothing but what the driver's binding reads: the
// kind, the class ID, the dotted name, and the prepared mark (so binding
// makes no class object and registers nothing).
void emitDescriptor(CompilerOutputHandler& out, TypeInfoProvider& types, ClassRef cls) {
  using qkrn::typedesc::ClassTypeDesc;
  types.getBytecode(cls);
  const int32_t id = types.getID(cls);
  std::string name(KernelBytes::string(types.getName(cls)));
  for (char& c : name) c = c == '/' ? '.' : c;
  std::vector<uint8_t> bytes(sizeof(ClassTypeDesc) + name.size() + 1, 0);
  auto* td = reinterpret_cast<ClassTypeDesc*>(bytes.data());
  td->tag = qkrn::typedesc::TAG_CLASS;
  td->magic = qkrn::typedesc::TD_MAGIC;
  td->classID = static_cast<uint32_t>(id);
  td->modifiers = qkrn::typedesc::mods::PREPARED;
  td->level = 1;
  td->name = static_cast<int32_t>(sizeof(ClassTypeDesc));
  std::memcpy(bytes.data() + sizeof(ClassTypeDesc), name.data(), name.size());
  const SegmentID seg = out.generateDataSegment(static_cast<int32_t>(bytes.size()), 8);
  out.appendSegment(seg, bytes.data(), 0, static_cast<int32_t>(bytes.size()));
  out.defineLabel(out.createGeneratedTypeDescSymbol(), seg, 0);
}

// The class, and with QVM_FAKE_JIT_IMPORT (a slashed name) also the class
// the compiled one imports under that name, as one component.
void emitClass(CompilerOutputHandler& out, TypeInfoProvider& types, ClassRef cls) {
  qvmFakeJitTrusted = types.isTrustedClass(cls) ? 1 : 0;
  qvmFakeJitIgnoresVersion = types.ignoreClassFileVersion() ? 1 : 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  emitDescriptor(out, types, cls);
  if (const char* imported = std::getenv("QVM_FAKE_JIT_IMPORT")) {
    const ClassRef other = types.getImport(cls, imported);
    if (other == 0) throw CompileEntryError("no import");
    emitDescriptor(out, types, other);
  }
}

class FakeCompiler final : public JITCompiler {
 public:
  void compile(int32_t version, uint64_t, ClassRef cls, CompilerOutputHandler& out,
               TypeInfoProvider& types, QStringRef) override {
    qvmFakeJitCompiles.fetch_add(1);
    if (version != INTERFACE_VERSION) throw CompileEntryError("interface version");
    if (is("entry-error")) throw CompileEntryError("cannot compile");
    if (is("bad-alloc")) throw std::bad_alloc();
    if (is("foreign-error")) throw std::runtime_error("foreign");
    if (is("oom")) out.generateCodeSegment(INT32_MAX, 1);
    if (is("bad-output")) {
      const uint8_t b = 0xC3;
      out.appendSegment(5, &b, 0, 1);
    }
    if (is("query")) types.getName(cls);
    if (is("query-then-error")) {
      try {
        types.getName(cls);
      } catch (const JavaExceptionPending&) {
        throw CompileEntryError("gave up after a failed query");
      }
    }
    if (is("bad-rt-symbol")) out.createRTSymbol(static_cast<int32_t>(qkrn::RTSProc::VR_RTStat));
    if (is("program")) {
      emitProgram(out, cls);
      return;
    }
    if (is("class")) {
      emitClass(out, types, cls);
      return;
    }
    static const uint8_t code[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3};
    const SegmentID s = out.generateCodeSegment(sizeof code, 16);
    out.appendSegment(s, code, 0, sizeof code);
    const SymbolID entry = out.createGeneratedSymbol();
    out.defineLabel(entry, s, 0);
    const SegmentID d = out.generateDataSegment(8, 8);
    out.generateFixup(d, 0, static_cast<int32_t>(KernelFixupKind::kAbsolute64), entry);
    if (is("unplaced-label")) {
      const SymbolID never = out.createGeneratedSymbol();
      out.generateFixup(s, 1, static_cast<int32_t>(KernelFixupKind::kRelative32), never);
    }
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) JITCompiler* JIT_RT_intfModule_Compiler_new() {
  if (is("null")) return nullptr;
  return new FakeCompiler;
}

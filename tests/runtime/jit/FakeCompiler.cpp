// A stand-in for libqjit: the one factory, and a compiler whose behaviour
// the environment variable QVM_FAKE_JIT_MODE chooses:
//   emit         a code segment "mov eax, 7; ret" with a label, returned
//                normally;
//   entry-error  the compiler's own failure;
//   bad-output   an append to a segment that does not exist;
//   oom          a code segment larger than the pool;
//   bad-alloc    a C++ allocation failure;
//   null         the factory answers no compiler.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/common/jit/CompilerInterface.h"

namespace {

using namespace qkrn::common::jit;

const char* mode() {
  const char* m = std::getenv("QVM_FAKE_JIT_MODE");
  return m == nullptr ? "emit" : m;
}

bool is(const char* m) {
  return std::strcmp(mode(), m) == 0;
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

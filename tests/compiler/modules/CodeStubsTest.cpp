// The code stubs against GNU as, readelf and objdump: the bytes of every stub
// equal those GNU as makes of the same instructions, each fixup lies where
// GNU as puts its relocation with the matching kind and addend, and objdump
// decodes the stub into the expected instructions. Both encodings (x86-64 and
// IA-32), in memory and not.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/compiler/emission/RecordingOutputHandler.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be {
namespace {

using qkrn::assembler::testing::Gas;
using qkrn::assembler::testing::GasOutput;
using testing::failureOf;
using testing::ModuleScope;
using Bytes = std::vector<uint8_t>;

Gas& gas(bool amd64) {
  static Gas g64(true);
  static Gas g32(false);
  return amd64 ? g64 : g32;
}

std::string hex(const Bytes& bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", bytes[i]);
    out << (i == 0 ? "" : " ") << text;
  }
  return out.str();
}

// The relocation type and addend GNU as gives for each fixup kind of ours.
struct KindRow {
  uint8_t kind;
  const char* type64;
  const char* type32;
  int32_t addend;
};
constexpr KindRow kKinds[] = {
    {0, "32", "32", 0}, {6, "PC32", "PC32", -4}, {7, "PLT32", "PC32", -4}, {10, "32", "32", 0}};

const KindRow& kindRow(uint8_t kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row;
  }
  ADD_FAILURE() << "no relocation for fixup kind " << int(kind);
  return kKinds[0];
}

// objdump's instructions of the bytes, mnemonic and operands as one text
// with the address comments dropped.
std::vector<std::string> decoded(const Bytes& bytes, bool amd64) {
  std::vector<std::string> result;
  for (auto& [offset, text] : gas(amd64).disassemble(bytes)) {
    std::string t = text.substr(0, text.find('#'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::string squeezed;
    for (char c : t) {
      if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
      squeezed.push_back(c);
    }
    result.push_back(squeezed);
  }
  return result;
}

// Compares a segment with GNU as's assembly of the expected text: bytes,
// every fixup against the relocation at its offset (symbol names in the text
// are the fixups' symbols in order of their fields), and objdump's decoding
// of the segment: one instruction per line of the text, same mnemonics.
void expectSameAsGas(const CodeSegmentDef* segment, const std::string& text, bool amd64) {
  GasOutput out = gas(amd64).assemble(text);
  Bytes expected = out.bytes;
  ASSERT_EQ(static_cast<int32_t>(out.relocations.size()), segment->fixupCount) << text;
  for (int32_t i = 0; i < segment->fixupCount; ++i) {
    const FixupRecord& f = *segment->fixups[i];
    const auto& r = out.relocations[static_cast<size_t>(i)];
    SCOPED_TRACE("fixup " + std::to_string(i) + " of " + text);
    EXPECT_EQ(static_cast<uint64_t>(f.offset), r.offset);
    const KindRow& row = kindRow(f.kind);
    EXPECT_EQ(r.type, amd64 ? row.type64 : row.type32);
    EXPECT_EQ(f.addend, row.addend);
    if (amd64) {
      EXPECT_EQ(r.addend, f.addend);
    } else {
      // IA-32 keeps the addend in the field: ours is in the fixup record and
      // the field holds 0.
      int32_t inPlace = CodeDef::get32(expected, static_cast<int32_t>(r.offset));
      EXPECT_EQ(inPlace, f.addend);
      CodeDef::put32(0, expected, static_cast<int32_t>(r.offset));
    }
  }
  EXPECT_EQ(hex(bytesOf(segment)), hex(expected)) << text;
  std::vector<std::string> mnemonics;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    mnemonics.push_back(line.substr(0, line.find(' ')));
  std::vector<std::string> decodedMnemonics;
  for (const std::string& instruction : decoded(bytesOf(segment), amd64)) {
    decodedMnemonics.push_back(instruction.substr(0, instruction.find(' ')));
  }
  EXPECT_EQ(decodedMnemonics, mnemonics) << text;
}

TEST(CodeStubs, NativeThunksMatchGasInEveryForm) {
  struct Row {
    int32_t n;
    bool amd64;
    bool inMemory;
    const char* text;  // the expected instructions; "cls" the class, "link" the procedure
    std::vector<std::string> disassembly;
  };
  const Row rows[] = {
      {5,
       true,
       true,
       "mov r10d, 5\nlea r11, [rip + cls]\ncall link\nret",
       {"mov r10d,0x5", "lea r11,[rip+0x0]", "call 0x12", "ret"}},
      {0,
       true,
       true,
       "mov r10d, 0\nlea r11, [rip + cls]\ncall link\nret",
       {"mov r10d,0x0", "lea r11,[rip+0x0]", "call 0x12", "ret"}},
      {127,
       true,
       false,
       "mov r10d, 127\nmov r11d, OFFSET cls\ncall link\nret",
       {"mov r10d,0x7f", "mov r11d,0x0", "call 0x11", "ret"}},
      {128,
       true,
       true,
       "mov r10d, 128\nlea r11, [rip + cls]\ncall link\nret",
       {"mov r10d,0x80", "lea r11,[rip+0x0]", "call 0x12", "ret"}},
      {2147483647,
       true,
       false,
       "mov r10d, 2147483647\nmov r11d, OFFSET cls\ncall link\nret",
       {"mov r10d,0x7fffffff", "mov r11d,0x0", "call 0x11", "ret"}},
      {0,
       false,
       true,
       "push 0\npush OFFSET cls\ncall link\nret",
       {"push 0x0", "push 0x0", "call 0xc", "ret"}},
      {127,
       false,
       false,
       "push 127\npush OFFSET cls\ncall link\nret",
       {"push 0x7f", "push 0x0", "call 0xc", "ret"}},
      {128,
       false,
       true,
       "push 128\npush OFFSET cls\ncall link\nret",
       {"push 0x80", "push 0x0", "call 0xf", "ret"}},
      {2147483647,
       false,
       false,
       "push 2147483647\npush OFFSET cls\ncall link\nret",
       {"push 0x7fffffff", "push 0x0", "call 0xf", "ret"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + (row.inMemory ? " (memory)" : " (object)"));
    ModuleScope m("p/Natives", row.amd64, row.inMemory);
    fe::IRObject* thunk = CodeStubs::emitNativeThunk(row.n);
    EXPECT_EQ(thunk->nameString().str(), "''native_thunk" + std::to_string(row.n));
    EXPECT_EQ(thunk->mode, fe::ob_rawproc);
    EXPECT_EQ(thunk->ownerNumber, m.cls->number);
    EXPECT_EQ(opAttrs::findSymbol(thunk->nameString()), thunk);
    const CodeSegmentDef* segment = CodeDef::codeSegmentOf(thunk);
    ASSERT_NE(segment, nullptr);
    expectSameAsGas(segment, row.text, row.amd64);
    EXPECT_EQ(decoded(bytesOf(segment), row.amd64), row.disassembly);
    // The class field names the class's own object; the call, the linking
    // procedure of the output mode.
    ASSERT_EQ(segment->fixupCount, 2);
    EXPECT_EQ(segment->fixups[0]->symbol, m.cls->moduleObject());
    EXPECT_EQ(segment->fixups[0]->kind, row.inMemory ? (row.amd64 ? 6 : 0) : 10);
    EXPECT_EQ(segment->fixups[1]->symbol, row.inMemory ? m.runtimeProc("VR_LinkNative1", "(JJI)J")
                                                       : m.runtimeProc("VR_LinkNative0", "(II)V"));
    EXPECT_EQ(segment->fixups[1]->kind, 7);
    // In memory on x86-64 a stub uses the two kernel kinds of stubs only.
    if (row.inMemory && row.amd64) {
      for (int32_t i = 0; i < segment->fixupCount; ++i) {
        EXPECT_TRUE(segment->fixups[i]->kind == 6 || segment->fixups[i]->kind == 7);
        EXPECT_NO_THROW(CodeDef::kernelFixupKind(segment->fixups[i]->kind));
      }
    }
  }
}

TEST(CodeStubs, ThunkFiveInMemoryIsTheDocumentedSequence) {
  ModuleScope m("p/Natives");
  fe::IRObject* thunk = CodeStubs::emitNativeThunk(5);
  EXPECT_EQ(thunk->nameString().str(), "''native_thunk5");
  const CodeSegmentDef* s = CodeDef::codeSegmentOf(thunk);
  // 41 BA 05000000, 4C 8D 1D r32, E8 r32, C3; the fields at 9 and 14.
  EXPECT_EQ(hex(bytesOf(s)), "41 BA 05 00 00 00 4C 8D 1D 00 00 00 00 E8 00 00 00 00 C3");
  ASSERT_EQ(s->fixupCount, 2);
  EXPECT_EQ(s->fixups[0]->offset, 9);
  EXPECT_EQ(s->fixups[1]->offset, 14);
  // Memory mode uses the two kernel kinds of stubs only.
  EXPECT_EQ(CodeDef::kernelFixupKind(s->fixups[0]->kind), CodeDef::kernelFixupKind(6));
  EXPECT_NO_THROW(CodeDef::kernelFixupKind(s->fixups[1]->kind));
}

TEST(CodeStubs, CallStubLoadsTheArgumentAndCallsTheProcedure) {
  for (bool amd64 : {true, false}) {
    SCOPED_TRACE(amd64 ? "x86-64" : "IA-32");
    ModuleScope m("p/Intrinsics", amd64, true);
    fe::JMethod* fatal = opStd::runtimeProcObject(CodeStubs::kFatalError);
    EXPECT_EQ(fatal, m.runtimeProc("VR_FatalError", "(J)V"));
    fe::IRObject* text =
        opDef::constantLabel(name("QX fatal error: qx intrinsic p.X.f called"), false);
    CodeDef::newSegment();
    CodeStubs::emitCallStub(fatal, text);
    CodeSegmentDef* s = CodeDef::closeSegment();
    if (amd64) {
      expectSameAsGas(s, "lea rcx, [rip + text]\ncall fatal", true);
      EXPECT_EQ(decoded(bytesOf(s), true),
                (std::vector<std::string>{"lea rcx,[rip+0x0]", "call 0xc"}));
    } else {
      expectSameAsGas(s, "push OFFSET text\ncall fatal", false);
      EXPECT_EQ(decoded(bytesOf(s), false), (std::vector<std::string>{"push 0x0", "call 0xa"}));
    }
    EXPECT_EQ(s->fixups[0]->symbol, text);
    EXPECT_EQ(s->fixups[1]->symbol, fatal);
    if (amd64) {
      // A procedure of compiled code (not of the unmanaged convention).
      CodeDef::newSegment();
      EXPECT_EQ(failureOf([&] {
                  CodeStubs::emitCallStub(m.runtimeProc("VR_ThrowClassCastException", "(I)V"),
                                          text);
                }),
                "assert at src/be_386/CodeStubs:407");
      CodeDef::closeSegment();
    }
  }
}

TEST(CodeStubs, VTableStubsOnBothTargets) {
  {
    // x86-64: the entry is the throw procedure itself; nothing is written.
    ModuleScope m("p/Table");
    int32_t before = opDef::constantCount();
    for (int32_t proc : {145, 155, 157}) {
      fe::IRObject* entry = CodeStubs::emitVTableStub(3, proc);
      EXPECT_EQ(entry, opStd::runtimeProcObject(proc));
      EXPECT_EQ(CodeDef::codeSegmentOf(entry), nullptr);
    }
    EXPECT_EQ(before, opDef::constantCount());
    EXPECT_EQ(failureOf([] { CodeStubs::emitVTableStub(1, 144); }),
              "assert at src/be_386/CodeStubs:835");
  }
  struct Row {
    int32_t words;
    bool pushExecEnv;
    const char* text;
  };
  const Row rows[] = {
      {0, true, "jmp thrower"},
      {0, false, "jmp thrower"},
      {1, true, "mov edx, [esp + 4]\nmov [esp + 16], edx\npop dword ptr [esp]\njmp thrower"},
      {1, false, "pop dword ptr [esp]\njmp thrower"},
      {17, true,
       "mov edx, [esp + 4]\nmov [esp + 144], edx\npop dword ptr [esp + 128]\n"
       "add esp, 128\njmp thrower"},
      {17, false, "pop dword ptr [esp + 128]\nadd esp, 128\njmp thrower"},
      {2, false, "pop dword ptr [esp + 8]\nadd esp, 8\njmp thrower"},
      {16, true,
       "mov edx, [esp + 4]\nmov [esp + 136], edx\npop dword ptr [esp + 120]\n"
       "add esp, 120\njmp thrower"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ModuleScope m("p/Table", false, true);
    if (!row.pushExecEnv) {
      opAttrs::setOptionWord(opAttrs::optionWord() | (1u << opAttrs::kNoPushExecEnv));
    }
    fe::IRObject* stub = CodeStubs::emitVTableStub(row.words, 157);
    EXPECT_EQ(stub->nameString().str(), "p/Table'157_stub" + std::to_string(row.words));
    const CodeSegmentDef* s = CodeDef::codeSegmentOf(stub);
    ASSERT_NE(s, nullptr);
    expectSameAsGas(s, row.text, false);
    EXPECT_EQ(s->fixups[s->fixupCount - 1]->symbol, opStd::runtimeProcObject(157));
    // The same class, procedure and word count share one stub.
    EXPECT_EQ(CodeStubs::emitVTableStub(row.words, 157), stub);
    EXPECT_NE(CodeStubs::emitVTableStub(row.words + 1, 157), stub);
    EXPECT_NE(CodeStubs::emitVTableStub(row.words, 145), stub);
  }
}

TEST(CodeStubs, ModRMMemoryOperandsMatchGas) {
  // reg, base, disp as "mov reg32, [base + disp]" (8B /r): every mod form,
  // the SIB byte of base 4 and the displacement byte of base 5.
  struct Row {
    int32_t reg;
    int32_t base;
    int32_t disp;
  };
  const Row rows[] = {{0, 0, 0},
                      {2, 4, 0},
                      {1, 5, 0},
                      {7, 3, 127},
                      {0, 6, -128},
                      {3, 7, 128},
                      {6, 4, -129},
                      {5, 5, 0x12345678},
                      {4, 1, -1},
                      {1, 4, 2147483647},
                      {2, 2, -2147483647 - 1}};
  const char* regs[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  for (bool amd64 : {true, false}) {
    ModuleScope m("p/ModRM", amd64, true);
    for (const Row& row : rows) {
      std::string text = std::string("mov ") + regs[row.reg] + ", [" +
                         (amd64 ? std::string("r") + (regs[row.base] + 1) : regs[row.base]) +
                         (row.disp < 0 ? " - " : " + ") +
                         std::to_string(row.disp < 0 ? -static_cast<int64_t>(row.disp)
                                                     : static_cast<int64_t>(row.disp)) +
                         "]";
      SCOPED_TRACE(text);
      CodeDef::newSegment();
      CodeStubs::emitByte(0x8B);
      CodeStubs::emitModRMMem(row.reg, row.base, row.disp);
      CodeSegmentDef* s = CodeDef::closeSegment();
      expectSameAsGas(s, text, amd64);
    }
    // Symbol addresses: RIP-relative on x86-64, absolute on IA-32.
    fe::IRObject* sym = opAttrs::rawProcSymbol(name("sym"));
    CodeDef::newSegment();
    CodeStubs::emitLeaSymbol(1, sym);
    CodeStubs::emitLeaSymbol(amd64 ? 9 : 7, sym);
    CodeStubs::emitCallRel32(sym);
    expectSameAsGas(CodeDef::closeSegment(),
                    amd64 ? "lea rcx, [rip + sym]\nlea r9, [rip + sym]\ncall sym"
                          : "lea ecx, sym\nlea edi, sym\ncall sym",
                    amd64);
    // The 32-bit loads with extended registers (x86-64 only).
    if (amd64) {
      CodeDef::newSegment();
      CodeStubs::emitLoad32(10, 12, 8);
      CodeStubs::emitLoad32(1, 13, 0);
      CodeStubs::emitLoad32(9, 0, -200);
      expectSameAsGas(CodeDef::closeSegment(),
                      "mov r10d, [r12 + 8]\nmov ecx, [r13 + 0]\nmov r9d, [rax - 200]", true);
    }
  }
}

TEST(CodeStubs, EncodingFailures) {
  ModuleScope m("p/Failures");
  CodeDef::newSegment();
  EXPECT_EQ(failureOf([] { CodeStubs::emitByte(256); }), "assert at src/be_386/CodeStubs:34");
  EXPECT_EQ(failureOf([] { CodeStubs::emitByte(-1); }), "assert at src/be_386/CodeStubs:34");
  EXPECT_EQ(failureOf([] { CodeStubs::emitLeaSymbol(0, nullptr); }),
            "assert at src/be_386/CodeStubs:80");
  EXPECT_EQ(failureOf([] { CodeStubs::emitPushSymbol(nullptr); }),
            "assert at src/be_386/CodeStubs:285");
  // A register code on x86-64 emits its REX prefix (wide, extended base).
  CodeDef::closeSegment();
  CodeDef::newSegment();
  EXPECT_EQ(CodeStubs::regCode(true, 11), 3);
  EXPECT_EQ(CodeStubs::regCode(false, 2), 2);
  CodeStubs::emitModRMReg(0, 3);
  EXPECT_EQ(hex(bytesOf(CodeDef::closeSegment())), "49 C3");
  // The code-segment record is not supported: on x86-64 at once.
  EXPECT_EQ(failureOf([] { CodeStubs::emitSegmentRecord(); }),
            "assert at src/be_386/CodeStubs:421");
  opAttrs::set64Bit(false);
  CodeDef::newSegment();
  EXPECT_EQ(failureOf([] { CodeStubs::regCode(true, 1); }), "assert at src/be_386/CodeStubs:106");
  EXPECT_EQ(failureOf([] { CodeStubs::emitRex(1, 0, 0, 0); }), "assert at src/be_386/CodeStubs:95");
  CodeDef::closeSegment();
  // On IA-32 after one aligned zero word.
  int32_t depth = CodeDef::stackDepth();
  EXPECT_EQ(failureOf([] { CodeStubs::emitSegmentRecord(); }),
            "assert at src/be_386/CodeStubs:430");
  ASSERT_EQ(CodeDef::stackDepth(), depth + 1);
  EXPECT_EQ(CodeDef::current()->length, 4);
  EXPECT_EQ(CodeDef::current()->alignment, 8);
  CodeDef::closeSegment();
}

// Written to memory, the stubs name the kernel's own symbol of each
// catalogue procedure, whatever symbol the procedure's method object
// carries already (in a request the compiled compiler-interface class gives
// each of its methods the symbol of its code-table entry, which holds no
// code for a runtime procedure: calls through it went to address 0).
TEST(CodeStubs, InMemoryStubsNameTheKernelsSymbolOfTheProcedure) {
  ModuleScope m("p/Natives");
  testing::RecordingOutputHandler handler;
  formMem::setHandler(&handler);
  constexpr SymbolID kStale = 4242;
  for (int32_t proc : {CodeStubs::kLinkNative1, 145, 155, 157}) {
    fe::ObjectModelAttrs::setIndexAttr(opStd::runtimeProcObject(proc), kStale);
  }
  // The symbol the handler made for procedure `proc`, from its log.
  auto rtSymbol = [&handler](int32_t proc) {
    const std::string call = "createRTSymbol " + std::to_string(proc) + " -> sym";
    for (const std::string& line : handler.log) {
      if (line.rfind(call, 0) == 0) return std::stoi(line.substr(call.size()));
    }
    return -1;
  };
  for (int32_t proc : {145, 155, 157}) {
    SCOPED_TRACE(proc);
    fe::IRObject* entry = CodeStubs::emitVTableStub(3, proc);
    ASSERT_TRUE(formMem::hasSymbol(entry));
    EXPECT_NE(formMem::symbolOf(entry), kStale);
    EXPECT_EQ(formMem::symbolOf(entry), rtSymbol(proc));
    EXPECT_EQ(CodeDef::codeSegmentOf(entry), nullptr);
  }
  fe::IRObject* thunk = CodeStubs::emitNativeThunk(5);
  const CodeSegmentDef* s = CodeDef::codeSegmentOf(thunk);
  ASSERT_EQ(s->fixupCount, 2);
  EXPECT_EQ(s->fixups[1]->kind, 7);
  ASSERT_TRUE(formMem::hasSymbol(s->fixups[1]->symbol));
  EXPECT_EQ(formMem::symbolOf(s->fixups[1]->symbol), rtSymbol(CodeStubs::kLinkNative1));
  formMem::setHandler(nullptr);
}

}  // namespace
}  // namespace qjit::be

// The frame's sequences that come from the code emitter, as objdump decodes
// them: the reference checks of incoming arguments under
// "GenerateEnrichmentChecks", the filler words of wide arguments under
// "BaadFoodFiller", and the zero-filled blocks of the stack-allocation area.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/be_386/EmitterRig.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386::testing {
namespace {

using qjit::testing::failureOf;

// A class descriptor of a kind, optionally using the interface form.
class ParameterClass final : public CodeGenClass {
 public:
  ParameterClass(K kind, bool metaInterfaceTable) : kind_(kind), meta_(metaInterfaceTable) {}
  TypeKind typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return meta_; }
  const CallTarget* symbol() const override { return nullptr; }

 private:
  K kind_;
  bool meta_;
};

// objdump's text of the code from `from` on, one instruction a line, runs of
// blanks as one; a jump names its target as "-> <the instruction there>"
// ("-> end" past the last one).
std::string objdumpFrom(Rig& rig, int32_t from) {
  std::vector<uint8_t> all = rig.bytes();
  std::vector<uint8_t> code(all.begin() + from, all.begin() + rig.codeLength());
  std::map<uint64_t, std::string> at;
  std::vector<std::pair<uint64_t, std::string>> lines;
  for (const auto& [address, text] : gasAmd64().disassemble(code)) {
    std::string line;
    for (char c : text) {
      if (c == ' ' && !line.empty() && line.back() == ' ') continue;
      line += c;
    }
    at[address] = line;
    lines.emplace_back(address, line);
  }
  std::string out;
  for (auto [address, line] : lines) {
    (void)address;
    size_t target = line.find(" 0x");
    if (line[0] == 'j' && target != std::string::npos) {
      uint64_t to = std::stoull(line.substr(target + 1), nullptr, 16);
      line = line.substr(0, target) + " -> " + (to == code.size() ? "end" : at.at(to));
    }
    out += line + "\n";
  }
  return out;
}

// The incoming arguments stored by a managed method's prologue: the
// argument registers RCX, RDX, R8, R9 and XMM0, the fifth general argument
// on the stack at RBP + 24.
struct ArgumentCase {
  const char* name;
  RigOptions options;
  std::string expected;
};

class IncomingArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(IncomingArguments, StoresMatchObjdump) {
  const ArgumentCase& c = GetParam();
  Rig rig(c.options);
  ParameterClass iface(K::INTERFACE, false), array(K::ARRAY, false);
  TestMethod& m = rig.method();
  // A class reference known by kind, a long, an int, a double, an interface
  // by its class, an array by its class, a class reference on the stack.
  m.params = {K::CLASS, K::LONG, K::INT, K::DOUBLE, K::INTERFACE, K::ARRAY, K::CLASS};
  m.classes = {nullptr, nullptr, nullptr, nullptr, &iface, &array, nullptr};
  m.locals = 10;
  rig.frame().setMethodInfo(rig.record());
  const int32_t start = rig.e().getCurrentPosition();
  rig.frame().layOutLocals(m.locals, -64);
  rig.frame().storeIncomingArguments();
  EXPECT_EQ(objdumpFrom(rig, start), c.expected);
  // Each check reports "Invalid reference in <method>" through VR_FatalError.
  if (c.options.enrichment) {
    EXPECT_EQ(rig.lowering().calls,
              (std::vector<std::string>{"VR_FatalError(InvalidReferenceMessage0)",
                                        "VR_FatalError(InvalidReferenceMessage1)"}));
    ASSERT_EQ(rig.record().dataTables().size(), 2u);
    auto text = rig.record().dataTables()[1]->segment->bytes();
    EXPECT_EQ(std::string(text.begin(), text.end()),
              std::string("Invalid reference in demo.Sample.run\0", 37));
  } else {
    EXPECT_TRUE(rig.lowering().calls.empty());
  }
}

// The stores of the seven arguments: `checks` adds the enrichment checks of
// the class references known by kind (the recording lowering's call of
// VR_FatalError is `mov r14d, 11; jmp r12`), `filler` the 0xbaadf00d words
// above the long and the double. The interface argument is converted from
// the interface form by its class in every case; the array, by its class,
// is not checked.
std::string stores(bool checks, bool filler) {
  const std::string fatal = "mov r14d,0xb\njmp r12\n";
  const std::string baad = "0xffffffffbaadf00d\n";
  const std::string first = "mov QWORD PTR [rbp-0x48],rcx\n";
  std::string s;
  if (checks) {
    s += "test rcx,rcx\nje -> " + first + "test rcx,0x1\njne -> " + first + fatal;
  }
  s += first + "mov QWORD PTR [rbp-0x50],rdx\n";
  if (filler) s += "mov QWORD PTR [rbp-0x58]," + baad;
  s += "mov r8d,r8d\nmov QWORD PTR [rbp-0x60],r8\nmovsd QWORD PTR [rbp-0x68],xmm0\n";
  if (filler) s += "mov QWORD PTR [rbp-0x70]," + baad;
  const std::string store = "mov QWORD PTR [rbp-0x78],r9\n";
  s += "test r9,0x1\njne -> " + store + "sar r9,0x10\n" + store;
  if (checks) {
    s += "cmp QWORD PTR [rbp+0x18],0x0\nje -> end\ntest QWORD PTR [rbp+0x18],0x1\njne -> end\n" +
         fatal;
  }
  return s;
}

std::vector<ArgumentCase> argumentCases() {
  return {
      {"OptionsOff", {}, stores(false, false)},
      {"EnrichmentChecks", {.enrichment = true}, stores(true, false)},
      {"BaadFoodFiller", {.baadFood = true}, stores(false, true)},
      {"Both", {.baadFood = true, .enrichment = true}, stores(true, true)},
  };
}

INSTANTIATE_TEST_SUITE_P(Frame, IncomingArguments, ::testing::ValuesIn(argumentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks of the stack-allocation area, each zero-filled and its address
// pushed as a word value over the filler: 12 bytes at alignment 8 take 16,
// the next 8 lie 24 below the area's start, 32 more are zeroed by the loop;
// at alignment 16 the blocks lie below the aligned address the prologue
// keeps in the area's first word. The C convention saves five registers, so
// the area starts at RBP - 40 (its first word at RBP - 48 when aligned at
// run time). A block past the area fails.
TEST(StackBlocks, ZeroFilledBlocksMatchObjdump) {
  struct Row {
    int32_t align;
    std::vector<int32_t> sizes;
    std::string expected;
  };
  const std::string push = "push r11\npush rax\n";
  const std::string zero = "xor rcx,rcx\n";
  const Row rows[] = {
      {8,
       {12, 8, 32},
       "lea rax,[rbp-0x38]\n" + zero + "mov QWORD PTR [rax],rcx\nmov QWORD PTR [rax+0x8],rcx\n" +
           push + "lea rax,[rbp-0x40]\n" + zero + "mov QWORD PTR [rax],rcx\n" + push +
           "lea rax,[rbp-0x60]\n" + zero + "lea rbx,[rax+0x20]\nsub rbx,0x8\n" +
           "mov QWORD PTR [rbx],rcx\ncmp rbx,rax\njg -> sub rbx,0x8\n" + push},
      {16,
       {12, 16},
       "mov rax,QWORD PTR [rbp-0x30]\nsub rax,0x10\n" + zero +
           "mov QWORD PTR [rax],rcx\nmov QWORD PTR [rax+0x8],rcx\n" + push +
           "mov rax,QWORD PTR [rbp-0x30]\nsub rax,0x20\n" + zero +
           "mov QWORD PTR [rax],rcx\nmov QWORD PTR [rax+0x8],rcx\n" + push},
  };
  for (const Row& row : rows) {
    Rig rig(RigOptions{.convention = CC::C});
    TestMethod& m = rig.method();
    m.locals = 0;
    m.allocSize = 64;
    m.allocAlign = row.align;
    rig.frame().setMethodInfo(rig.record());
    rig.frame().prologue(true, false, false);
    ASSERT_EQ(rig.frame().savedAreaOffset(), -40);
    const int32_t start = rig.e().getCurrentPosition();
    for (int32_t size : row.sizes) rig.frame().allocateStackBlock(size);
    EXPECT_EQ(objdumpFrom(rig, start), row.expected) << "alignment " << row.align;
    EXPECT_EQ(failureOf([&] { rig.frame().allocateStackBlock(64); }), "assert");
  }
}

}  // namespace
}  // namespace qjit::be386::testing

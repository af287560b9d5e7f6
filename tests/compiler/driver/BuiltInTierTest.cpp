// The built-in baseline generator as the request's tier: a javac class of
// static methods goes through the whole request (factory, fake kernel,
// driver, tier, in-memory writer), and every code segment handed to the
// kernel holds the bytes the component back end generates for one of its
// methods described from the class file (the standalone harness's path),
// with the runtime call and the catch table's fixups the kernel expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/JavaBaselineTier.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/u/CompileDriver.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/codegen/ProductionBackend.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::u {
namespace {

using baseline::VZC;
using testing::KernelRequest;

class BuiltInTier : public ::testing::Test {
 protected:
  void SetUp() override {
    // The kernel's catalogue names, which the compiler finds by name: linked
    // in by naming them.
    ASSERT_NE(qkrn_rtsProcName(1), nullptr);
    VZC::resetForTesting("");
    VZC::setJavaBaseline(nullptr);
    baseline::JavaBaselineTier::registerBuiltIn();
    CompileDriver::instance().init();
    qcJIT::setBackEnd(&CompileDriver::instance());
  }
  void TearDown() override {
    qcJIT::setBackEnd(nullptr);
    VZC::resetForTesting("");
  }
  std::string request(const std::string& cls) { return request(r, cls); }
  static std::string request(KernelRequest& r, const std::string& cls) {
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    // The kernel holds the boot classes compiled: only the class itself is
    // compiled here.
    r.provider.setJavap(QVM_JAVAP);
    for (const auto& e : std::filesystem::recursive_directory_iterator(QVM_BOOT_CLASSES)) {
      if (e.path().extension() != ".class") continue;
      std::string name =
          std::filesystem::relative(e.path(), QVM_BOOT_CLASSES).replace_extension().string();
      r.provider.markCompiled(name);
    }
    return r.run(&JIT_RT_intfModule_Compiler_new, cls);
  }
  KernelRequest r;
};

// The log's fields: "generateCodeSegment 96 16 -> seg3" and the like.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// A segment as the kernel would place it: its bytes and its fixups, each
// "offset kernel-kind target", the target named by its role.
struct Placed {
  std::vector<uint8_t> bytes;
  std::vector<std::string> fixups;
  bool operator<(const Placed& o) const {
    return std::tie(bytes, fixups) < std::tie(o.bytes, o.fixups);
  }
  bool operator==(const Placed& o) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  out << p.bytes.size() << " bytes:";
  for (const std::string& f : p.fixups) out << " [" << f << "]";
  return out;
}

// What the back end hands over on the harness's path, in the same terms:
// the method's own code symbol is "code", its tables "data", a
// runtime entry "stub:<entry>".
class PlacingOutput final : public fe_jbc::MethodOutput {
 public:
  void installCode(const be386::CodeGenMethod&, qkrn::assembler::bytes::Segment& code, bool,
                   int32_t) override {
    codes.push_back(place(code));
  }
  void installDataObject(qkrn::assembler::bytes::Segment& data) override {
    tables.push_back(place(data));
  }
  std::string describe(const be386::CodeGenMethod& m) override { return m.qualifiedName(); }
  static Placed place(qkrn::assembler::bytes::Segment& s) {
    s.resolveFixups(false);
    Placed p;
    p.bytes.assign(s.bytes().begin(), s.bytes().end());
    for (auto* f : s.getFixups()) {
      int32_t kind = be::CodeDef::kernelFixupKind(rts::CodeInstall::kindCode(f->kind()));
      // Data segments (catch and jump tables) are told apart by their
      // bytes, not by name: the kernel gets no names for them.
      std::string target = f->target()->toString();
      if (target.starts_with("code:")) {
        target = "code";
      } else if (!target.starts_with("stub:")) {
        target = "data";
      }
      p.fixups.push_back(std::to_string(f->sourceOffset()) + " kind" + std::to_string(kind) + " " +
                         target);
    }
    std::sort(p.fixups.begin(), p.fixups.end());
    return p;
  }
  std::vector<Placed> codes, tables;
};

TEST_F(BuiltInTier, StaticMethodsGetTheHarnessPathsCodeThroughTheRequest) {
  ASSERT_EQ(request("p/Arith"), "ok") << r.output.text();

  // The same methods through the component back end, described from the
  // class file as the standalone harness describes them. The request's
  // object model is ready, so the harness's platform says so too.
  auto cf = qjit::testing::readClassFileAt(std::string(DRIVER_CLASSES) + "/p/Arith.class");
  codegen_testing::ClassFilePool pool(cf);
  PlacingOutput harnessOutput;
  codegen_testing::Backend harness(&pool, nullptr, codegen_testing::Lowering::AMD64,
                                   &harnessOutput);
  harness.environment.platform.modelReady = true;
  for (size_t k = 0; k < cf.methods.size(); ++k) {
    auto m = codegen_testing::classFileMethod(cf, k, &pool);
    m->codeSymbol.name = "code:" + cf.methods[k].name;
    harness.context.compileMethod(*m);
  }
  ASSERT_EQ(harnessOutput.codes.size(), 7u);
  std::multiset<Placed> expectedCode(harnessOutput.codes.begin(), harnessOutput.codes.end());
  std::multiset<Placed> expectedTables(harnessOutput.tables.begin(), harnessOutput.tables.end());

  // What the kernel received, with each fixup's symbol named by its role:
  // the code segment's own label, a catch table's, or a runtime procedure.
  std::map<std::string, std::string> created;         // "sym105" -> its creating call
  std::map<std::string, std::string> labelOf;         // "seg3" -> "sym111"
  std::map<std::string, std::string> labelSegmentOf;  // "sym111" -> "seg3"
  std::vector<std::string> codeSegments, dataSegments;
  std::map<std::string, std::vector<std::vector<std::string>>> fixupsOf;
  for (const std::string& line : r.output.log) {
    auto f = fields(line);
    if (f.size() >= 3 && f[f.size() - 2] == "->" && f.back().starts_with("sym")) {
      std::string call = f[0];
      for (size_t i = 1; i + 2 < f.size(); ++i) call += " " + f[i];
      created[f.back()] = call;
    }
    if (f[0] == "generateCodeSegment") codeSegments.push_back(f.back());
    if (f[0] == "generateDataSegment") dataSegments.push_back(f.back());
    if (f[0] == "defineLabel") {
      labelOf[f[2]] = f[1];
      labelSegmentOf[f[1]] = f[2];
    }
    if (f[0] == "generateFixup") fixupsOf[f[1]].push_back(f);
  }
  std::map<std::string, std::string> rtNames;  // "createRTSymbol 34" -> "stub:VR_..."
  for (be386::RuntimeEntry e : be386::RuntimeEntries::values()) {
    if (auto proc = rts::RTSConstants::instance().boundProc(e)) {
      rtNames["createRTSymbol " + std::to_string(*proc)] = "stub:" + std::string(be386::nameOf(e));
    }
  }
  // Each method's code-segment record: what its frame header's word (the
  // code's fixup at offset 4) names, a generated symbol labelled outside
  // the code, in the class's code-segments array.
  std::map<std::string, std::string> recordOf;  // code segment -> its record
  std::set<std::string> recordSymbols, recordSegments;
  for (const std::string& seg : codeSegments) {
    for (const auto& f : fixupsOf[seg]) {
      if (f[2] != "4") continue;
      recordOf[seg] = f[4];
      recordSymbols.insert(f[4]);
      recordSegments.insert(labelSegmentOf[f[4]]);
      EXPECT_EQ(created[f[4]], "createGeneratedSymbol") << seg;
    }
  }
  EXPECT_EQ(recordOf.size(), codeSegments.size());
  EXPECT_EQ(recordSegments.size(), 1u);
  for (const std::string& seg : codeSegments) EXPECT_FALSE(recordSegments.count(seg)) << seg;
  std::set<std::string> codeLabels;
  for (const std::string& seg : codeSegments) codeLabels.insert(labelOf[seg]);
  std::set<std::string> tableLabels;
  for (const std::string& seg : dataSegments) {
    if (!recordSegments.count(seg)) tableLabels.insert(labelOf[seg]);
  }
  auto received = [&](const std::string& seg) {
    Placed p;
    p.bytes = r.output.bytes[static_cast<qkrn::common::jit::SegmentID>(std::stoi(seg.substr(3)))];
    for (const auto& f : fixupsOf[seg]) {
      const std::string& sym = f[4];
      std::string role = sym == labelOf[seg]           ? "code"
                         : tableLabels.count(sym)      ? "data"
                         : rtNames.count(created[sym]) ? rtNames[created[sym]]
                                                       : "?" + created[sym];
      // The frame header's word and a table's first word name the method's
      // code-segment record in the class's code-segments array; the
      // harness's path names the code symbol there.
      // A jump table's entries name the code itself.
      if (recordSymbols.count(sym) || codeLabels.count(sym)) role = "code";
      p.fixups.push_back(f[2] + " " + f[3] + " " + role);
    }
    std::sort(p.fixups.begin(), p.fixups.end());
    return p;
  };
  std::multiset<Placed> receivedCode, receivedTables;
  for (const std::string& seg : codeSegments) receivedCode.insert(received(seg));
  // The methods' own tables are the data segments their code refers to; the
  // class descriptor, its reflection record and the statics are not the
  // method generator's.
  std::set<std::string> referencedByCode;
  for (const std::string& seg : codeSegments) {
    for (const auto& f : fixupsOf[seg]) referencedByCode.insert(f[4]);
  }
  for (const std::string& seg : dataSegments) {
    if (!referencedByCode.count(labelOf[seg]) || recordSegments.count(seg)) continue;
    receivedTables.insert(received(seg));
  }
  EXPECT_EQ(receivedCode, expectedCode) << r.output.text();
  EXPECT_EQ(receivedTables, expectedTables) << r.output.text();

  // Each table refers only to the code that refers to it (through the
  // code's record).
  int tables = 0;
  for (const std::string& seg : codeSegments) {
    for (const auto& f : fixupsOf[seg]) {
      if (!tableLabels.count(f[4])) continue;
      for (const std::string& table : dataSegments) {
        if (labelOf[table] != f[4]) continue;
        ++tables;
        ASSERT_FALSE(fixupsOf[table].empty());
        for (const auto& g : fixupsOf[table]) {
          EXPECT_TRUE(g[4] == recordOf[seg] || g[4] == labelOf[seg]) << table << " of " << seg;
        }
      }
    }
  }
  EXPECT_EQ(tables, static_cast<int>(harnessOutput.tables.size()));

  // A second request in the same process hands the kernel the same.
  KernelRequest again;
  ASSERT_EQ(request(again, "p/Arith"), "ok");
  EXPECT_EQ(again.output.log, r.output.log);
  EXPECT_EQ(again.output.bytes, r.output.bytes);
}

// Which static methods' entries check that their class is initialised:
// those of a class whose own or a superclass's static initialiser exists;
// an interface's superinterfaces do not count.
TEST(BuiltInTierDescriptors, StaticEntriesCheckInitialisationWhereAnInitialiserRuns) {
  qjit::testing::ModelFixture f;
  f.cls("q/A").method("<clinit>", "()V", 0x8);
  f.cls("q/B").extends("q/A").method("s", "()I", 0x9);
  f.cls("q/C").method("t", "()I", 0x9).method("<clinit>", "()V", 0x8);
  f.cls("q/D").method("u", "()I", 0x9);
  f.cls("q/I").access(0x601).method("<clinit>", "()V", 0x8);
  f.cls("q/J").access(0x601).implements("q/I").method("v", "()I", 0x9);
  rts::ReferenceCache cache;
  rts::RTSConstants::setCurrent(&cache);
  baseline::JavaBaselineTier tier;
  const std::pair<const char*, bool> cases[] = {
      {"q/B.s", true}, {"q/C.t", true}, {"q/D.u", false}, {"q/J.v", false}};
  for (const auto& [name, expected] : cases) {
    std::string text = name;
    std::string cls = text.substr(0, text.find('.'));
    std::string method = text.substr(text.find('.') + 1);
    EXPECT_EQ(tier.lookupProc(f.method(cls, method, "()I")).needsInitialisationCheck(), expected)
        << name;
  }
  rts::RTSConstants::setCurrent(nullptr);
}

// A request the tier cannot compile (a profiled one: the tier has no
// profile module) fails with the tier's internal error; the next request of
// the process starts clean. A class constant compiles.
TEST_F(BuiltInTier, ARequestTheTierCannotCompileFailsAndTheNextStartsClean) {
  ASSERT_EQ(request("p/Arith"), "ok");
  KernelRequest constant;
  EXPECT_EQ(request(constant, "p/ClassConstant"), "ok");
  KernelRequest failing;
  failing.arguments.profileCFG = true;
  std::string outcome = request(failing, "p/Arith");
  EXPECT_EQ(outcome,
            "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
            "not implemented feature VZ_prof | cause: not implemented feature VZ_prof");
  KernelRequest after;
  ASSERT_EQ(request(after, "p/Arith"), "ok");
  EXPECT_EQ(after.output.log, r.output.log);
  EXPECT_EQ(after.output.bytes, r.output.bytes);
}

}  // namespace
}  // namespace qjit::u

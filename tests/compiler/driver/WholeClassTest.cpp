// Whole classes through the built-in tier: constructors, instance methods,
// field access, calls to other classes' members, string constants and
// class-initialisation checks, each method's code handed to the kernel with
// fixups naming the symbols of the objects it reaches; references that no
// longer link become code that throws the linkage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/JavaBaselineTier.h"
#include "compiler/be_386/components/RuntimeEntry.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/u/qcJIT.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/testing/ChildProcess.h"

namespace qjit::u {
namespace {

using baseline::VZC;
using testing::KernelRequest;

class WholeClass : public ::testing::Test {
 protected:
  void SetUp() override {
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
  // The boot classes are the kernel's, compiled; `extra` directories are
  // served before the fixtures.
  // With `compilerInterface` the kernel passes its compiler-interface class,
  // whose procedures the descriptors' native-linking thunks name.
  static std::string request(KernelRequest& r, const std::string& cls,
                             const std::vector<std::string>& extra = {},
                             bool compilerInterface = false) {
    for (const std::string& dir : extra) r.provider.addClassDir(dir);
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    for (const auto& e : std::filesystem::recursive_directory_iterator(QVM_BOOT_CLASSES)) {
      if (e.path().extension() != ".class") continue;
      std::string name =
          std::filesystem::relative(e.path(), QVM_BOOT_CLASSES).replace_extension().string();
      r.provider.markCompiled(name);
    }
    if (compilerInterface) {
      r.provider.markCompiled("com/corvantis/vex/runtime/compilerinterface/CompilerInterface");
      r.arguments.compilerInterfaceClass =
          r.provider.classRef("com/corvantis/vex/runtime/compilerinterface/CompilerInterface");
    }
    return r.run(&JIT_RT_intfModule_Compiler_new, cls);
  }
};

// What the kernel received, by segment and symbol: which call made each
// symbol, where each is defined, each segment's bytes and fixups.
struct Received {
  struct Fixup {
    int32_t offset;
    int32_t kind;
    std::string symbol;
  };
  std::vector<std::string> codeSegments, dataSegments, staticSegments;
  std::map<std::string, std::string> created;  // sym -> call
  std::map<std::string, std::string> call;     // sym -> the call with its arguments
  std::map<std::string, std::pair<std::string, int32_t>> definedAt;  // sym -> seg, offset
  std::map<std::string, std::string> codeLabel;                      // seg -> sym at 0
  std::map<std::string, std::vector<Fixup>> fixups;                  // seg -> fixups
  std::map<std::string, std::string> rtNames;                        // sym -> entry name
  std::vector<std::string> descriptors;  // generated descriptor symbols, in order

  explicit Received(const testing::RecordingOutputHandler& out) {
    std::map<int32_t, std::string> entryOfProc;
    for (be386::RuntimeEntry e : be386::RuntimeEntries::values()) {
      if (auto proc = rts::RTSConstants::instance().boundProc(e)) {
        entryOfProc[*proc] = std::string(be386::nameOf(e));
      }
    }
    for (const std::string& line : out.log) {
      std::istringstream in(line);
      std::vector<std::string> f;
      for (std::string w; in >> w;) f.push_back(w);
      if (f.empty()) continue;
      if (f.size() >= 3 && f[f.size() - 2] == "->" && f.back().starts_with("sym")) {
        created[f.back()] = f[0];
        std::string text = f[0];
        for (size_t k = 1; k + 2 < f.size(); ++k) text += " " + f[k];
        call[f.back()] = text;
        if (f[0] == "createRTSymbol") rtNames[f.back()] = entryOfProc[std::stoi(f[1])];
        if (f[0] == "createGeneratedTypeDescSymbol") descriptors.push_back(f.back());
      }
      if (f[0] == "generateCodeSegment") codeSegments.push_back(f.back());
      if (f[0] == "generateDataSegment") dataSegments.push_back(f.back());
      if (f[0] == "generateUninitializedDataSegment") staticSegments.push_back(f.back());
      if (f[0] == "defineLabel") {
        definedAt[f[1]] = {f[2], std::stoi(f[3])};
        if (f[3] == "0") codeLabel[f[2]] = f[1];
      }
      if (f[0] == "generateFixup") {
        fixups[f[1]].push_back({std::stoi(f[2]), std::stoi(f[3].substr(4)), f[4]});
      }
    }
  }
  std::string segmentOf(const std::string& sym) const {
    auto it = definedAt.find(sym);
    return it == definedAt.end() ? "" : it->second.first;
  }
  // The runtime entries and symbols a range of code segments refers to.
  std::multiset<std::string> entriesCalled(size_t first, size_t count) const {
    std::multiset<std::string> out;
    for (size_t k = first; k < first + count; ++k) {
      auto it = fixups.find(codeSegments.at(k));
      if (it == fixups.end()) continue;
      for (const Fixup& f : it->second) {
        if (rtNames.count(f.symbol)) out.insert(rtNames.at(f.symbol));
      }
    }
    return out;
  }
  std::set<std::string> symbolsReferenced(size_t first, size_t count) const {
    std::set<std::string> out;
    for (size_t k = first; k < first + count; ++k) {
      auto it = fixups.find(codeSegments.at(k));
      if (it == fixups.end()) continue;
      for (const Fixup& f : it->second) out.insert(f.symbol);
    }
    return out;
  }
};

// Users and Counter compile in one request: Users (5 methods with code)
// first, then Counter (6, with its static initialiser), each class's code
// before its descriptor. Users' code reaches Counter through Counter's own
// symbols: its descriptor (allocation and initialisation checks), the code
// of its two constructors and its static method, and its two static fields'
// cells in Counter's statics block; Counter's constructor chain calls its own
// constructor and java.lang.Object's, whose symbol is the kernel's.
TEST_F(WholeClass, ObjectsCallsAndFieldsAcrossClassesReachTheirOwnersSymbols) {
  KernelRequest r;
  ASSERT_EQ(request(r, "p/Users"), "ok") << r.output.text();
  Received got(r.output);
  ASSERT_EQ(got.codeSegments.size(), 11u) << r.output.text();
  ASSERT_EQ(got.descriptors.size(), 2u);
  // The uninitialized segments: each class's code-segment records (40
  // bytes a method with code, read through its code map) and Counter's
  // statics block, the only one (Users' one static object is its string
  // literal table); the descriptor's statics word names it.
  ASSERT_EQ(got.staticSegments.size(), 3u);
  const std::string counterDescriptor = got.descriptors[0];
  std::string counterStatics;
  {
    const auto& [segment, at] = got.definedAt.at(counterDescriptor);
    for (const Received::Fixup& f : got.fixups[segment]) {
      if (f.offset ==
          at + qkrn::jobject::ExportedDeclarations::ClassOrInterfTypeDesc::sfBundle_OFFS) {
        counterStatics = got.segmentOf(f.symbol);
      }
    }
  }
  ASSERT_NE(std::find(got.staticSegments.begin(), got.staticSegments.end(), counterStatics),
            got.staticSegments.end());
  // Users' descriptor symbol is made when its own descriptor is written,
  // after Counter's was named by Users' code.
  const std::string usersDescriptor = got.descriptors[1];
  EXPECT_NE(got.segmentOf(counterDescriptor), "");
  EXPECT_NE(got.segmentOf(usersDescriptor), "");

  // Every code segment is labelled at 0: the method's own symbol.
  std::map<std::string, size_t> codeIndexOfLabel;
  for (size_t k = 0; k < got.codeSegments.size(); ++k) {
    ASSERT_TRUE(got.codeLabel.count(got.codeSegments[k])) << got.codeSegments[k];
    codeIndexOfLabel[got.codeLabel[got.codeSegments[k]]] = k;
  }

  // Users' code: which of Counter's code, statics and descriptor it names.
  std::set<std::string> usersRefs = got.symbolsReferenced(0, 5);
  std::set<std::string> ownLabels;
  for (size_t k = 0; k < 5; ++k) ownLabels.insert(got.codeLabel[got.codeSegments[k]]);
  std::set<size_t> counterCode;
  std::set<int32_t> counterStaticCells;
  bool namesCounterDescriptor = false;
  for (const std::string& sym : usersRefs) {
    if (sym == counterDescriptor) namesCounterDescriptor = true;
    auto code = codeIndexOfLabel.find(sym);
    // A method's code names itself (its catch table's entry).
    if (code != codeIndexOfLabel.end() && !ownLabels.count(sym)) {
      EXPECT_GE(code->second, 5u) << sym << " is Users' own code";
      counterCode.insert(code->second);
    }
    if (got.segmentOf(sym) == counterStatics) counterStaticCells.insert(got.definedAt[sym].second);
  }
  EXPECT_TRUE(namesCounterDescriptor);
  EXPECT_EQ(counterCode.size(), 3u) << "Counter(String), Counter(), Counter.created()";
  EXPECT_EQ(counterStaticCells.size(), 2u) << "Counter.created, Counter.greeting";
  // `new Counter()` allocates and, since Counter has a static initialiser,
  // each first use (new, static field, static call) checks initialisation.
  std::multiset<std::string> usersCalls = got.entriesCalled(0, 5);
  EXPECT_EQ(usersCalls.count("VR_NEW"), 1u);
  // Users' own static methods check Users, whose superclass has one.
  EXPECT_EQ(usersCalls.count("Q2J_INIT_CLASS"), 6u)
      << "new, a static call and two static fields of Counter, Users' two static entries";

  // Counter's code: its own constructor (this("unnamed")), Object's
  // constructor through the kernel's method symbol, no other class's code.
  int ownCode = 0, kernelMethods = 0;
  for (size_t k = 5; k < 11; ++k) {
    for (const std::string& sym : got.symbolsReferenced(k, 1)) {
      auto code = codeIndexOfLabel.find(sym);
      if (code == codeIndexOfLabel.end() || code->second == k) continue;
      EXPECT_GE(code->second, 5u);
      ++ownCode;
    }
  }
  for (const std::string& sym : got.symbolsReferenced(5, 6)) {
    if (got.created[sym] == "createMethodSymbol") ++kernelMethods;
  }
  EXPECT_EQ(ownCode, 1);
  EXPECT_EQ(kernelMethods, 1);
  // Counter's static methods and its static field accesses check its own
  // initialisation; its static initialiser and constructors too, where they
  // touch its statics.
  EXPECT_GE(got.entriesCalled(5, 6).count("Q2J_INIT_CLASS"), 1u);

  // String constants load from the class's literal slots, whose fixups
  // name the kernel's string symbols: "users" in Users' code, "unnamed" and
  // "hello" in Counter's.
  auto stringsNamed = [&](size_t first, size_t count) {
    std::set<std::string> texts;
    for (const std::string& sym : got.symbolsReferenced(first, count)) {
      std::string seg = got.segmentOf(sym);
      if (seg.empty() || !got.fixups.count(seg)) continue;
      for (const auto& f : got.fixups[seg]) {
        if (got.created[f.symbol] == "createStringSymbol") texts.insert(got.call[f.symbol]);
      }
    }
    return texts;
  };
  EXPECT_EQ(stringsNamed(0, 5), (std::set<std::string>{"createStringSymbol \"users\""}));
  EXPECT_EQ(stringsNamed(5, 6), (std::set<std::string>{"createStringSymbol \"hello\"",
                                                       "createStringSymbol \"unnamed\""}));

  // The same request again in the same process hands the kernel the same.
  KernelRequest again;
  ASSERT_EQ(request(again, "p/Users"), "ok");
  EXPECT_EQ(again.output.log, r.output.log);
  EXPECT_EQ(again.output.bytes, r.output.bytes);
}

// The output of `java` running the methods of p.Linker against the second
// version of p.Gone: method name -> exception class.
std::map<std::string, std::string> javaLinkErrors() {
  std::string cmd = std::string(QVM_JAVA) + " -cp " + DRIVER_CLASSES_V2 + ":" + DRIVER_LINKER_MAIN +
                    ":" + DRIVER_CLASSES + " LinkerMain";
  std::map<std::string, std::string> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[512];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::istringstream in(line);
    std::string name, error;
    in >> name >> error;
    out[name] = error;
  }
  pclose(p);
  return out;
}

// The linkage errors of a request's code: each code segment that calls one
// of the throwing entries, with the zero-terminated message it passes (a
// data segment of its own).
std::multiset<std::pair<std::string, std::string>> linkageErrors(const KernelRequest& r,
                                                                 const Received& got) {
  const std::set<std::string> kLinkageEntries = {
      "VR_ThrowNoSuchFieldError", "VR_ThrowNoSuchMethodError",
      "VR_ThrowIncompatibleClassChangeError", "VR_ThrowIllegalAccessError",
      "VR_ThrowAbstractMethodError"};
  std::multiset<std::pair<std::string, std::string>> out;
  for (const std::string& seg : got.codeSegments) {
    std::vector<std::string> entries, texts;
    for (const auto& f : got.fixups.at(seg)) {
      auto rt = got.rtNames.find(f.symbol);
      if (rt != got.rtNames.end() && kLinkageEntries.count(rt->second)) {
        entries.push_back(rt->second);
      }
      std::string data = got.segmentOf(f.symbol);
      if (data.empty() || std::find(got.codeSegments.begin(), got.codeSegments.end(), data) !=
                              got.codeSegments.end()) {
        continue;
      }
      const auto& bytes =
          r.output.bytes.at(static_cast<qkrn::common::jit::SegmentID>(std::stoi(data.substr(3))));
      if (!bytes.empty() && bytes.back() == 0) {
        std::string text(bytes.begin(), bytes.end() - 1);
        if (text.find('\0') == std::string::npos) texts.push_back(text);
      }
    }
    if (entries.empty()) continue;
    EXPECT_EQ(entries.size(), 1u) << seg;
    EXPECT_EQ(texts.size(), 1u) << seg;
    if (entries.size() == 1 && texts.size() == 1) out.insert({entries[0], texts[0]});
  }
  return out;
}

// References compiled against first versions of p.Gone and p.GoneSub,
// served their second: the classes compile, and each method's code throws
// the linkage error that `java` throws for it, with the message of its
// kind. Access is checked with and without "VerifyAll": the call of the
// now private method throws IllegalAccessError either way.
TEST_F(WholeClass, ReferencesThatNoLongerLinkThrowJavasLinkageErrors) {
  std::map<std::string, std::string> java = javaLinkErrors();
  const std::map<std::string, std::string> message = {
      {"field", "field"},
      {"method", "p/Gone.method()V"},
      {"nowInstance", "p/Gone"},
      {"putFinal", "tried to put to final field p/Gone.becomesFinal in class p/Linker"},
      {"nowPrivate", "tried to access method p/Gone.becomesPrivate from class p/Linker"},
      {"superConstructor", "p/GoneBase.<init>(I)V"},
  };
  ASSERT_EQ(java.size(), message.size());
  for (bool verifyAll : {false, true}) {
    KernelRequest r;
    r.arguments.verifyAll = verifyAll;
    ASSERT_EQ(request(r, "p/Linker", {DRIVER_CLASSES_V2}), "ok") << r.output.text();
    Received got(r.output);
    std::multiset<std::pair<std::string, std::string>> expected;
    for (const auto& [method, error] : java) {
      expected.insert({"VR_Throw" + error.substr(error.rfind('.') + 1), message.at(method)});
    }
    EXPECT_EQ(linkageErrors(r, got), expected) << "VerifyAll " << verifyAll;
  }
}

// Interface calls, type tests and casts, arrays of objects, a typed
// handler with a rethrow and a static synchronized method compile; the
// monitor of the static synchronized method is its class's object, the first
// word of the class's own descriptor.
TEST_F(WholeClass, TypeTestsInterfaceCallsArraysHandlersAndClassMonitorsCompile) {
  KernelRequest r;
  ASSERT_EQ(request(r, "p/Mixed"), "ok") << r.output.text();
  Received got(r.output);
  // Mixed's <clinit>, <init>, total, guarded, counted and grid come first,
  // then the classes it names that the request reads from class files.
  ASSERT_GE(got.codeSegments.size(), 6u);
  std::multiset<std::string> calls = got.entriesCalled(0, 6);
  EXPECT_EQ(calls.count("VR_NEW_REFARRAY"), 1u) << "new Shape[4]";
  EXPECT_EQ(calls.count("VR_NEW_ARRAY_MD_REVERSE"), 1u) << "new Object[n][n]";
  EXPECT_EQ(calls.count("VR_MightInterfaceCast"), 2u) << "s.area() in total and guarded";
  EXPECT_GE(calls.count("VR_ThrowClassCastExceptionByObj"), 1u) << "(Sound) s";
  EXPECT_EQ(calls.count("VR_Throw"), 2u) << "the rethrow, and the monitor's release on a throw";
  EXPECT_EQ(calls.count("VR_MonitorEnter"), 1u);
  // The monitor's code names one descriptor: Mixed's, defined by its write.
  for (size_t k = 0; k < 6; ++k) {
    if (got.entriesCalled(k, 1).count("VR_MonitorEnter") == 0) continue;
    std::set<std::string> descriptors;
    for (const std::string& sym : got.symbolsReferenced(k, 1)) {
      if (got.created[sym] == "createGeneratedTypeDescSymbol") descriptors.insert(sym);
    }
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(got.segmentOf(*descriptors.begin()), got.dataSegments.at(0))
        << "the first data segment is the class's own descriptor";
  }
}

// A superclass call of an overridden method and a private method are
// direct calls of their code; a call of an interface's default method goes
// through the virtual table; a nested exception class is allocated, built
// and thrown. Deriv's four methods come first, then the classes it names.
TEST_F(WholeClass, SuperAndPrivateCallsAreDirectAndUserExceptionsAreThrown) {
  KernelRequest r;
  ASSERT_EQ(request(r, "p/Deriv"), "ok") << r.output.text();
  Received got(r.output);
  ASSERT_GE(got.codeSegments.size(), 4u);
  std::map<std::string, size_t> codeIndexOfLabel;
  for (size_t k = 0; k < got.codeSegments.size(); ++k) {
    codeIndexOfLabel[got.codeLabel[got.codeSegments[k]]] = k;
  }
  // Direct calls: Deriv's own private twice() once, and code of other
  // classes (Sound's constructor and area(), the exception's constructor).
  int own = 0, others = 0;
  for (size_t k = 0; k < 4; ++k) {
    for (const std::string& sym : got.symbolsReferenced(k, 1)) {
      auto code = codeIndexOfLabel.find(sym);
      if (code == codeIndexOfLabel.end() || code->second == k) continue;
      (code->second < 4 ? own : others) += 1;
    }
  }
  EXPECT_EQ(own, 1) << "twice()";
  EXPECT_EQ(others, 3) << "Sound(), Sound.area(), Deriv.Failure()";
  std::multiset<std::string> calls = got.entriesCalled(0, 4);
  EXPECT_EQ(calls.count("VR_NEW"), 1u);
  EXPECT_EQ(calls.count("VR_Throw"), 1u);
}

// Native methods, static and instance, get wrappers that call through their
// link slots: the class descriptor's code-table entries past the virtual
// table, one per native method in the order of the descriptor's native list
// (the kernel links slot vmtLen + i on the first call of native method i).
// Each wrapper's code reads its slot from the class's own descriptor (the
// first data segment), at the offset the written descriptor's table
// lengths give.
// A class with invokedynamic sites compiles whole: each invokedynamic
// instruction gets an InvokeDynamicCPCache record of its own (two identical
// method references, one InvokeDynamic entry, are two call sites), while the
// bootstrap method's MethodHandleCPCache and the MethodHandle and MethodType
// arguments are one record per constant-pool entry. Every record is a data
// segment of the declared size whose host class is the class's descriptor;
// its texts are byte-string references and its records absolute addresses.
TEST_F(WholeClass, InvokeDynamicSitesGetOneRecordEachAndShareTheirConstantsRecords) {
  namespace d = qkrn::jobject::ExportedDeclarations;
  KernelRequest r;
  ASSERT_EQ(request(r, "q/Lambda", {DRIVER_INDY}, true), "ok") << r.output.text();
  Received got(r.output);
  const std::set<std::string> descriptors(got.descriptors.begin(), got.descriptors.end());
  std::set<std::string> hosts;
  std::map<std::string, std::string> texts;  // byte-string symbol -> text
  for (const std::string& line : r.output.log) {
    if (!line.starts_with("createBStringSymbol \"")) continue;
    const size_t close = line.rfind("\" -> ");
    texts[line.substr(close + 5)] = line.substr(21, close - 21);
  }
  struct Record {
    std::string segment;
    std::vector<uint8_t> bytes;
    std::map<int32_t, Received::Fixup> fixups;  // by offset
    int32_t u32(int32_t at) const {
      int32_t v = 0;
      std::memcpy(&v, bytes.data() + at, 4);
      return v;
    }
    std::string text(const std::map<std::string, std::string>& texts, int32_t at) const {
      auto f = fixups.find(at);
      if (f == fixups.end() || f->second.kind != 7) return "<none>";
      return texts.count(f->second.symbol) ? texts.at(f->second.symbol) : "<unknown>";
    }
    std::string address(int32_t at) const {
      auto f = fixups.find(at);
      return f == fixups.end() || f->second.kind != 2 ? "<none>" : f->second.symbol;
    }
  };
  // Every data segment that starts with the class's descriptor address, by
  // the symbol defined at its start.
  std::map<std::string, Record> records;
  std::vector<std::string> sites;  // invokedynamic records, in the order written
  for (const std::string& seg : got.dataSegments) {
    Record rec{seg, r.output.bytes.at(std::stoi(seg.substr(3))), {}};
    for (const Received::Fixup& f : got.fixups[seg]) rec.fixups[f.offset] = f;
    if (!descriptors.count(rec.address(d::CPCache::hostClass_OFFS))) continue;
    hosts.insert(rec.address(d::CPCache::hostClass_OFFS));
    std::string sym;
    for (const auto& [s2, at] : got.definedAt) {
      if (at.first == seg && at.second == 0) sym = s2;
    }
    ASSERT_FALSE(sym.empty()) << seg;
    const bool site = rec.bytes.size() >= static_cast<size_t>(d::InvokeDynamicCPCache::SIZE) &&
                      rec.text(texts, d::InvokeDynamicCPCache::name_OFFS) == "run";
    if (site) sites.push_back(sym);
    records[sym] = rec;
  }
  // One host: the class's own descriptor. Five sites: make(), twice()
  // twice, serial(int) and $deserializeLambda$, which makes serial's lambda
  // again through the same entry.
  EXPECT_EQ(hosts.size(), 1u);
  ASSERT_EQ(sites.size(), 5u) << r.output.text();
  const int32_t argSize = d::InvokeDynamicCPCache_Arg::SIZE;
  auto arg = [&](int32_t k) { return d::InvokeDynamicCPCache::args_OFFS + argSize * k; };
  auto tagsOf = [&](const Record& rec) {
    std::vector<int32_t> tags;
    for (int32_t k = 0; k < rec.u32(d::InvokeDynamicCPCache::argsNum_OFFS); ++k) {
      tags.push_back(rec.u32(arg(k) + d::InvokeDynamicCPCache_Arg::tag_OFFS));
    }
    return tags;
  };
  for (const std::string& sym : sites) {
    const Record& rec = records[sym];
    SCOPED_TRACE(sym);
    const int32_t n = rec.u32(d::InvokeDynamicCPCache::argsNum_OFFS);
    EXPECT_EQ(rec.bytes.size(), static_cast<size_t>(d::InvokeDynamicCPCache::SIZE + argSize * n));
    for (int32_t zero :
         {d::InvokeDynamicCPCache::entryPoint_OFFS, d::InvokeDynamicCPCache::entryPoint_OFFS + 4,
          d::InvokeDynamicCPCache::appendix_OFFS, d::InvokeDynamicCPCache::appendix_OFFS + 4,
          d::InvokeDynamicCPCache::padding_OFFS}) {
      EXPECT_EQ(rec.u32(zero), 0) << zero;
    }
    for (int32_t k = 0; k < n; ++k) EXPECT_EQ(rec.u32(arg(k) + 4), 0) << "padding of " << k;
  }
  // The sites by their implementation method (the handle of argument 1).
  std::map<std::string, std::vector<const Record*>> byImpl;
  for (const std::string& sym : sites) {
    const Record& rec = records[sym];
    const std::string impl = rec.address(arg(1) + 8);
    ASSERT_TRUE(records.count(impl)) << sym;
    byImpl[records[impl].text(texts, d::MethodHandleCPCache::name_OFFS)].push_back(&rec);
  }
  ASSERT_EQ(byImpl["lambda$make$0"].size(), 1u);
  ASSERT_EQ(byImpl["m"].size(), 2u);
  ASSERT_EQ(byImpl["lambda$serial$b57ccfd3$1"].size(), 2u);
  const Record& make = *byImpl["lambda$make$0"][0];
  const Record& first = *byImpl["m"][0];
  const Record& second = *byImpl["m"][1];
  const Record& serial = *byImpl["lambda$serial$b57ccfd3$1"][0];
  EXPECT_NE(serial.segment, byImpl["lambda$serial$b57ccfd3$1"][1]->segment);
  EXPECT_EQ(make.text(texts, d::InvokeDynamicCPCache::signature_OFFS), "()Ljava/lang/Runnable;");
  EXPECT_EQ(serial.text(texts, d::InvokeDynamicCPCache::signature_OFFS), "(I)Ljava/lang/Runnable;");
  // Fault of sharing: two instructions, two records, with the same contents.
  EXPECT_NE(first.segment, second.segment);
  EXPECT_EQ(first.bytes, second.bytes);
  for (int32_t at :
       {d::InvokeDynamicCPCache::bootMethod_OFFS, arg(0) + 8, arg(1) + 8, arg(2) + 8}) {
    EXPECT_EQ(first.address(at), second.address(at)) << at;
  }
  // The bootstrap method: one record for the three metafactory sites.
  const std::string boot = make.address(d::InvokeDynamicCPCache::bootMethod_OFFS);
  EXPECT_EQ(first.address(d::InvokeDynamicCPCache::bootMethod_OFFS), boot);
  ASSERT_TRUE(records.count(boot)) << boot;
  const Record& metafactory = records[boot];
  EXPECT_EQ(metafactory.bytes.size(), static_cast<size_t>(d::MethodHandleCPCache::SIZE));
  EXPECT_EQ(metafactory.text(texts, d::MethodHandleCPCache::clazz_OFFS),
            "java/lang/invoke/LambdaMetafactory");
  EXPECT_EQ(metafactory.text(texts, d::MethodHandleCPCache::name_OFFS), "metafactory");
  EXPECT_TRUE(metafactory.text(texts, d::MethodHandleCPCache::sig_OFFS)
                  .starts_with("(Ljava/lang/invoke/MethodHandles$Lookup;"));
  EXPECT_EQ(metafactory.u32(d::MethodHandleCPCache::refKind_OFFS), 6);
  EXPECT_EQ(metafactory.u32(d::MethodHandleCPCache::resolvedObj_OFFS), 0);
  // metafactory's arguments: the erased type, the implementation, the
  // instantiated type; the two types are one MethodType entry here.
  EXPECT_EQ(tagsOf(make), (std::vector<int32_t>{16, 15, 16}));
  const std::string erased = make.address(arg(0) + 8);
  EXPECT_EQ(make.address(arg(2) + 8), erased);
  ASSERT_TRUE(records.count(erased));
  EXPECT_EQ(records[erased].bytes.size(), static_cast<size_t>(d::MethodTypeCPCache::SIZE));
  EXPECT_EQ(records[erased].text(texts, d::MethodTypeCPCache::signature_OFFS), "()V");
  const std::string impl = make.address(arg(1) + 8);
  ASSERT_TRUE(records.count(impl));
  EXPECT_EQ(records[impl].text(texts, d::MethodHandleCPCache::clazz_OFFS), "q/Lambda");
  EXPECT_EQ(records[impl].text(texts, d::MethodHandleCPCache::name_OFFS), "lambda$make$0");
  EXPECT_EQ(records[impl].text(texts, d::MethodHandleCPCache::sig_OFFS), "()V");
  EXPECT_EQ(records[impl].u32(d::MethodHandleCPCache::refKind_OFFS), 6);
  // altMetafactory: flags (serializable | markers), one marker class, no
  // bridges; Integer values in the low word, the class by its name.
  EXPECT_EQ(records[serial.address(d::InvokeDynamicCPCache::bootMethod_OFFS)].text(
                texts, d::MethodHandleCPCache::name_OFFS),
            "altMetafactory");
  EXPECT_EQ(tagsOf(serial), (std::vector<int32_t>{16, 15, 16, 3, 3, 7, 3}));
  EXPECT_EQ(serial.address(arg(0) + 8), erased);
  const std::vector<std::pair<int32_t, int32_t>> ints = {{3, 7}, {4, 1}, {6, 0}};
  for (const auto& [k, v] : ints) {
    EXPECT_EQ(serial.u32(arg(k) + 8), v) << k;
    EXPECT_EQ(serial.u32(arg(k) + 12), 0) << k;
  }
  EXPECT_EQ(serial.text(texts, arg(5) + 8), "q/Lambda$Marker");
  EXPECT_EQ(serial.u32(arg(5) + 12), 0);
  // Each site's code reads its own record.
  std::set<std::string> referenced;
  for (const std::string& seg : got.codeSegments) {
    for (const Received::Fixup& f : got.fixups[seg]) referenced.insert(f.symbol);
  }
  for (const std::string& sym : sites) EXPECT_TRUE(referenced.count(sym)) << sym;
}

// An invokeExact call compiles to a site of its own InvokeHandleCPCache
// record: a data segment of the record's size whose host class is the
// class's descriptor, whose name and signature are the call's byte strings,
// and whose entry point and appendix start as zero (the kernel links them).
TEST_F(WholeClass, InvokeExactCallsGetAHandleRecordEach) {
  namespace d = qkrn::jobject::ExportedDeclarations;
  KernelRequest r;
  ASSERT_EQ(request(r, "q/Exact", {DRIVER_INDY}, true), "ok") << r.output.text();
  Received got(r.output);
  const std::set<std::string> descriptors(got.descriptors.begin(), got.descriptors.end());
  std::map<std::string, std::string> texts;  // byte-string symbol -> text
  for (const std::string& line : r.output.log) {
    if (!line.starts_with("createBStringSymbol \"")) continue;
    const size_t close = line.rfind("\" -> ");
    texts[line.substr(close + 5)] = line.substr(21, close - 21);
  }
  int records = 0;
  for (const std::string& seg : got.dataSegments) {
    const std::vector<uint8_t>& bytes = r.output.bytes.at(std::stoi(seg.substr(3)));
    std::map<int32_t, Received::Fixup> fixups;
    for (const Received::Fixup& f : got.fixups[seg]) fixups[f.offset] = f;
    auto host = fixups.find(d::InvokeHandleCPCache::hostClass_OFFS);
    if (host == fixups.end() || host->second.kind != 2 || !descriptors.count(host->second.symbol))
      continue;
    auto text = [&](int32_t at) -> std::string {
      auto f = fixups.find(at);
      if (f == fixups.end() || f->second.kind != 7) return "<none>";
      return texts.count(f->second.symbol) ? texts.at(f->second.symbol) : "<unknown>";
    };
    if (text(d::InvokeHandleCPCache::name_OFFS) != "invokeExact") continue;
    ++records;
    EXPECT_EQ(bytes.size(), static_cast<size_t>(d::InvokeHandleCPCache::SIZE));
    EXPECT_EQ(text(d::InvokeHandleCPCache::signature_OFFS),
              "(Ljava/lang/Object;)Ljava/lang/Object;");
    for (int32_t at :
         {d::InvokeHandleCPCache::entryPoint_OFFS, d::InvokeHandleCPCache::appendix_OFFS}) {
      uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      EXPECT_EQ(word, 0u) << at;
      EXPECT_EQ(fixups.count(at), 0u) << at;
    }
  }
  EXPECT_EQ(records, 1) << r.output.text();
}

TEST_F(WholeClass, NativeMethodsCallThroughTheirClassDescriptorsLinkSlots) {
  KernelRequest r;
  ASSERT_EQ(request(r, "p/Natives", {}, true), "ok") << r.output.text();
  Received got(r.output);
  ASSERT_FALSE(got.dataSegments.empty());
  const std::string descriptorSegment = got.dataSegments.at(0);
  std::string descriptor;
  for (const auto& [sym, at] : got.definedAt) {
    if (at.first == descriptorSegment && at.second == 0 &&
        got.created[sym] == "createGeneratedTypeDescSymbol") {
      descriptor = sym;
    }
  }
  ASSERT_FALSE(descriptor.empty()) << r.output.text();
  auto word = [&](const std::string& seg, int32_t offset) {
    const std::vector<uint8_t>& b = r.output.bytes.at(std::stoi(seg.substr(3)));
    EXPECT_LE(static_cast<size_t>(offset) + 4, b.size());
    int32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
  };
  constexpr int32_t kNativeNum = 0xa8, kCodeTableLen = 0x118, kVmtLen = 0x11c, kCodeTable = 0x130;
  const int32_t vmtLen = word(descriptorSegment, kVmtLen);
  EXPECT_EQ(word(descriptorSegment, kNativeNum) & 0xffff, 2);
  EXPECT_EQ(word(descriptorSegment, kCodeTableLen), vmtLen + 2 * 2);
  // Every read of a code segment in the descriptor's code table, by the
  // descriptor offset its RIP-relative displacement names (the addend is
  // the offset less the 4 bytes of the displacement): the two link slots,
  // each read by one wrapper. (The other references name the descriptor's
  // first word, the class object.)
  std::map<int32_t, int> slotReads;
  for (const std::string& seg : got.codeSegments) {
    auto it = got.fixups.find(seg);
    if (it == got.fixups.end()) continue;
    for (const Received::Fixup& f : it->second) {
      if (f.symbol != descriptor) continue;
      const int32_t offset = word(seg, f.offset) + 4;
      if (offset >= kCodeTable) slotReads[offset] += 1;
    }
  }
  const std::map<int32_t, int> expected = {{kCodeTable + 8 * vmtLen, 1},
                                           {kCodeTable + 8 * (vmtLen + 1), 1}};
  EXPECT_EQ(slotReads, expected) << r.output.text();
  // Every generated symbol a fixup names is defined (the thunks the code
  // table names among them).
  for (const auto& [seg, fixups] : got.fixups) {
    for (const Received::Fixup& f : fixups) {
      if (got.created[f.symbol] != "createGeneratedSymbol") continue;
      EXPECT_NE(got.segmentOf(f.symbol), "")
          << f.symbol << " named by " << seg << " kind " << f.kind;
    }
  }
}

}  // namespace
}  // namespace qjit::u

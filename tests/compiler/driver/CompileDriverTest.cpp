// The code generator's driver inside real requests: which methods of a
// javac-compiled class reach the baseline tier and with what (checked
// against javap), the equations and options that narrow or stop it, the
// tier's result codes, the dialect-intrinsic stub and the flag clearing of
// statement trees.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/CompileDriver.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/driver/FakeKernel.h"

namespace qjit::u {
namespace {

using baseline::CodeAttribute;
using baseline::VZC;
using testing::KernelRequest;

// A tier that records each method it is handed, with its class: "N name"
// for a native wrapper, "R name" for a replacement wrapper and "C name stack
// locals [handlers]" for a body; attaches the bytecode (or one byte for a
// wrapper) as the method's code, and answers `answer`.
struct RecordingTier final : baseline::BaselineCompiler {
  bool init() override {
    ready = true;
    return true;
  }
  int32_t genReplacementWrapper(int32_t index) override { return record("R", index, nullptr); }
  int32_t genNativeWrapper(int32_t index) override { return record("N", index, nullptr); }
  int32_t compileMethod(int32_t index, const CodeAttribute& code) override {
    return record("C", index, &code);
  }
  int32_t record(const char* what, int32_t index, const CodeAttribute* code) {
    fe::JMethod* m = VZC::methodAt(index);
    // The method's "code": its bytecode, or one byte for a wrapper.
    be::CodeDef::newSegment();
    if (code != nullptr) {
      for (uint8_t b : code->code) be::CodeDef::genByte(b);
    } else {
      be::CodeDef::genByte(0xc3);
    }
    be::CodeDef::attachCode(m, be::CodeDef::closeSegment());
    std::string line = std::string(what) + " " + m->nameString().str() + m->descriptor().str();
    if (code != nullptr) {
      line += " " + std::to_string(code->maxStack) + " " + std::to_string(code->maxLocals);
      for (const baseline::ExceptionEntry& e : code->exceptionTable) {
        line += " [" + std::to_string(e.startPc) + " " + std::to_string(e.endPc) + " " +
                std::to_string(e.handlerPc) + "]";
      }
    }
    log.emplace_back(m->ownerClass()->className().str(), line);
    return answer;
  }
  std::vector<std::pair<std::string, std::string>> log;
  int32_t answer = 0;
};

class CompileDriverInRequests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  }
  void SetUp() override {
    VZC::resetForTesting("");
    VZC::setJavaBaseline(&tier);
    // Other tests of this program may have started the compiler with
    // another back end: the driver's modules start here then.
    CompileDriver::instance().init();
    qcJIT::setBackEnd(&CompileDriver::instance());
    // The reflection block the descriptor writer makes, standing for it.
    start = nullptr;
    auto startHook = [](fe::JClass* cls) {
      if (start) start(cls);
    };
    CompileDriver::instance().setDescriptorHooks(startHook, [](fe::JClass* cls) {
      // Method symbols, which the kernel gives through the descriptor.
      for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
        if (be::CodeDef::codeSegmentOf(o) != nullptr && !be::formMem::hasSymbol(o)) {
          be::formMem::setSymbol(o, be::formMem::handler()->createGeneratedSymbol());
        }
      }
      fe::IRObject* reflection = be::opAttrs::newSegment(2);
      reflection->type = nullptr;
      be::CodeDef::newSegment();
      for (int i = 0; i < 8; ++i) be::CodeDef::genByte(0);
      be::CodeDef::attachCode(reflection, be::CodeDef::closeSegment());
    });
  }
  void TearDown() override {
    CompileDriver::instance().setDescriptorHooks(nullptr, nullptr);
    qcJIT::setBackEnd(nullptr);
    VZC::setJavaBaseline(nullptr);
    VZC::resetForTesting("");
  }
  std::string request(const std::string& cls, const std::string& options = "",
                      bool profileCFG = false, bool profileStartup = false) {
    KernelRequest& r = last;
    r.output.log.clear();
    r.arguments.profileCFG = profileCFG;
    r.arguments.profileStartup = profileStartup;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.arguments.compilerOptions = options;
    return r.run(&JIT_RT_intfModule_Compiler_new, cls);
  }
  RecordingTier tier;
  KernelRequest last;
  static inline CompileDriver::ClassHook start;
};

// What javap says the tier should see of a class: per method that is not
// abstract, "N name descriptor" for a native, else "C name descriptor stack
// locals [from to target]...", sorted.
std::vector<std::string> javapMethods(const std::string& className) {
  std::string file = std::string(DRIVER_CLASSES) + "/" + className + ".class";
  std::string command = std::string(QVM_JAVAP) + " -v -p '" + file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> methods;
  if (pipe == nullptr) return methods;
  std::string dotted = className;
  for (char& c : dotted) c = c == '/' ? '.' : c;
  char buffer[4096];
  std::string name, descriptor;
  int flags = 0;
  bool inMethod = false, inTable = false;
  auto flush = [&] {
    if (inMethod && (flags & 0x400) == 0 && (flags & 0x100) != 0) {
      methods.push_back("N " + name + descriptor);
    }
  };
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // A member header: two spaces, then the declaration.
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' &&
        line.back() == ';') {
      flush();
      inMethod = false;
      inTable = false;
      size_t paren = line.find('(');
      if (line == "  static {};") {
        name = "<clinit>";
        inMethod = true;
      } else if (paren != std::string::npos) {
        size_t b = line.rfind(' ', paren);
        name = line.substr(b + 1, paren - b - 1);
        if (name == dotted) name = "<init>";
        inMethod = true;
      }
      continue;
    }
    if (!inMethod) continue;
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string text = line.substr(first);
    int a = 0, b = 0, c = 0;
    if (text.rfind("descriptor: ", 0) == 0) {
      descriptor = text.substr(12);
    } else if (text.rfind("flags: (", 0) == 0) {
      flags = static_cast<int>(std::strtol(text.c_str() + 8, nullptr, 16));
    } else if (std::sscanf(text.c_str(), "stack=%d, locals=%d", &a, &b) == 2) {
      methods.push_back("C " + name + descriptor + " " + std::to_string(a) + " " +
                        std::to_string(b));
    } else if (text.rfind("Exception table:", 0) == 0) {
      inTable = true;
    } else if (inTable && std::sscanf(text.c_str(), "%d %d %d", &a, &b, &c) == 3) {
      methods.back() +=
          " [" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "]";
    } else if (text.rfind("from", 0) != 0) {
      inTable = false;
    }
  }
  flush();
  pclose(pipe);
  std::sort(methods.begin(), methods.end());
  return methods;
}

// The tier's record of the class's own methods (the request also compiles
// the classes it reads on the way), sorted.
std::vector<std::string> seen(const RecordingTier& tier, const std::string& className) {
  std::vector<std::string> lines;
  for (const auto& [owner, line] : tier.log) {
    if (owner == className) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(CompileDriverInRequests, EveryMethodWithCodeReachesTheTierAsJavapDescribesIt) {
  for (const char* cls : {"p/Tiered", "p/Sound", "p/Part", "p/Constants"}) {
    tier.log.clear();
    EXPECT_EQ(request(cls), "ok") << cls;
    std::vector<std::string> expected = javapMethods(cls);
    ASSERT_FALSE(expected.empty()) << cls;
    EXPECT_EQ(seen(tier, cls), expected) << cls;
    // Every method the tier compiled leaves as one code segment of the
    // class, labelled with the method's symbol.
    int segments = 0;
    for (const std::string& l : last.output.log) {
      if (l.rfind("generateCodeSegment ", 0) == 0) ++segments;
    }
    EXPECT_EQ(segments, static_cast<int>(tier.log.size())) << cls;
  }
}

TEST_F(CompileDriverInRequests, EquationsOptionsAndResultCodesNarrowOrStopTheClass) {
  const std::string failed =
      "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: ";
  std::vector<std::string> all = javapMethods("p/Tiered");
  struct Case {
    std::string options;
    int32_t answer;
    std::string outcome;
    std::vector<std::string> reached;
  };
  const Case cases[] = {
      // One method by its qualified name; the others get no code.
      {"#gen_only_proc=p/Tiered.twice", 0, "ok", {"C twice(I)I 2 1"}},
      {"#gen_only_proc=p/Tiered.nothing", 0, "ok", {}},
      // Another class only: this one is passed over whole.
      {"#gen_only_class=p/Sound", 0, "ok", {}},
      // A method the tier rejects is an error; the class goes on.
      {"", 1, failed + "Error #1500", all},
      // Any other answer is an internal error at the first method.
      {"",
       2,
       failed + "assert at src/baseline/VZC:114 | cause: assert at src/baseline/VZC:114",
       {all[0]}},
      {"",
       7,
       failed + "assert at src/baseline/VZC:116 | cause: assert at src/baseline/VZC:116",
       {all[0]}},
      // Profiled classes (the kernel's two profiling flags) are refused
      // before any method.
      {"cfg",
       0,
       failed + "not implemented feature VZ_prof | cause: not implemented feature VZ_prof",
       {}},
      {"startup",
       0,
       failed + "not implemented feature VZ_prof | cause: not implemented feature VZ_prof",
       {}},
  };
  for (const Case& c : cases) {
    tier.log.clear();
    tier.answer = c.answer;
    bool cfg = c.options == "cfg", startup = c.options == "startup";
    EXPECT_EQ(request("p/Tiered", cfg || startup ? "" : c.options, cfg, startup), c.outcome)
        << c.options << " " << c.answer;
    std::vector<std::string> reached = seen(tier, "p/Tiered");
    if (c.answer == 2 || c.answer == 7) {
      EXPECT_EQ(reached.size(), 1u) << c.answer;
    } else {
      EXPECT_EQ(reached, c.reached) << c.options << " " << c.answer;
    }
  }
}

TEST_F(CompileDriverInRequests, ADialectIntrinsicWithoutBodyNeverReachesTheTier) {
  // The start hook runs before the methods: it marks one method as an
  // intrinsic of the low-level dialect. With "disable_qx" reaching it is an
  // internal error before anything is emitted for it.
  start = [](fe::JClass* cls) {
    for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
      auto* m = static_cast<fe::JMethod*>(o);
      if (m->nameString().equals("twice")) m->flags |= 0x20;
    }
  };
  EXPECT_EQ(request("p/Tiered", "+disable_qx"),
            "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
            "assert at src/be_386/opCode:64 | cause: assert at src/be_386/opCode:64");
  for (const std::string& line : seen(tier, "p/Tiered")) {
    EXPECT_EQ(line.find("twice"), std::string::npos) << line;
  }
}

TEST(CompileDriverNodes, FlagClearingFollowsTheNodeModes) {
  // A statement list a -> b -> c: a has both sub-lists, b (mode 28) only its
  // first is entered, c (mode 39) is not entered at all.
  std::vector<fe::IRNode> n(9);
  for (fe::IRNode& node : n) node.flags = 0x20400 | 0x3;
  n[0].next = &n[1];
  n[1].next = &n[2];
  n[0].l = &n[3];
  n[0].r = &n[4];
  n[1].mode = 28;
  n[1].l = &n[5];
  n[1].r = &n[6];
  n[2].mode = 39;
  n[2].l = &n[7];
  n[2].r = &n[8];
  CompileDriver::clearNodeFlags(&n[0]);
  const int32_t expected[] = {0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x20403, 0x20403, 0x20403};
  for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(n[i].flags, expected[i]) << i;
}

}  // namespace
}  // namespace qjit::u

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
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/qcJIT.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "tests/compiler/testing/FakeKernel.h"

namespace qjit::u {
namespace {

using baseline::CodeAttribute;
using baseline::VZC;
using testing::KernelRequest;
using testing::RecordingOutputHandler;
namespace kd = qkrn::jobject::ExportedDeclarations;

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
    start = nullptr;
    CompileDriver::instance().setClassStartHook([](fe::JClass* cls) {
      if (start) start(cls);
    });
  }
  void TearDown() override {
    CompileDriver::instance().setClassStartHook(nullptr);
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
    // The kernel passes its compiler-interface class, whose procedures the
    // descriptors and stubs name.
    // The kernel holds the library's classes compiled: the descriptors name
    // theirs.
    for (const char* library : {"java/lang/Object", "java/lang/String", "java/lang/Throwable",
                                "java/lang/Exception", "java/lang/RuntimeException"}) {
      r.provider.markCompiled(library);
    }
    // A class's superclasses and interfaces are compiled before it.
    if (cls == "p/Part") {
      r.provider.markCompiled("p/Sound");
      r.provider.markCompiled("p/Shape");
    }
    r.arguments.compilerInterfaceClass =
        r.provider.classRef("com/corvantis/vex/runtime/compilerinterface/CompilerInterface");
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
    // Every method the tier compiled leaves as one code segment, labelled
    // with the method's symbol, and every native method one more: the
    // thunk that links it, which the class's code table names. The
    // compiler-interface class compiles in the request too: its native
    // methods are the kernel's runtime procedures, which never reach the
    // tier, but each has its linking thunk.
    int procedures = 0;
    for (const std::string& m :
         javapMethods("com/corvantis/vex/runtime/compilerinterface/CompilerInterface")) {
      if (m.rfind("N ", 0) == 0) ++procedures;
    }
    EXPECT_GT(procedures, 100);
    int segments = 0;
    for (const std::string& l : last.output.log) {
      if (l.rfind("generateCodeSegment ", 0) == 0) ++segments;
    }
    int natives = 0;
    for (const auto& entry : tier.log) {
      if (entry.second.rfind("N ", 0) == 0) ++natives;
    }
    EXPECT_EQ(segments, static_cast<int>(tier.log.size()) + natives + procedures) << cls;
  }
}

// The text of a command's standard output.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// What javap -v -p says of a class: its access flags, major version, and
// the numbers of its fields and methods (without the static initializer).
struct JavapClass {
  int32_t flags = -1, major = -1, minor = -1, fields = 0, methods = 0;
};

JavapClass javapClass(const std::string& className) {
  std::string text = commandOutput(std::string(QVM_JAVAP) + " -v -p '" + DRIVER_CLASSES + "/" +
                                   className + ".class'");
  JavapClass out;
  std::istringstream lines(text);
  std::string line;
  bool members = false;
  while (std::getline(lines, line)) {
    if (line.rfind("  flags: (0x", 0) == 0) out.flags = std::stoi(line.substr(12, 4), nullptr, 16);
    if (line.rfind("  major version: ", 0) == 0) out.major = std::stoi(line.substr(17));
    if (line.rfind("  minor version: ", 0) == 0) out.minor = std::stoi(line.substr(17));
    if (line == "{") members = true;
    // A member's declaration is indented by two spaces and ends its line
    // with ';' (a field) or ');' (a method). The static block is no
    // reflected method: the descriptor holds it in a word of its own.
    if (!members || line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
    if (line == "  static {};") continue;
    if (line.find('(') != std::string::npos) {
      ++out.methods;
    } else if (line.back() == ';') {
      ++out.fields;
    }
  }
  return out;
}

// The handler's view of one written class: the descriptor and reflection
// bytes the symbols label.
struct WrittenClass {
  std::vector<uint8_t> descriptor, reflection;
};

bool labelled(const RecordingOutputHandler& h, const std::string& symbol,
              std::vector<uint8_t>& out) {
  for (const std::string& l : h.log) {
    std::istringstream in(l);
    std::string call, sym, seg;
    int32_t offset = 0;
    in >> call >> sym >> seg >> offset;
    if (call != "defineLabel" || sym != symbol) continue;
    const std::vector<uint8_t>& bytes = h.bytes.at(std::stoi(seg.substr(3)));
    out.assign(bytes.begin() + offset, bytes.end());
    return true;
  }
  return false;
}

int32_t word32(const std::vector<uint8_t>& b, int32_t at);

// The class's descriptor is the generated type-descriptor symbol whose
// bytes name it (the name's text lies inside the descriptor's segment).
WrittenClass writtenClass(const RecordingOutputHandler& h, const std::string& dotted) {
  WrittenClass w;
  const std::string prefix = "createGeneratedTypeDescSymbol -> ";
  std::string descriptor;
  for (const std::string& l : h.log) {
    if (l.rfind(prefix, 0) != 0) continue;
    std::string symbol = l.substr(prefix.size());
    std::vector<uint8_t> bytes;
    if (!labelled(h, symbol, bytes)) continue;
    int32_t name = word32(bytes, kd::ClassOrInterfTypeDesc::name_OFFS);
    if (name <= 0 || static_cast<size_t>(name) >= bytes.size()) continue;
    std::string text(reinterpret_cast<const char*>(bytes.data() + name));
    if (text == dotted) {
      descriptor = symbol;
      w.descriptor = bytes;
      break;
    }
  }
  if (descriptor.empty()) return w;
  // The descriptor's metaInfo word is a fixup to the reflection symbol.
  std::string segment;
  int32_t base = 0;
  for (const std::string& l : h.log) {
    std::istringstream in(l);
    std::string call, sym, seg;
    int32_t at = 0;
    in >> call >> sym >> seg >> at;
    if (call == "defineLabel" && sym == descriptor) {
      segment = seg;
      base = at;
    }
  }
  for (const std::string& l : h.log) {
    std::istringstream in(l);
    std::string call, seg, kind, sym;
    int32_t offset = -1;
    in >> call >> seg >> offset >> kind >> sym;
    if (call == "generateFixup" && seg == segment &&
        offset == base + kd::ClassOrInterfTypeDesc::metaInfo_OFFS) {
      labelled(h, sym, w.reflection);
      break;
    }
  }
  return w;
}

int32_t word32(const std::vector<uint8_t>& b, int32_t at) {
  if (static_cast<size_t>(at) + 4 > b.size()) return -1;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[static_cast<size_t>(at + i)];
  return static_cast<int32_t>(v);
}

int32_t word16(const std::vector<uint8_t>& b, int32_t at) {
  if (static_cast<size_t>(at) + 2 > b.size()) return -1;
  return b[static_cast<size_t>(at)] | (b[static_cast<size_t>(at) + 1] << 8);
}

TEST_F(CompileDriverInRequests, TheWrittenDescriptorAndReflectionRecordMatchJavap) {
  const char* classes[] = {"p/Tiered", "p/Sound", "p/Part", "p/Constants"};
  std::string dotted;
  for (const char* c : classes) {
    std::string d = c;
    for (char& ch : d) ch = ch == '/' ? '.' : ch;
    dotted += " " + d;
  }
  std::istringstream hashes(
      commandOutput(std::string(QVM_JAVA) + " " + DRIVER_HASH_SOURCE + dotted));
  using TD = kd::ClassOrInterfTypeDesc;
  using CTD = kd::ClassTypeDesc;
  using MI = kd::MetaInfo;
  for (const char* cls : classes) {
    int32_t hash = 0;
    ASSERT_TRUE(hashes >> hash) << cls;
    ASSERT_EQ(request(cls), "ok") << cls;
    std::string name = cls;
    for (char& ch : name) ch = ch == '/' ? '.' : ch;
    WrittenClass w = writtenClass(last.output, name);
    JavapClass javap = javapClass(cls);
    ASSERT_GE(w.descriptor.size(), static_cast<size_t>(CTD::codeTable_OFFS)) << cls;
    EXPECT_EQ(word16(w.descriptor, TD::tag_OFFS), 3) << cls;
    EXPECT_EQ(w.descriptor[TD::elemTypeCode_OFFS], 255) << cls;
    EXPECT_EQ(w.descriptor[TD::elemLog2size_OFFS], 3) << cls;
    EXPECT_EQ(word32(w.descriptor, TD::magic_OFFS), kd::TypeDesc::MAGIC_VAL) << cls;
    EXPECT_EQ(word32(w.descriptor, TD::nameHash_OFFS), hash) << cls;
    EXPECT_EQ(word16(w.descriptor, TD::accFlags_OFFS), javap.flags & 0x7631) << cls;
    EXPECT_NE(word32(w.descriptor, TD::classID_OFFS), 0) << cls;
    // Every class here extends Object or a direct subclass of it.
    int32_t level = std::string(cls) == "p/Part" ? 2 : 1;
    EXPECT_EQ(word32(w.descriptor, CTD::level_OFFS), level) << cls;
    int32_t vmt = word32(w.descriptor, CTD::vmtLen_OFFS);
    int32_t natives = std::string(cls) == "p/Tiered" ? 1 : 0;
    EXPECT_EQ(word32(w.descriptor, CTD::codeTableLen_OFFS), vmt + 2 * natives) << cls;
    EXPECT_EQ(word16(w.descriptor, CTD::nativeNum_OFFS), natives) << cls;
    // The code table follows the header: one 8-byte code reference a slot.
    EXPECT_EQ(
        w.descriptor.size() >= static_cast<size_t>(CTD::codeTable_OFFS + 8 * (vmt + 2 * natives)),
        true)
        << cls;

    ASSERT_GE(w.reflection.size(), static_cast<size_t>(0x42)) << cls;
    EXPECT_EQ(w.reflection.size() % 8, 0u) << cls;
    EXPECT_EQ(word16(w.reflection, MI::fieldNum_OFFS), javap.fields) << cls;
    EXPECT_EQ(word16(w.reflection, MI::methodNum_OFFS), javap.methods) << cls;
    EXPECT_EQ(word16(w.reflection, MI::majorCFVersion_OFFS), javap.major) << cls;
    EXPECT_EQ(word16(w.reflection, MI::minorCFVersion_OFFS), javap.minor) << cls;
    int32_t interfaces =
        std::string(cls) == "p/Tiered" || std::string(cls) == "p/Constants" ? 0 : 1;
    EXPECT_EQ(word16(w.reflection, MI::directSuperInterfsNum_OFFS),
              std::string(cls) == "p/Sound" ? 1 : 0)
        << cls;
    EXPECT_EQ(word16(w.reflection, MI::superInterfsNum_OFFS), interfaces) << cls;
  }
}

TEST_F(CompileDriverInRequests, AnInterfaceDescriptorEndsBeforeTheClassPart) {
  ASSERT_EQ(request("p/Shape"), "ok");
  WrittenClass w = writtenClass(last.output, "p.Shape");
  JavapClass javap = javapClass("p/Shape");
  using TD = kd::ClassOrInterfTypeDesc;
  ASSERT_GE(w.descriptor.size(), static_cast<size_t>(kd::InterfTypeDesc::SIZE));
  EXPECT_EQ(word16(w.descriptor, TD::tag_OFFS), 4);
  EXPECT_EQ(word16(w.descriptor, TD::accFlags_OFFS), javap.flags & 0x7631);
  // No code table: the method code table is 0 when every method is
  // abstract.
  EXPECT_EQ(word32(w.descriptor, TD::methodCodeTable_OFFS), 0);
  ASSERT_GE(w.reflection.size(), static_cast<size_t>(kd::InterfMetaInfo::SIZE));
  EXPECT_EQ(word16(w.reflection, kd::MetaInfo::methodNum_OFFS), javap.methods);
  // The interface's one method has the one slot of its table.
  EXPECT_EQ(word32(w.reflection, kd::InterfMetaInfo::interfaceVMTLength_OFFS), javap.methods);
}

TEST_F(CompileDriverInRequests, AnEmptyClassGoesOutInTheWritersOrder) {
  ASSERT_EQ(request("p/Empty"), "ok");
  // The calls up to the class's last label; the kernel's compiler-interface
  // class of the request follows.
  std::string log;
  for (const std::string& l : last.output.log) {
    log += l + "\n";
    if (l == "defineLabel sym117 seg4 0") break;
  }
  // Reviewed: the kernel's symbols made while the classes were read (the
  // built-in descriptors of the ten type forms, the three compiled library
  // classes the request met, Object first, with Object's two methods and
  // one of the second's); the writer's descriptor symbol (116) and the
  // constructor's (117), the local types table (195) and component
  // descriptor (37); the symbol pass: the class's string table (120) and
  // the reflection record (121). The descriptor: 0x130 bytes of header, one
  // code-table slot (Object's finalize: constructors, the class's and
  // Object's, have none), the method code table at 312 and the merged parts
  // (name text, imported-type list of the first two library classes); its
  // fixups: the two imported types, metaInfo, typesTable, compDesc, the
  // method code table (descriptor-relative), the level-1 ancestor (the class
  // itself), the slot and the code table's entry. The reflection record: the 0x42-byte header, the
  // method-name table ("<init>"), its void result type, padded to 88. No statics: an empty string
  // table. Then the constructor's code.
  EXPECT_EQ(log,
            "createBuiltInTDSymbol 1 -> sym100\n"
            "createBuiltInTDSymbol 4 -> sym101\n"
            "createBuiltInTDSymbol 5 -> sym102\n"
            "createBuiltInTDSymbol 6 -> sym103\n"
            "createBuiltInTDSymbol 7 -> sym104\n"
            "createBuiltInTDSymbol 8 -> sym105\n"
            "createBuiltInTDSymbol 2 -> sym106\n"
            "createBuiltInTDSymbol 9 -> sym107\n"
            "createBuiltInTDSymbol 3 -> sym108\n"
            "createBuiltInTDSymbol 0 -> sym109\n"
            "createTypeDescSymbol 65577 -> sym110\n"
            "createTypeDescSymbol 65593 -> sym111\n"
            "createTypeDescSymbol 65609 -> sym112\n"
            "createMethodSymbol 65577 1 -> sym113\n"
            "createMethodSymbol 65577 0 -> sym114\n"
            "createMethodSymbol 65593 0 -> sym115\n"
            "createGeneratedTypeDescSymbol -> sym116\n"
            "createGeneratedSymbol -> sym117\n"
            "createRTSymbol 195 -> sym118\n"
            "createRTSymbol 37 -> sym119\n"
            "createGeneratedSymbol -> sym120\n"
            "createGeneratedSymbol -> sym121\n"
            "generateDataSegment 330 8 -> seg1\n"
            "generateFixup seg1 326 kind5 sym111\n"
            "generateFixup seg1 24 kind2 sym121\n"
            "generateFixup seg1 32 kind2 sym118\n"
            "generateFixup seg1 40 kind2 sym119\n"
            "generateFixup seg1 324 kind5 sym110\n"
            "generateFixup seg1 152 kind4 sym116\n"
            "generateFixup seg1 184 kind5 sym116\n"
            "generateFixup seg1 304 kind3 sym113\n"
            "generateFixup seg1 312 kind4 sym117\n"
            "appendSegment seg1 0 330\n"
            "defineLabel sym116 seg1 0\n"
            "generateDataSegment 88 8 -> seg2\n"
            "generateFixup seg2 72 kind5 sym109\n"
            "createBStringSymbol \"<init>\" -> sym122\n"
            "generateFixup seg2 68 kind7 sym122\n"
            "appendSegment seg2 0 88\n"
            "defineLabel sym121 seg2 0\n"
            "generateUninitializedDataSegment 0 8 -> seg3\n"
            "defineLabel sym120 seg3 0\n"
            "generateCodeSegment 5 16 -> seg4\n"
            "appendSegment seg4 0 5\n"
            "defineLabel sym117 seg4 0\n");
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

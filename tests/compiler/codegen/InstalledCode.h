// A method's code and tables as the kernel would place them, in terms that
// the standalone harness's path, a recording code definition and the
// driver's code definitions (read back from the kernel's side of a request)
// share: the bytes, and each fixup as "offset kindN role", the kind the
// kernel's and the target named by what it is:
//   code                the method's own code (its symbol, its code-segment
//                       record, a jump table's entries)
//   data                one of the method's tables
//   stub:<entry>        a runtime entry
//   word:<procedure>    a runtime data word, by the catalogue's data procedure
//   type:<class>        a class's type descriptor (a catch type)
//   <name>              anything else by its symbol's name
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/JavaBaselineTier.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/be_386/components/RuntimeEntry.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "compiler/rts/CodeInstall.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/testing/FakeKernel.h"

namespace qjit::codegen_testing {

struct Placed {
  std::vector<uint8_t> bytes;
  std::vector<std::string> fixups;
  bool operator<(const Placed& o) const {
    return std::tie(bytes, fixups) < std::tie(o.bytes, o.fixups);
  }
  bool operator==(const Placed& o) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Placed& p) {
  out << p.bytes.size() << " bytes:";
  for (const std::string& f : p.fixups) out << " [" << f << "]";
  return out;
}

// A method's code with its tables (sorted by bytes and fixups).
struct InstalledMethod {
  Placed code;
  std::vector<Placed> tables;
  bool operator<(const InstalledMethod& o) const {
    return std::tie(code, tables) < std::tie(o.code, o.tables);
  }
  bool operator==(const InstalledMethod& o) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const InstalledMethod& m) {
  out << "code " << m.code;
  for (const Placed& t : m.tables) out << "; table " << t;
  return out;
}

// The role of a symbol of the harness's environment (TestEnvironment and
// the class-file pool) in the code of class `cls`: "code:<m>",
// "stub:<entry>", "runtimeData<n>", the string table, the class object's
// slot (standing for the first word of the class's type descriptor), a data
// table of the method, or else a class the constant pool names.
inline std::string harnessRole(const std::string& name, const std::set<std::string>& tables,
                               const std::string& cls) {
  if (name.starts_with("code:")) return "code";
  if (name.starts_with("stub:")) return name;
  if (tables.count(name)) return "data";
  if (name.starts_with("runtimeData")) {
    return "word:" +
           std::string(be386::CodeGenEnvironment::runtimeDataProcedure(std::stoi(name.substr(11))));
  }
  if (name == "stringLiterals") return name;
  if (name == "classObject") return "type:" + cls;
  return "type:" + name;
}

// What the harness's path hands over, per method: code and tables with
// their fixups in the kernel's kinds and by role. `finishMethod` closes a
// method (its tables are known only then).
class PlacingOutput final : public fe_jbc::MethodOutput {
 public:
  explicit PlacingOutput(std::string cls) : cls_(std::move(cls)) {}
  void installCode(const be386::CodeGenMethod&, qkrn::assembler::bytes::Segment& code, bool,
                   int32_t) override {
    pending_.push_back(place(code));
  }
  void installDataObject(qkrn::assembler::bytes::Segment& data) override {
    tableNames_.insert(data.getSymbol()->toString());
    pending_.push_back(place(data));
  }
  std::string describe(const be386::CodeGenMethod& m) override { return m.qualifiedName(); }

  // The method compiled since the last call, or nothing after a failure.
  void finishMethod(bool compiled) {
    if (compiled && !pending_.empty()) {
      InstalledMethod m;
      for (size_t i = 0; i < pending_.size(); ++i) {
        Placed p;
        p.bytes = pending_[i].bytes;
        for (const auto& [offset, kind, target] : pending_[i].fixups) {
          p.fixups.push_back(std::to_string(offset) + " kind" + std::to_string(kind) + " " +
                             harnessRole(target, tableNames_, cls_));
        }
        std::sort(p.fixups.begin(), p.fixups.end());
        (i == 0 ? m.code : m.tables.emplace_back()) = std::move(p);
      }
      std::sort(m.tables.begin(), m.tables.end());
      methods.push_back(std::move(m));
    }
    pending_.clear();
    tableNames_.clear();
  }

  std::vector<InstalledMethod> methods;

 private:
  struct Raw {
    std::vector<uint8_t> bytes;
    std::vector<std::tuple<int32_t, int32_t, std::string>> fixups;
  };
  static Raw place(qkrn::assembler::bytes::Segment& s) {
    s.resolveFixups(false);
    Raw r;
    r.bytes.assign(s.bytes().begin(), s.bytes().end());
    for (auto* f : s.getFixups()) {
      r.fixups.emplace_back(f->sourceOffset(),
                            be::CodeDef::kernelFixupKind(rts::CodeInstall::kindCode(f->kind())),
                            f->target()->toString());
    }
    return r;
  }
  std::string cls_;
  std::vector<Raw> pending_;
  std::set<std::string> tableNames_;
};

// The log's fields: "generateCodeSegment 96 16 -> seg3" and the like.
inline std::vector<std::string> logFields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// What the kernel received in a request for class `cls`, read back from its
// handler's log: every method's code segment with the tables its code
// refers to, each fixup's symbol named by its role (the class's own
// descriptor, its reflection record and the statics are not a method's).
struct ReceivedCode {
  ReceivedCode(qjit::testing::KernelRequest& r, const std::string& cls) {
    std::map<std::string, std::string> created;         // "sym105" -> its creating call
    std::map<std::string, std::string> labelSegmentOf;  // "sym111" -> "seg3"
    for (const std::string& line : r.output.log) {
      auto f = logFields(line);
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
    // The runtime procedures by their kernel symbols' creating calls.
    std::map<std::string, std::string> procRoles;  // "createRTSymbol 34" -> "stub:VR_..."
    for (int32_t p = 1; p < rts::RTSProcTable::COUNT; ++p) {
      std::string_view name = rts::RTSProcTable::entries(p).name;
      if (name.empty()) continue;
      bool entry = false;
      for (be386::RuntimeEntry e : be386::RuntimeEntries::values()) {
        if (rts::RTSConstants::instance().boundProc(e) == p) entry = true;
      }
      procRoles["createRTSymbol " + std::to_string(p)] =
          (entry ? "stub:" : "word:") + std::string(name);
    }
    // Each method's code-segment record: what its frame header's word (the
    // code's fixup at offset 4) names, a generated symbol labelled outside
    // the code, in the class's code-segments array.
    for (const std::string& seg : codeSegments) {
      for (const auto& f : fixupsOf[seg]) {
        if (f[2] != "4") continue;
        recordOf[seg] = f[4];
        recordSymbols.insert(f[4]);
        recordSegments.insert(labelSegmentOf[f[4]]);
        recordCreators.insert(created[f[4]]);
      }
    }
    std::set<std::string> codeLabels;
    for (const std::string& seg : codeSegments) codeLabels.insert(labelOf[seg]);
    // Type descriptors: the class's own (generated) and the absent ones of
    // classes the compiler knows only by name, each a data segment naming
    // its class by a string.
    std::map<std::string, std::string> typeOf;  // symbol -> "type:<class>"
    std::set<std::string> descriptorSegments;
    for (const std::string& seg : dataSegments) {
      const std::string& how = created[labelOf[seg]];
      if (how == "createGeneratedTypeDescSymbol") {
        typeOf[labelOf[seg]] = "type:" + cls;
        descriptorSegments.insert(seg);
      } else if (how == "createGeneratedAbsentTypeDescSymbol") {
        for (const auto& f : fixupsOf[seg]) {
          const std::string& named = created[f[4]];
          if (!named.starts_with("createBStringSymbol \"")) continue;
          std::string name = named.substr(21, named.size() - 22);
          std::replace(name.begin(), name.end(), '.', '/');
          typeOf[labelOf[seg]] = "type:" + name;
        }
        descriptorSegments.insert(seg);
      }
    }
    for (const std::string& seg : dataSegments) {
      if (!recordSegments.count(seg) && !descriptorSegments.count(seg)) {
        tableLabels.insert(labelOf[seg]);
      }
    }
    // A table of string symbols only: the method's string literals, which
    // the kernel fills.
    std::set<std::string> literalTables;
    for (const std::string& seg : dataSegments) {
      if (!tableLabels.count(labelOf[seg]) || fixupsOf[seg].empty()) continue;
      bool strings = true;
      for (const auto& f : fixupsOf[seg]) {
        strings = strings && created[f[4]].starts_with("createStringSymbol ");
      }
      if (strings) literalTables.insert(labelOf[seg]);
    }
    auto received = [&](const std::string& seg) {
      Placed p;
      p.bytes = r.output.bytes[static_cast<qkrn::common::jit::SegmentID>(std::stoi(seg.substr(3)))];
      for (const auto& f : fixupsOf[seg]) {
        const std::string& sym = f[4];
        const std::string& how = created[sym];
        std::string role;
        // The frame header's word and a table's first word name the
        // method's code-segment record; a jump table's entries name the
        // code itself.
        if (sym == labelOf[seg] || recordSymbols.count(sym) || codeLabels.count(sym)) {
          role = "code";
        } else if (typeOf.count(sym)) {
          role = typeOf[sym];
        } else if (literalTables.count(sym)) {
          role = "stringLiterals";
        } else if (tableLabels.count(sym)) {
          role = "data";
        } else if (procRoles.count(how)) {
          role = procRoles[how];
        } else if (how.starts_with("createTypeDescSymbol ")) {
          role =
              "type:" + r.provider.nameOf(r.provider.getClassObject(std::stoull(how.substr(21))));
        } else {
          role = "?" + how;
        }
        p.fixups.push_back(f[2] + " " + f[3] + " " + role);
      }
      std::sort(p.fixups.begin(), p.fixups.end());
      return p;
    };
    for (const std::string& seg : codeSegments) {
      InstalledMethod m;
      m.code = received(seg);
      std::vector<std::string> tables;
      for (const auto& f : fixupsOf[seg]) {
        if (tableLabels.count(f[4]) && !literalTables.count(f[4]) &&
            std::find(tables.begin(), tables.end(), f[4]) == tables.end()) {
          tables.push_back(f[4]);
        }
      }
      for (const std::string& label : tables) {
        for (const std::string& table : dataSegments) {
          if (labelOf[table] == label) m.tables.push_back(received(table));
        }
      }
      std::sort(m.tables.begin(), m.tables.end());
      methods.push_back(std::move(m));
    }
  }

  std::vector<InstalledMethod> methods;  // in the order of the code segments
  std::vector<std::string> codeSegments, dataSegments;
  std::map<std::string, std::vector<std::vector<std::string>>> fixupsOf;
  std::map<std::string, std::string> labelOf;   // "seg3" -> "sym111"
  std::map<std::string, std::string> recordOf;  // code segment -> its record
  std::set<std::string> recordSymbols, recordSegments, recordCreators, tableLabels;
};

// The driver with its built-in baseline tier as the back end of the
// requests made while it lives.
struct BuiltInTierScope {
  BuiltInTierScope() {
    baseline::VZC::resetForTesting("");
    baseline::VZC::setJavaBaseline(nullptr);
    baseline::JavaBaselineTier::registerBuiltIn();
    u::CompileDriver::instance().init();
    u::qcJIT::setBackEnd(&u::CompileDriver::instance());
  }
  ~BuiltInTierScope() {
    u::qcJIT::setBackEnd(nullptr);
    baseline::VZC::resetForTesting("");
  }
};

// Requests class `cls` of `classDir` through the compiler's factory: the
// kernel holds the boot classes (of `bootDir`) compiled, so only the class
// itself is compiled. Answers the request's outcome ("ok").
inline std::string requestClass(qjit::testing::KernelRequest& r, const std::string& cls,
                                const std::string& classDir, const std::string& bootDir) {
  r.provider.addClassDir(classDir);
  r.provider.addClassDir(bootDir);
  for (const auto& e : std::filesystem::recursive_directory_iterator(bootDir)) {
    if (e.path().extension() != ".class") continue;
    std::string name = std::filesystem::relative(e.path(), bootDir).replace_extension().string();
    r.provider.markCompiled(name);
  }
  return r.run(&JIT_RT_intfModule_Compiler_new, cls);
}

}  // namespace qjit::codegen_testing

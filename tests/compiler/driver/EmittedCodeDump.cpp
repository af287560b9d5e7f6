// Dumps the code a compiler library emits: every class file of the driver
// tests' fixture sets, of the code generator's corpus and of the Java corpus
// is requested through libqjit.so (loaded as the kernel loads it, after the
// kernel's library) and served by the tests' fake kernel; for each request
// the dump holds its outcome, the whole conversation with the output handler
// and the bytes of every segment, with the labels defined in it and the
// symbols they name (a method's code is labelled by its method symbol).
//
//   emitted_code_dump --libs BUILD [--classes BUILD] [--set NAME]... [--out FILE]
//                     [--javap-cache DIR]
//
// The libraries come from BUILD/lib; the class files from the --classes
// build (default: the same), so that two builds' libraries can be given the
// same input. The fake kernel reads the classes it holds compiled from
// javap's output, which --javap-cache keeps for later runs.
// tools/compare-emitted-code runs it on two builds and compares
// the dumps byte for byte. The dump depends on nothing but the library and
// the class files: two runs over the same build are identical.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compiler/testing/FakeKernel.h"

namespace {

namespace fs = std::filesystem;
namespace jit = qkrn::common::jit;
using qjit::testing::KernelRequest;
using Factory = jit::JITCompiler* (*)();

constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

// A set of requests: the class files of `dir` (relative to the build), each
// requested with `before` searched first and the boot set after.
struct ClassSet {
  const char* name;
  const char* dir;
  std::vector<const char*> after;
  const char* boot;
};

const char* const kDriverClasses = "tests/compiler/driver/classes";
const char* const kStandInBoot = "fixtures/java/boot";
const char* const kClassLibrary = "classlib/classes";

const std::vector<ClassSet>& classSets() {
  static const std::vector<ClassSet> sets = {
      {"driver", kDriverClasses, {}, kStandInBoot},
      {"driver-v2", "tests/compiler/driver/classes-v2", {kDriverClasses}, kStandInBoot},
      {"annotated", "tests/compiler/driver/annotated", {kDriverClasses}, kStandInBoot},
      {"indy", "tests/compiler/driver/indy", {kDriverClasses}, kClassLibrary},
      {"codegen", "tests/compiler/codegen/classes", {kDriverClasses}, kClassLibrary},
      {"codegen-handmade", "tests/compiler/codegen/handmade", {kDriverClasses}, kClassLibrary},
      {"javarun", "tests/javarun/classes", {kDriverClasses}, kClassLibrary},
  };
  return sets;
}

Factory loadFactory(const fs::path& libs) {
  const std::string qkrn = (libs / "libqkrn.so").string();
  const std::string qjit = (libs / "libqjit.so").string();
  if (dlopen(qkrn.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    std::cerr << "emitted_code_dump: " << dlerror() << "\n";
    return nullptr;
  }
  void* handle = dlopen(qjit.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::cerr << "emitted_code_dump: " << dlerror() << "\n";
    return nullptr;
  }
  return reinterpret_cast<Factory>(dlsym(handle, "JIT_RT_intfModule_Compiler_new"));
}

// The class names of a directory's class files, sorted.
std::vector<std::string> classesIn(const fs::path& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".class") continue;
    std::string name = fs::relative(entry.path(), dir).replace_extension().generic_string();
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "symN" -> the text of the call that made symbol N, and "segN 12" -> the
// labels defined there, read off the conversation.
struct Labels {
  std::map<std::string, std::string> made;
  std::map<std::string, std::vector<std::string>> at;

  explicit Labels(const std::vector<std::string>& log) {
    for (const std::string& line : log) {
      const size_t arrow = line.rfind(" -> sym");
      if (arrow != std::string::npos) made[line.substr(arrow + 4)] = line.substr(0, arrow);
      if (line.starts_with("defineLabel ")) {
        std::istringstream in(line.substr(12));
        std::string sym, seg, offset;
        in >> sym >> seg >> offset;
        at[seg].push_back(offset + " " + sym + " (" + made[sym] + ")");
      }
    }
  }
};

void dumpRequest(std::ostream& out, const std::string& set, const std::string& cls,
                 const std::string& outcome, const KernelRequest& r) {
  out << "request " << set << " " << cls << ": " << outcome << "\n";
  for (const std::string& line : r.output.log) out << "  " << line << "\n";
  const Labels labels(r.output.log);
  for (const auto& [segment, bytes] : r.output.bytes) {
    const std::string seg = "seg" + std::to_string(segment);
    out << "  segment " << seg << " of " << cls << ", " << bytes.size() << " bytes\n";
    auto found = labels.at.find(seg);
    if (found != labels.at.end()) {
      for (const std::string& label : found->second) out << "    label at " << label << "\n";
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < bytes.size(); k += 32) {
      std::string line = "    ";
      for (int shift = 20; shift >= 0; shift -= 4) line += kDigits[(k >> shift) & 15];
      line += ':';
      for (size_t j = k; j < bytes.size() && j < k + 32; ++j) {
        line += ' ';
        line += kDigits[bytes[j] >> 4];
        line += kDigits[bytes[j] & 15];
      }
      out << line << "\n";
    }
  }
}

int usage() {
  std::cerr << "usage: emitted_code_dump --libs BUILD [--classes BUILD] [--set NAME]... "
               "[--out FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path libs, classes, outPath;
  std::vector<std::string> chosen;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (k + 1 >= argc) return usage();
    const std::string value = argv[++k];
    if (arg == "--libs") {
      libs = value;
    } else if (arg == "--classes") {
      classes = value;
    } else if (arg == "--set") {
      chosen.push_back(value);
    } else if (arg == "--out") {
      outPath = value;
    } else {
      return usage();
    }
  }
  if (libs.empty()) return usage();
  if (classes.empty()) classes = libs;
  for (const std::string& name : chosen) {
    if (std::none_of(classSets().begin(), classSets().end(),
                     [&](const ClassSet& s) { return name == s.name; })) {
      std::cerr << "emitted_code_dump: no class set " << name << "\n";
      return 2;
    }
  }
  const Factory factory = loadFactory(libs / "lib");
  if (factory == nullptr) return 1;

  std::ofstream file;
  if (!outPath.empty()) file.open(outPath, std::ios::binary);
  std::ostream& out = outPath.empty() ? std::cout : file;
  int requests = 0;
  for (const ClassSet& set : classSets()) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), set.name) == chosen.end()) {
      continue;
    }
    const std::vector<std::string> names = classesIn(classes / set.dir);
    if (names.empty()) {
      std::cerr << "emitted_code_dump: no class files in " << (classes / set.dir) << "\n";
      return 1;
    }
    for (const std::string& cls : names) {
      KernelRequest r;
      r.provider.addClassDir((classes / set.dir).string());
      for (const char* dir : set.after) r.provider.addClassDir((classes / dir).string());
      r.provider.addClassDir((classes / set.boot).string());
      r.provider.markCompiledPrefix("java/");
      r.provider.markCompiled(kCompilerInterface);
      r.arguments.compilerInterfaceClass = r.provider.classRef(kCompilerInterface);
      std::string outcome;
      try {
        outcome = r.run(factory, cls);
      } catch (const std::exception& e) {
        outcome = std::string("exception: ") + e.what();
      }
      dumpRequest(out, set.name, cls, outcome, r);
      ++requests;
    }
  }
  out.flush();
  if (!out) {
    std::cerr << "emitted_code_dump: cannot write the dump\n";
    return 1;
  }
  std::cerr << "emitted_code_dump: " << requests << " requests\n";
  return 0;
}

// The kernel's side of a compile request, for tests of the compiler entry
// and of the front end inside the driver's requests:
// heap objects in the kernel's layouts (byte strings, byte arrays, the
// arguments record), a type-information provider that serves javac-built
// class directories, and an output handler that logs every call as text.
//
// Class objects are fake references (odd, never dereferenced); a class is
// registered the first time a name is asked for and found among the class
// files. Every served operation goes through `onCall`, which a test sets to
// throw (std::bad_alloc, JavaExceptionPending) at a chosen operation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include "runtime/jit/CompilerInterface.h"

#include "tests/compiler/emission/RecordingOutputHandler.h"
#include "tests/compiler/testing/CompiledClassInfo.h"
#include "tests/compiler/testing/FakeHeap.h"
#include "tests/compiler/testing/KernelProviderBase.h"
#include "tests/compiler/testing/SharedClassFiles.h"

namespace qjit::testing {

namespace jit = qkrn::common::jit;

class FakeTypeInfoProvider final : public KernelProviderBase {
 public:
  explicit FakeTypeInfoProvider(FakeHeap& heap) : heap_(heap) {}

  void addClassDir(std::string dir) { dirs_.push_back(std::move(dir)); }
  void addClass(const std::string& name, std::vector<uint8_t> bytes) {
    given_[name] = std::move(bytes);
  }
  // Classes of that name answer isCompiled; their type information (class
  // header and members, in class-file order) is what javap reads from
  // their class files.
  void markCompiled(const std::string& name) { compiled_.insert(name); }
  // Every class whose name begins with the prefix answers isCompiled.
  void markCompiledPrefix(std::string prefix) { compiledPrefixes_.push_back(std::move(prefix)); }
  void setJavap(std::string path) { javap_ = std::move(path); }
  // Keeps javap's output of each class file in `dir`, by the file's path,
  // size and time, for later processes (a tool that makes the same requests
  // again); off unless set.
  void setJavapCache(std::string dir) { javapCache_ = std::move(dir); }
  // Class files and compiled-class readings come from (and go to) `shared`,
  // which outlives the provider; the class directories are the provider's.
  void shareClassFiles(SharedClassFiles& shared) { shared_ = &shared; }
  // A compiled class the kernel failed to verify: its code and message, and
  // whether the failure is one of the class's definition.
  void setVerifyError(const std::string& name, int32_t code, std::string message, bool classDef) {
    verifyErrors_[name] = VerifyError{code, std::move(message), classDef};
  }
  void setFirstId(int32_t id) { firstId_ = id; }
  // The answer of ignoreClassFileVersion.
  void setIgnoreClassFileVersion(bool ignore) { ignoreVersion_ = ignore; }

  // The class object of a name, registered on first use; 0 when no class
  // file has that name.
  ClassRef classRef(const std::string& name) {
    auto known = refs_.find(name);
    if (known != refs_.end()) return known->second;
    std::shared_ptr<const std::vector<uint8_t>> bytes = find(name);
    if (bytes == nullptr) return 0;
    classes_.push_back(
        Entry{name, std::move(bytes), firstId_ + static_cast<int32_t>(classes_.size()), nullptr});
    ClassRef ref = 0x10001 + 0x10 * static_cast<uint64_t>(classes_.size() - 1);
    refs_[name] = ref;
    return ref;
  }
  const std::string& nameOf(ClassRef ref) { return entry(ref).name; }

  // Every call as "operation argument" (while logCalls is on; benchmarks
  // turn it off).
  std::vector<std::string> calls;
  bool logCalls = true;
  std::function<void(std::string_view operation)> onCall;

  ByteArrayRef getBytecode(ClassRef cls) override {
    Entry& e = served("getBytecode", cls);
    return heap_.byteArray(e.bytes->data(), e.bytes->size());
  }
  int32_t getBytecodeChecksum(ClassRef cls) override {
    Entry& e = served("getBytecodeChecksum", cls);
    uint32_t sum = 0;
    for (uint8_t b : *e.bytes) sum = sum * 31 + b;
    return static_cast<int32_t>(sum);
  }
  int32_t getClassloaderID(ClassRef cls) override {
    return served("getClassloaderID", cls).name.rfind("java/", 0) == 0 ? 0 : 2;
  }
  int32_t getID(ClassRef cls) override { return served("getID", cls).id; }
  ClassRef getImport(ClassRef cls, std::string_view name) override {
    served("getImport", cls, name);
    return classRef(std::string(name));
  }
  QStringRef getName(ClassRef cls) override { return heap_.string(served("getName", cls).name); }
  bool isCompiled(ClassRef cls) override { return compiled(served("isCompiled", cls).name); }
  bool needVerify(ClassRef cls) override {
    served("needVerify", cls);
    return true;
  }
  // The kernel's compiler-interface class comes from the runtime's boot
  // class path: trusted, as are the classes a test names.
  bool isTrustedClass(ClassRef cls) override {
    const std::string& name = served("isTrustedClass", cls).name;
    return name == "com/corvantis/vex/runtime/compilerinterface/CompilerInterface" ||
           trusted_.count(name) != 0;
  }
  // Classes of that name are trusted too.
  void trust(const std::string& name) { trusted_.insert(name); }
  bool ignoreClassFileVersion() override {
    call("ignoreClassFileVersion", "");
    return ignoreVersion_;
  }
  CompiledType getHostClassOf(ClassRef cls) override {
    served("getHostClassOf", cls);
    return 0;
  }

  // The type information of compiled classes. A compiled type is its class
  // object's reference plus 8.
  CompiledType asCompiled(ClassRef cls) override {
    served("asCompiled", cls);
    return cls + 8;
  }
  ClassRef getClassObject(CompiledType type) override {
    served("getClassObject", type - 8);
    return type - 8;
  }
  int32_t getModifiers(CompiledType type) override {
    int32_t mods = compiledInfo("getModifiers", type).access & 0x761f;
    auto failed = verifyErrors_.find(entry(type - 8).name);
    if (failed != verifyErrors_.end()) mods |= failed->second.classDef ? 0xc00000 : 0x400000;
    return mods;
  }
  int32_t getVerificationErrorCode(CompiledType type) override {
    compiledInfo("getVerificationErrorCode", type);
    return verifyErrors_.at(entry(type - 8).name).code;
  }
  QStringRef getVerificationErrorMessage(CompiledType type) override {
    compiledInfo("getVerificationErrorMessage", type);
    return heap_.string(verifyErrors_.at(entry(type - 8).name).message);
  }
  int32_t getAccessFlags(CompiledType type) override {
    return compiledInfo("getAccessFlags", type).access & 0x7631;
  }
  int32_t getInheritanceLevel(CompiledType type) override {
    return compiledInfo("getInheritanceLevel", type).level;
  }
  int32_t getObjectSize(CompiledType type) override {
    return compiledInfo("getObjectSize", type).size;
  }
  CompiledType getSuperclass(CompiledType type) override {
    const Info& i = compiledInfo("getSuperclass", type);
    return i.superName.empty() ? 0 : classRef(i.superName) + 8;
  }
  int32_t getInterfacesNum(CompiledType type) override {
    return static_cast<int32_t>(compiledInfo("getInterfacesNum", type).interfaces.size());
  }
  CompiledType getSuperInterface(CompiledType type, int32_t i) override {
    return classRef(compiledInfo("getSuperInterface", type).interfaces.at(size_t(i))) + 8;
  }
  QStringRef getComponentName(CompiledType type) override {
    compiledInfo("getComponentName", type);
    return heap_.string("compiled-component");
  }
  CompiledType getHostClass(CompiledType type) override {
    compiledInfo("getHostClass", type);
    return 0;
  }
  int32_t getFieldsNum(CompiledType type) override {
    return static_cast<int32_t>(compiledInfo("getFieldsNum", type).fields.size());
  }
  QStringRef getFieldName(CompiledType type, int32_t i) override {
    const Member& m = member(type, i, true);
    return memberString(m.name, m.nameString);
  }
  QStringRef getFieldSig(CompiledType type, int32_t i) override {
    const Member& m = member(type, i, true);
    return memberString(m.descriptor, m.descriptorString);
  }
  int32_t getFieldModifiers(CompiledType type, int32_t i) override {
    return member(type, i, true).access;
  }
  int32_t getFieldOffset(CompiledType type, int32_t i) override {
    return member(type, i, true).offset;
  }
  int32_t getMethodsNum(CompiledType type) override {
    return static_cast<int32_t>(compiledInfo("getMethodsNum", type).methods.size());
  }
  QStringRef getMethodName(CompiledType type, int32_t j) override {
    const Member& m = member(type, j, false);
    return memberString(m.name, m.nameString);
  }
  QStringRef getMethodSig(CompiledType type, int32_t j) override {
    const Member& m = member(type, j, false);
    return memberString(m.descriptor, m.descriptorString);
  }
  int32_t getMethodModifiers(CompiledType type, int32_t j) override {
    return member(type, j, false).access;
  }
  int32_t getMethodVirtualNum(CompiledType type, int32_t j) override {
    member(type, j, false);
    return 0;
  }

  // A compiled class as javap reads it.
  using Member = CompiledClassInfo::Member;
  using Info = CompiledClassInfo;
  const Info& info(const std::string& name) {
    std::map<std::string, Info>& infos = shared_ != nullptr ? shared_->infos : infos_;
    auto known = infos.find(name);
    if (known != infos.end()) return known->second;
    Info i = javapInfo(name);
    if (!i.superName.empty()) {
      const Info& super = info(i.superName);
      i.level = super.level + 1;
      i.size = super.size;
    } else {
      i.size = 8;
    }
    // Instance fields at 8-byte steps after the superclass's.
    for (Member& f : i.fields) {
      if ((f.access & 0x8) != 0) continue;
      f.offset = i.size;
      i.size += 8;
    }
    return infos[name] = std::move(i);
  }

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int32_t id;
    // Its reading once it has been asked for as a compiled class.
    const Info* info = nullptr;
  };
  const Info& compiledInfo(const char* operation, CompiledType type) {
    if (type < 8) throw std::logic_error("fake kernel: not a compiled type");
    Entry& e = served(operation, type - 8);
    if (e.info == nullptr) {
      if (!compiled(e.name)) throw std::logic_error("fake kernel: not compiled: " + e.name);
      e.info = &info(e.name);
    }
    return *e.info;
  }
  bool compiled(const std::string& name) const {
    if (compiled_.count(name) != 0) return true;
    for (const std::string& prefix : compiledPrefixes_) {
      if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  const Member& member(CompiledType type, int32_t i, bool field) {
    const Info& c = compiledInfo(field ? "field" : "method", type);
    return (field ? c.fields : c.methods).at(static_cast<size_t>(i));
  }
  // A member's name or descriptor as a kernel string: with shared readings
  // the one string of the shared heap, kept in the member's `made`;
  // otherwise one of this request's heap.
  QStringRef memberString(const std::string& text, uint64_t& made) {
    if (shared_ == nullptr) return heap_.string(text);
    if (made == 0) made = shared_->heap.string(text);
    return made;
  }
  // The header and members of a class from `javap -p -s -v`.
  Info javapInfo(const std::string& name) {
    std::string file;
    if (shared_ != nullptr) {
      if (const SharedClassFiles::File* shared = shared_->find(dirs_, name)) file = shared->path;
    } else {
      for (const std::string& dir : dirs_) {
        std::filesystem::path path = std::filesystem::path(dir) / (name + ".class");
        if (std::filesystem::exists(path)) {
          file = path.string();
          break;
        }
      }
    }
    if (file.empty() || javap_.empty()) throw std::logic_error("fake kernel: no javap of " + name);
    // One javap run per class file and process.
    static std::map<std::string, Info> read;
    auto cached = read.find(file);
    if (cached != read.end()) return cached->second;
    const std::string command = javap_ + " -p -s -v '" + file + "'";
    FILE* pipe = nullptr;
    bool cachedFile = false;
    if (!javapCache_.empty()) {
      const auto size = std::filesystem::file_size(file);
      const auto time = std::filesystem::last_write_time(file).time_since_epoch().count();
      const std::string key = std::to_string(std::hash<std::string>()(file)) + "-" +
                              std::to_string(size) + "-" + std::to_string(time) + ".javap";
      const std::filesystem::path kept = std::filesystem::path(javapCache_) / key;
      if (!std::filesystem::exists(kept)) {
        std::filesystem::create_directories(javapCache_);
        const std::string partial = kept.string() + "." + std::to_string(getpid());
        if (std::system((command + " > '" + partial + "'").c_str()) != 0) {
          std::filesystem::remove(partial);
          throw std::logic_error("fake kernel: javap failed on " + file);
        }
        std::filesystem::rename(partial, kept);
      }
      pipe = std::fopen(kept.c_str(), "r");
      cachedFile = true;
    } else {
      pipe = popen(command.c_str(), "r");
    }
    if (pipe == nullptr) throw std::logic_error("fake kernel: javap did not start");
    Info out;
    std::string dotted = name;
    for (char& c : dotted) c = c == '/' ? '.' : c;
    auto slashed = [](std::string t) {
      for (char& c : t) c = c == '.' ? '/' : c;
      return t;
    };
    char buffer[4096];
    bool inMembers = false, classFlagsRead = false;
    Member current;
    bool isMethod = false;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (!inMembers) {
        size_t at = line.find(" implements ");
        if (line.find(dotted) != std::string::npos && at != std::string::npos && line[0] != ' ') {
          // The names, each without its type arguments (whose commas do not
          // separate interfaces).
          std::string list = line.substr(at + 12);
          std::string item;
          int depth = 0;
          for (size_t k = 0; k <= list.size(); ++k) {
            char c = k < list.size() ? list[k] : ',';
            if (c == '<') ++depth;
            if (depth == 0 && c == ',') {
              while (!item.empty() && item[0] == ' ') item.erase(0, 1);
              while (!item.empty() && item.back() == ' ') item.pop_back();
              if (!item.empty()) out.interfaces.push_back(slashed(item));
              item.clear();
            } else if (depth == 0) {
              item.push_back(c);
            }
            if (c == '>') --depth;
          }
        }
        if (line.rfind("  flags: (", 0) == 0 && !classFlagsRead) {
          out.access = static_cast<int32_t>(std::strtol(line.c_str() + 10, nullptr, 16));
          classFlagsRead = true;
        } else if (line.rfind("  super_class: ", 0) == 0) {
          out.superName = line.substr(line.find("// ") + 3);
        } else if (line == "{") {
          inMembers = true;
        }
        continue;
      }
      if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' &&
          line.back() == ';') {
        std::string decl = line.substr(2, line.size() - 3);
        size_t paren = decl.find('(');
        isMethod = paren != std::string::npos || decl == "static {}";
        if (decl == "static {}") {
          current.name = "<clinit>";
        } else if (isMethod) {
          size_t b = decl.rfind(' ', paren);
          current.name = decl.substr(b == std::string::npos ? 0 : b + 1,
                                     paren - (b == std::string::npos ? 0 : b + 1));
          if (current.name == dotted) current.name = "<init>";
        } else {
          size_t eq = decl.find(" = ");
          if (eq != std::string::npos) decl.erase(eq);
          current.name = decl.substr(decl.rfind(' ') + 1);
        }
        continue;
      }
      if (line.rfind("    descriptor: ", 0) == 0) {
        current.descriptor = line.substr(16);
      } else if (line.rfind("    flags: (", 0) == 0) {
        current.access = static_cast<int32_t>(std::strtol(line.c_str() + 12, nullptr, 16));
        (isMethod ? out.methods : out.fields).push_back(current);
      }
    }
    if (cachedFile) {
      std::fclose(pipe);
    } else {
      pclose(pipe);
    }
    if (name == "java/lang/Object") out.superName.clear();
    if ((out.access & 0x200) != 0) out.superName.clear();
    return read[file] = out;
  }
  Entry& entry(ClassRef ref) {
    size_t index = static_cast<size_t>((ref - 0x10001) / 0x10);
    if (ref < 0x10001 || (ref - 0x10001) % 0x10 != 0 || index >= classes_.size()) {
      throw std::logic_error("fake kernel: not a class object: " + std::to_string(ref));
    }
    return classes_[index];
  }
  // Logs "operation argument" or "operation argument extra" (while logCalls
  // is on) and runs onCall.
  void call(const char* operation, std::string_view argument, std::string_view extra = {}) {
    if (logCalls) {
      std::string line = std::string(operation) + " " + std::string(argument);
      if (!extra.empty()) line += " " + std::string(extra);
      calls.push_back(std::move(line));
    }
    if (onCall) onCall(operation);
  }
  Entry& served(const char* operation, ClassRef cls, std::string_view extra = {}) {
    Entry& e = entry(cls);
    call(operation, e.name, extra);
    return e;
  }
  // The bytes of the class of that name: given ones first, then the class
  // directories'; null when there are none.
  std::shared_ptr<const std::vector<uint8_t>> find(const std::string& name) {
    auto given = given_.find(name);
    if (given != given_.end()) return std::make_shared<const std::vector<uint8_t>>(given->second);
    if (shared_ != nullptr) {
      const SharedClassFiles::File* file = shared_->find(dirs_, name);
      return file != nullptr ? file->bytes : nullptr;
    }
    for (const std::string& dir : dirs_) {
      std::ifstream in(std::filesystem::path(dir) / (name + ".class"), std::ios::binary);
      if (!in) continue;
      return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                          std::istreambuf_iterator<char>());
    }
    return nullptr;
  }

  FakeHeap& heap_;
  std::vector<std::string> dirs_;
  std::map<std::string, std::vector<uint8_t>> given_;
  std::set<std::string> compiled_;
  std::set<std::string> trusted_;
  std::vector<std::string> compiledPrefixes_;
  std::map<std::string, Info> infos_;
  struct VerifyError {
    int32_t code;
    std::string message;
    bool classDef;
  };
  std::map<std::string, VerifyError> verifyErrors_;
  std::string javap_;
  std::string javapCache_;
  SharedClassFiles* shared_ = nullptr;
  std::deque<Entry> classes_;
  std::map<std::string, ClassRef> refs_;
  int32_t firstId_ = 100;
  bool ignoreVersion_ = false;
};

// One request of the kernel: its heap, provider, handler and arguments.
struct KernelRequest {
  FakeHeap heap;
  FakeTypeInfoProvider provider{heap};
  RecordingOutputHandler output;
  FakeHeap::Arguments arguments;
  int32_t version = jit::JITCompiler::INTERFACE_VERSION;
  std::string outputName = "$jittomem17.so";

  // Runs compile on a new compiler object from the factory and answers the
  // outcome: "ok", "CompileEntryError: <message>" (with " | cause: <text>"
  // when one is attached), "JavaExceptionPending <kind>" or "bad_alloc".
  std::string run(jit::JITCompiler* (*factory)(), const std::string& className) {
    std::unique_ptr<jit::JITCompiler> compiler(factory());
    jit::ClassRef cls = provider.classRef(className);
    try {
      compiler->compile(version, heap.arguments(arguments), cls, output, provider,
                        heap.string(outputName));
      return "ok";
    } catch (const jit::CompileEntryError& e) {
      std::string text = "CompileEntryError: " + e.message();
      if (e.cause()) text += " | cause: " + describe(e.cause());
      return text;
    } catch (const jit::JavaExceptionPending& e) {
      return "JavaExceptionPending " + std::to_string(static_cast<int32_t>(e.kind()));
    } catch (const std::bad_alloc&) {
      return "bad_alloc";
    }
  }

  static std::string describe(const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const jit::JavaExceptionPending& e) {
      return "JavaExceptionPending " + std::to_string(static_cast<int32_t>(e.kind()));
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "?";
    }
  }
};

}  // namespace qjit::testing

// The type-information provider of a host of compile requests (the
// build-time compiler `qaot` and the compiler's tests), serving class files
// from class directories or given bytes: class objects are fake references
// (odd, never dereferenced); a class is registered the first time a name is
// asked for and found among the class files. The classes marked compiled
// answer the compiled-type operations from their class files (read by the
// compiler's class-file reader), with the layout the host gives them.
//
// Every served operation goes through `onCall` and, while `logCalls` is on,
// is logged as "operation argument": a test throws from onCall
// (std::bad_alloc, JavaExceptionPending) at a chosen operation.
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

#include "aot/host/ClassFileTypes.h"
#include "aot/host/CompiledClassInfo.h"
#include "aot/host/HostHeap.h"
#include "aot/host/ProviderBase.h"
#include "aot/host/SharedClassFiles.h"
#include "runtime/jit/CompilerInterface.h"

namespace qvm::aot {

namespace jit = qkrn::common::jit;

class ClassFileTypeInfoProvider final : public ProviderBase {
 public:
  explicit ClassFileTypeInfoProvider(HostHeap& heap) : heap_(heap) {}

  void addClassDir(std::string dir) { dirs_.push_back(std::move(dir)); }
  void addClass(const std::string& name, std::vector<uint8_t> bytes) {
    given_[name] = std::move(bytes);
  }
  // Classes of that name answer isCompiled; their type information (class
  // header and members, in class-file order) is their class files'. The
  // class and its superclasses are read now unless this image's compiler
  // has a request open (a failure is reported when the class is asked for).
  void markCompiled(const std::string& name) {
    compiled_.insert(name);
    if (compilerRequestOpen()) return;
    try {
      info(name);
    } catch (const std::exception&) {
    }
  }
  // Every class whose name begins with the prefix answers isCompiled.
  void markCompiledPrefix(std::string prefix) { compiledPrefixes_.push_back(std::move(prefix)); }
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

  // Classes of that name are not served (a class of the set left to the
  // run-time road): other classes see them absent.
  void hide(const std::string& name) { hidden_.insert(name); }

  // The class object of a name, registered on first use; 0 when no class
  // file has that name or the class is hidden.
  ClassRef classRef(const std::string& name) {
    if (hidden_.count(name) != 0) return 0;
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

  // A compiled class as its class file gives it, laid out.
  using Member = CompiledClassInfo::Member;
  using Info = CompiledClassInfo;
  const Info& info(const std::string& name) {
    std::map<std::string, Info>& infos = shared_ != nullptr ? shared_->infos : infos_;
    auto known = infos.find(name);
    if (known != infos.end()) return known->second;
    Info i = classFileInfo(name);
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
    if (type < 8) throw std::logic_error("type information: not a compiled type");
    Entry& e = served(operation, type - 8);
    if (e.info == nullptr) {
      if (!compiled(e.name)) throw std::logic_error("type information: not compiled: " + e.name);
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
  // The header and members of a class from its class file (given bytes
  // first, then the class directories'). Interfaces and java/lang/Object
  // have no superclass here.
  Info classFileInfo(const std::string& name) {
    std::string file;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    auto given = given_.find(name);
    if (given == given_.end()) {
      if (shared_ != nullptr) {
        if (const SharedClassFiles::File* shared = shared_->find(dirs_, name)) {
          file = shared->path;
          bytes = shared->bytes;
        }
      } else {
        for (const std::string& dir : dirs_) {
          std::filesystem::path path = std::filesystem::path(dir) / (name + ".class");
          if (std::filesystem::exists(path)) {
            file = path.string();
            break;
          }
        }
      }
      if (file.empty()) throw std::logic_error("type information: no class file of " + name);
    }
    // One reading per class file and process.
    static std::map<std::string, Info> read;
    if (!file.empty()) {
      auto cached = read.find(file);
      if (cached != read.end()) return cached->second;
      if (bytes == nullptr) bytes = find(name);
    } else {
      bytes = std::make_shared<const std::vector<uint8_t>>(given->second);
    }
    Info out;
    try {
      out = readClassTypes(*bytes);
    } catch (const std::runtime_error& e) {
      throw std::logic_error("type information: " + name + ": " + e.what());
    }
    if (name == "java/lang/Object") out.superName.clear();
    if ((out.access & 0x200) != 0) out.superName.clear();
    if (file.empty()) return out;
    return read[file] = out;
  }
  Entry& entry(ClassRef ref) {
    size_t index = static_cast<size_t>((ref - 0x10001) / 0x10);
    if (ref < 0x10001 || (ref - 0x10001) % 0x10 != 0 || index >= classes_.size()) {
      throw std::logic_error("type information: not a class object: " + std::to_string(ref));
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

  HostHeap& heap_;
  std::vector<std::string> dirs_;
  std::map<std::string, std::vector<uint8_t>> given_;
  std::set<std::string> compiled_;
  std::set<std::string> trusted_;
  std::set<std::string> hidden_;
  std::vector<std::string> compiledPrefixes_;
  std::map<std::string, Info> infos_;
  struct VerifyError {
    int32_t code;
    std::string message;
    bool classDef;
  };
  std::map<std::string, VerifyError> verifyErrors_;
  SharedClassFiles* shared_ = nullptr;
  std::deque<Entry> classes_;
  std::map<std::string, ClassRef> refs_;
  int32_t firstId_ = 100;
  bool ignoreVersion_ = false;
};

}  // namespace qvm::aot

// A compilation request for object-model tests: the request arena and name
// table, the standard types with test sizes, the class table, a recording
// diagnostics sink, a type-information provider with one loader per class,
// and a resolver that declares classes on demand from three sources:
// programmatic definitions, javac-built class files of a directory, and
// stand-ins (java/lang/Object with its Java SE 8 members; any other name an
// empty public subclass of Object). Classes are made only through the
// product's own calls (pcO.newClass, JClass.addField/addMethod,
// Numerate.completeMembers).
//
// At level 1 (the default) a class is made whole when it is declared. At
// level 2 it is only declared, with its parts pending, and a PartCompleter
// makes them when something asks for them, as the driver's completer does.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/OptionStore.h"
#include "compiler/u/TypeInfoCalls.h"
#include "tests/compiler/testing/ClassFileCopy.h"
#include "tests/compiler/testing/KernelProviderBase.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::testing {

class ModelFixture;

// The completer of lazily declared classes. Given the parts asked for, it
// serves one group of the pending word: any of 0x3600 (members) runs
// completeClass(class, true), else any of 0x9FC (the class's other objects)
// or 0x3 (name and header) runs completeClass(class, false), else 0x10000
// runs resolveHostClass(class); any other mask is the assertion
// "assert at src/u/qcJIT:515". The group's bits are cleared before its step
// runs, so a step that asks again for a part of its own group, directly or
// through another class, finds it served instead of recursing. The steps are
// the caller's: this fixture's make a class from its definition; a front-end
// fixture hands them to the front end.
class PartCompleter final : public fe::ClassCompleter {
 public:
  static constexpr uint32_t kNameAndHeader = 0x3;
  static constexpr uint32_t kObjects = 0x9FC;
  static constexpr uint32_t kMembers = 0x3600;
  static constexpr uint32_t kHostClass = 0x10000;
  // The pending word of a class declared at level 2.
  static constexpr uint32_t kDeclaredOnly = kNameAndHeader | kObjects | kMembers;

  struct Steps {
    std::function<void(fe::JClass*, bool withMembers)> completeClass;
    std::function<void(fe::JClass*)> resolveHostClass;
  };
  // One served request: the class, the group served and how many other
  // requests were being served around it.
  struct Call {
    std::string cls;
    uint32_t group;
    int depth;
  };

  explicit PartCompleter(Steps steps) : steps_(std::move(steps)) {}
  void complete(fe::JClass* cls, uint32_t mask) override;
  const std::vector<Call>& calls() const { return calls_; }

 private:
  Steps steps_;
  std::vector<Call> calls_;
  int depth_ = 0;
};

class ClassBuilder {
 public:
  ClassBuilder(ModelFixture& fixture, std::string name);
  ClassBuilder& extends(std::string superName);
  ClassBuilder& implements(std::string interfaceName);
  ClassBuilder& access(uint16_t flags);
  ClassBuilder& field(std::string name, std::string descriptor, uint16_t access = 0);
  ClassBuilder& method(std::string name, std::string descriptor, uint16_t access = 0x1);
  ClassBuilder& loader(int32_t id);
  ~ClassBuilder();

 private:
  ModelFixture& fixture_;
  ClassFile file_;
  int32_t loader_ = 2;
};

class ModelFixture final : public fe::ClassResolver,
                           public KernelProviderBase,
                           public u::Diagnostics,
                           public fe::ObjectEnvironment {
 public:
  // readOptions: read the object model's options from the map store, which
  // puts the model in its jit mode for the rest of the process (no
  // parameter objects).
  explicit ModelFixture(bool readOptions = true);
  ~ModelFixture();
  ModelFixture(const ModelFixture&) = delete;
  ModelFixture& operator=(const ModelFixture&) = delete;

  void addClassDir(std::string dir) { classDirs_.push_back(std::move(dir)); }
  // 1: classes are made when declared; 2 or more: only declared, their
  // parts made on demand through the completer.
  void setLevel(int32_t level) { level_ = level; }
  bool isDeclared(const std::string& name) const { return declared_.count(name) != 0; }
  const PartCompleter& completer() const { return completer_; }
  const SizeHooks& hooks() const { return hooks_; }
  ClassBuilder cls(std::string name) { return ClassBuilder(*this, std::move(name)); }
  void define(const ClassFile& file, int32_t loader);
  // The class of that name, declared on first use.
  fe::JClass* get(const std::string& name);
  // The class, numbered.
  fe::JClass* numbered(const std::string& name);
  fe::JMethod* method(const std::string& cls, const std::string& name, const std::string& desc);
  fe::JVarMember* field(const std::string& cls, const std::string& name, const std::string& desc);
  const std::vector<std::string>& reports() const { return reports_; }
  // A loader name for a class declared outside this fixture (the front
  // end's), with a handle of the given loader that the provider answers.
  fe::IRSimpleName* loaderName(const std::string& name, int32_t loader);

  // ClassResolver
  fe::JClass* resolve(const fe::Name& className, int32_t level) override;
  // The kernel's type information
  int32_t getBytecodeChecksum(ClassRef) override { return 0; }
  int32_t getClassloaderID(ClassRef cls) override;
  int32_t getID(ClassRef cls) override;
  QStringRef getName(ClassRef) override { return 0; }
  bool isCompiled(ClassRef) override { return false; }
  bool needVerify(ClassRef) override { return true; }
  // Diagnostics
  void report(const u::SourcePos&, char kind, const std::string& numberText,
              std::span<const u::FormatArg> args, int32_t number) override;
  // ObjectEnvironment: objects keep the undefined position.
  u::SourcePos position() override { return u::TextPos::noPosition(); }
  // The request's option store; options not set read as off.
  u::OptionStore& options() { return *options_; }
  // Aborts are recorded as "abort<number> <args>" and end the compilation.
  void fault(const u::SourcePos& pos, int32_t number, std::span<const u::FormatArg> args) override;

 private:
  struct Handle {
    int32_t loader;
    int32_t id;
  };
  fe::JClass* declare(const ClassFile& file, int32_t loader);
  // Makes the class's references and members (once).
  void make(fe::JClass* cls);

  SizeHooks hooks_;
  int32_t level_ = 1;
  PartCompleter completer_;
  // Classes declared but not yet made, with their definitions.
  std::map<fe::JClass*, ClassFile> unmade_;
  u::OptionStore* options_ = nullptr;
  std::vector<std::string> classDirs_;
  std::map<std::string, std::pair<ClassFile, int32_t>> definitions_;
  std::map<std::string, fe::JClass*> declared_;
  std::vector<std::unique_ptr<Handle>> handles_;
  std::vector<std::string> reports_;
};

}  // namespace qjit::testing

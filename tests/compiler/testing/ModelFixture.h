// A compilation request for object-model tests: the request arena and name
// table, the standard types with test sizes, the class table, a recording
// diagnostics sink, a type-information provider with one loader per class,
// and a resolver that declares classes on demand from three sources:
// programmatic definitions, javac-built class files of a directory, and
// stand-ins (java/lang/Object with its Java SE 8 members; any other name an
// empty public subclass of Object). Classes are made only through the
// product's own calls (pcO.newClass, JClass.addField/addMethod,
// Numerate.completeMembers).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/Diagnostics.h"
#include "compiler/u/OptionQueries.h"
#include "compiler/u/TypeInfoCalls.h"
#include "tests/compiler/testing/ClassFileReader.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::testing {

class ModelFixture;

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

// The fixture's option store: a map; options not entered read as off.
class MapOptionSource final : public u::OptionSource {
 public:
  bool getOption(std::string_view name) override;
  fe::Name getEquation(std::string_view name) override;

  std::map<std::string, bool, std::less<>> options;
  std::map<std::string, std::string, std::less<>> equations;
};

class ModelFixture final : public fe::ClassResolver,
                           public u::TypeInfoProviderView,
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
  ClassBuilder cls(std::string name) { return ClassBuilder(*this, std::move(name)); }
  void define(const ClassFile& file, int32_t loader);
  // The class of that name, declared on first use.
  fe::JClass* get(const std::string& name);
  // The class, numbered.
  fe::JClass* numbered(const std::string& name);
  fe::JMethod* method(const std::string& cls, const std::string& name, const std::string& desc);
  fe::JVarMember* field(const std::string& cls, const std::string& name, const std::string& desc);
  const std::vector<std::string>& reports() const { return reports_; }

  // ClassResolver
  fe::JClass* resolve(const fe::Name& className, int32_t level) override;
  // TypeInfoProviderView
  int32_t getBytecodeChecksum(const u::ClassHandle*) override { return 0; }
  int32_t getClassloaderID(const u::ClassHandle* cls) override;
  int32_t getID(const u::ClassHandle* cls) override;
  fe::Name getName(const u::ClassHandle*) override { return fe::Name(); }
  bool isCompiled(const u::ClassHandle*) override { return false; }
  bool needVerify(const u::ClassHandle*) override { return true; }
  // Diagnostics
  void report(const u::SourcePos&, char kind, const std::string& numberText,
              std::span<const u::FormatArg> args, int32_t number) override;
  // ObjectEnvironment: objects keep the undefined position.
  u::SourcePos position() override { return u::TextPos::noPosition(); }
  MapOptionSource& options() { return options_; }
  // Aborts are recorded as "abort<number> <args>" and end the compilation.
  void fault(const u::SourcePos& pos, int32_t number, std::span<const u::FormatArg> args) override;

 private:
  struct Handle {
    int32_t loader;
    int32_t id;
  };
  fe::JClass* declare(const ClassFile& file, int32_t loader);

  SizeHooks hooks_;
  MapOptionSource options_;
  std::vector<std::string> classDirs_;
  std::map<std::string, std::pair<ClassFile, int32_t>> definitions_;
  std::map<std::string, fe::JClass*> declared_;
  std::vector<std::unique_ptr<Handle>> handles_;
  std::vector<std::string> reports_;
};

}  // namespace qjit::testing

// A compilation request in which classes are declared and made by the front
// end from class files, as the driver will do: a name is looked up among
// the fixture's class files (bytes given by the test, then class
// directories); its file is parsed, the class declared with
// jbcFront.declareClass and its objects made by jbcFront.makeClassObjects.
// Lookups at levels 0 and 1 make the objects at once; a lookup at level 2
// only declares the class and leaves its parts to the lazy completer. A name
// without a class file, or whose file the reader rejects, is declared with
// jbcFront.declareClassStub.
//
// Temporary: stands in for the driver's class resolver until the driver
// lands.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiler/fe/ClassTrustQuery.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/ClassFileRecord.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::testing {

namespace detail {
// The front end's process set-up, which must precede the request's first
// name table.
struct FrontEndInit {
  FrontEndInit();
};
}  // namespace detail

class FrontEndFixture final : private detail::FrontEndInit,
                              public fe::ClassResolver,
                              public fe::ClassTrustQuery {
 public:
  // readOptions: as ModelFixture's (false leaves the process outside the
  // jit mode, for tests of the answers given before any options are read).
  explicit FrontEndFixture(bool readOptions = true);
  ~FrontEndFixture();
  FrontEndFixture(const FrontEndFixture&) = delete;
  FrontEndFixture& operator=(const FrontEndFixture&) = delete;

  ModelFixture& model() { return model_; }
  u::OptionStore& options() { return model_.options(); }
  // Class files of the test, looked up before the directories.
  void addClass(const std::string& name, std::vector<uint8_t> bytes);
  void addClassDir(std::string dir) { classDirs_.push_back(std::move(dir)); }
  // Classes of that name are trusted (the trust query answers false for
  // every other class).
  void trust(const std::string& name) { trusted_.insert(name); }
  // Every lookup makes the objects at once (no lazy completion).
  void setEager(bool eager) { eager_ = eager; }

  // The class of that name, looked up at level 0.
  fe::JClass* get(const std::string& name);
  bool isDeclared(const std::string& name) const { return declared_.count(name) != 0; }
  // The record that the class was made from (none for a stub).
  const u::ClassFileRecord* recordOf(fe::JClass* cls) const;
  // Names in the order the fixture declared them.
  const std::vector<std::string>& declarationOrder() const { return order_; }
  const PartCompleter& completer() const { return completer_; }

  // ClassResolver
  fe::JClass* resolve(const fe::Name& className, int32_t level) override;
  // ClassTrustQuery
  bool isTrustedClass(const fe::IRSimpleName* name) override;

 private:
  bool findBytes(const std::string& name, std::vector<uint8_t>& bytes) const;
  void make(fe::JClass* cls, int32_t level);

  ModelFixture model_;
  PartCompleter completer_;
  bool eager_ = false;
  std::vector<std::string> classDirs_;
  std::map<std::string, std::vector<uint8_t>> classes_;
  std::map<std::string, fe::JClass*> declared_;
  std::map<fe::JClass*, const u::ClassFileRecord*> records_;
  std::map<fe::JClass*, const u::ClassFileRecord*> unmade_;
  std::vector<std::string> order_;
  std::set<std::string> trusted_;
};

}  // namespace qjit::testing

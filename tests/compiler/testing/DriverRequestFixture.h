// A compile request of the driver over the fake kernel, for tests of the
// front end inside the driver's requests. The kernel serves the test's class
// files (bytes given by the test, then class directories); the request is
// opened as the kernel opens one (qcJIT.Initialize, then qcJIT.Compile of a
// small class of the fixture's own, "qvm/FixtureRequest", which extends
// java/lang/Object and names nothing else), with a back end that makes no
// code, and stays open until the fixture ends (qcJIT.finish).
//
// `get` asks the driver's resolver for a class in the context of that first
// class, at level 0, as a reference of the class being compiled would: the
// kernel's getImport finds the class file, the front end reads and declares
// it and makes its objects; the classes its file names are declared with
// their parts pending and made by the driver's completer when something
// asks for them. A name without a class file is the driver's special class;
// a file the reader rejects is declared as the reader's error class. Trust is
// the kernel's answer: the compiler-interface class and the names `trust`
// lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/u/OptionStore.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::testing {

class DriverRequestFixture final {
 public:
  static constexpr const char* kContextClass = "qvm/FixtureRequest";
  static constexpr const char* kCompilerInterface =
      "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

  DriverRequestFixture();
  ~DriverRequestFixture();
  DriverRequestFixture(const DriverRequestFixture&) = delete;
  DriverRequestFixture& operator=(const DriverRequestFixture&) = delete;

  FakeTypeInfoProvider& kernel() { return request_.provider; }
  // The request's option store.
  u::OptionStore& options();
  // The driver's diagnostics sink of the request.
  u::DriverDiagnostics& diagnostics();

  // Class files of the test, served before the directories. Given before the
  // first `get`, which opens the request.
  void addClass(const std::string& name, std::vector<uint8_t> bytes) {
    request_.provider.addClass(name, std::move(bytes));
  }
  void addClassDir(const std::string& dir) { request_.provider.addClassDir(dir); }
  // Classes of that name are trusted by the kernel.
  void trust(const std::string& name) { request_.provider.trust(name); }

  // Runs the request's first class through the driver (the first `get` or
  // `find` does so too); the class files are to be given before.
  void open();
  // The class of that name as the request's first class refers to it.
  fe::JClass* get(const std::string& name);
  // The class of that name declared in this request, as it is (its parts
  // are not made); null when none is.
  fe::JClass* find(const std::string& name);
  // Whether the front end read a class file of that name in this request.
  bool isDeclared(const std::string& name) const;
  // The record that the class was made from (none for a class without a
  // class file of this request).
  static const u::ClassFileRecord* recordOf(fe::JClass* cls);
  // The loader name the driver gives a class of that name (the kernel's
  // class object when it has a class file).
  fe::IRSimpleName* loaderName(const std::string& name);

 private:
  // A back end that makes no code.
  struct NoCodeBackEnd final : u::BackEndDriver, FrontEndOnlyHooks {
    void init() override {}
    fe::IRHooks* configure() override { return this; }
  };

  KernelRequest request_;
  NoCodeBackEnd backEnd_;
  fe::JClass* context_ = nullptr;
  bool initialised_ = false;
};

}  // namespace qjit::testing

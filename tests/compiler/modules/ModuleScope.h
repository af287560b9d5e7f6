// One class being compiled by the back-end modules: a model request with the
// kernel's compiler-interface class (the runtime procedures the modules call),
// the class under compilation, and the per-module start that the driver's
// prepare hook runs, with the current module set as its generate hook does.
#pragma once

#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/CodeGenOptions.h"
#include "compiler/be_386/CodeStubs.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::testing {

inline constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

class ModuleScope {
 public:
  // name: the class under compilation; define adds its members.
  template <class Define>
  ModuleScope(const std::string& name, bool amd64, bool jitToMem, Define define) {
    fixture.cls(kCompilerInterface)
        .method("VR_FatalError", "(J)V", 0x109)
        .method("VR_LinkNative0", "(II)V", 0x109)
        .method("VR_LinkNative1", "(JJI)J", 0x109)
        .method("VR_ThrowAbstractMethodError0", "()V", 0x109)
        .method("VR_ThrowIllegalAccessError0", "()V", 0x109)
        .method("VR_ThrowIncompatibleClassChangeError0", "()V", 0x109)
        .method("VR_ThrowClassCastException", "(I)V", 0x109);
    fixture.get(kCompilerInterface)->trusted = true;
    known::KnownNames::setCompilerInterfaceClass(fixture.get(kCompilerInterface));
    {
      ClassBuilder b = fixture.cls(name);
      define(b);
    }
    cls = fixture.numbered(name);
    fixture.options().setOption("amd64", amd64);
    savedJitToMem_ = fe::pcO::isJitToMem();
    fe::pcO::setJitToMem(jitToMem);
    be::CodeStubs::init();
    be::CodeGenOptions::readOptions();
    be::opDef::prepare();
    be::opAttrs::setCurrentModule(cls);
  }
  ModuleScope(const std::string& name, bool amd64 = true, bool jitToMem = true)
      : ModuleScope(name, amd64, jitToMem, [](ClassBuilder&) {}) {}
  ~ModuleScope() {
    be::opDef::reset();
    fe::pcO::setJitToMem(savedJitToMem_);
    fe::pcK::clearExts();
  }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

  fe::JMethod* runtimeProc(const char* name, const char* descriptor) {
    return fixture.method(kCompilerInterface, name, descriptor);
  }

  ModelFixture fixture;
  fe::JClass* cls = nullptr;

 private:
  bool savedJitToMem_ = false;
};

}  // namespace qjit::testing

namespace qjit::be {

inline fe::Name name(const char* text) {
  return fe::NameTable::makeName(text);
}

// The bytes a segment holds so far.
inline std::vector<uint8_t> bytesOf(const CodeSegmentDef* segment) {
  return std::vector<uint8_t>(segment->bytes().begin(), segment->bytes().end());
}

}  // namespace qjit::be

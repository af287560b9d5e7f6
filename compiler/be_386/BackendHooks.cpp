/*
 * Takes one class at a time through the back end: options and tables are read, a class number is
 * resolved to its class, and the installed driver compiles it and writes the object file. The
 * steps share the current module held by opAttrs; finishModule finds its class there and takes no
 * argument, so generateModule must have set it. The remaining functions answer a type's size and
 * its largest and smallest value.
 */
#include "compiler/be_386/BackendHooks.h"

#include <exception>

#include "compiler/base/CompilerError.h"
#include "compiler/base/CompilerErrors.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/TimeRec.h"
#include "compiler/be_386/CodeGenOptions.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/pcO.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/opCode";
constexpr uint8_t kPhaseWriteObject = 8;

}  // namespace

void BackendHooks::prepareModule() {
  CodeGenOptions::readOptions();
  Calc::prepare();
  opDef::prepare();
  u::Assert::check(fe::pcO::jitMode(), kModule, 389);
  if (driver_ != nullptr) driver_->setUseNewCompiler(u::CompilerEnv::option("UseNewCompiler"));
}

void BackendHooks::generateModule(int32_t classNumber, int32_t /*unused*/) {
  fe::JClass* cls = fe::pcO::classByNumber(classNumber);
  opAttrs::setCurrentProc(nullptr);
  opAttrs::setCurrentModule(cls);
  try {
    u::Assert::check(cls != nullptr && !cls->stateBits18or19(), kModule, 485);
    fe::Name only = u::CompilerEnv::equation("gen_only_class");
    // A class left out by gen_only_class returns normally, yet it is already the current module,
    // so a later finishModule still works on it.
    if (!only.isNone() && !only.equals(cls->className())) return;
    CodeGenOptions::readOptions();
    CodeGenOptions::readCpuOptions();
    u::Assert::check(driver_ != nullptr, kModule, 485);
    if (u::CompilerEnv::option("INTRINSIC")) driver_->markKnownMath(cls->firstMethod());
    ir::resetBeforeModule();
    driver_->compileModule(cls);
    driver_->clearMethodFlags(cls);
    // Errors can be counted without being thrown, so the count decides whether an object file is
    // written.
    if (driver_->errorCount() == 0) {
      u::TimeRec::Scope phase(kPhaseWriteObject);
      driver_->writeObjectFile(cls);
    }
    driver_->checkEnv();
  } catch (...) {
    // Captured before the cleanup, so that the caller gets this failure after finishModule has
    // run.
    std::exception_ptr failure = std::current_exception();
    if (driver_ != nullptr) {
      driver_->checkEnv();
      u::LastFailure::set(failure);
      // When memory has run out, neither the name nor the message is built.
      if (!u::CompilerErrors::isOutOfMemory()) {
        fe::Name name =
            cls != nullptr ? cls->moduleObject()->qualifiedName(true, false) : fe::Name();
        driver_->reportFailure(name, u::CompilerErrors::messageOf());
      }
    }
    finishModule();
    std::rethrow_exception(failure);
  }
}

void BackendHooks::finishModule() {
  fe::JClass* cls = opAttrs::currentModule();
  // The baseline step runs before opDef is reset.
  if (driver_ != nullptr && cls != nullptr) driver_->runBaselineStep(cls);
  opDef::reset();
}

int32_t BackendHooks::typeSize(const fe::IRType* type) {
  return opDef::typeSize(type, 0);
}

fe::NumValue* BackendHooks::typeValueHook(const fe::IRType* type) {
  fe::NumValue* value = fe::pcK::numberFactory()->newValue(type);
  value->setMax();
  return value;
}

fe::NumValue* BackendHooks::typeValueHook2(const fe::IRType* type) {
  fe::NumValue* value = fe::pcK::numberFactory()->newValue(type);
  value->setMin();
  return value;
}

}  // namespace qjit::be

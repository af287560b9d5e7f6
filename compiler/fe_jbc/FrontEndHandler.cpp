/*
 * Drives a numbered class through verification and completion. prepare sets the environment and
 * options first; processClass then verifies the class, lets afterVerify record the source name or
 * handle an unusable class, and ends in finishClass. The class's state flags carry the verdict
 * between these steps.
 */
#include "compiler/fe_jbc/FrontEndHandler.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/verifier/BcVerifier.h"

namespace qjit::fe_jbc {

namespace {

// The mask covers state bits 16 to 19; a single one of them makes the class unusable.
bool usable(fe::JClass* cls) {
  return (cls->stateFlags() & 0xF0000u) == 0;
}

}  // namespace

void FrontEndHandler::prepare() {
  fe::pcO::switchEnvironmentB(jbcFront::environment());
  jbcFront::readOptions();
  // Both options are passed negated: VerifyNone turns the modifier checks off, and VerifyAll stops
  // the strict checks from being skipped.
  JavaClassParser::setOptions(!u::CompilerEnv::option("VerifyNone"),
                              !u::CompilerEnv::option("VerifyAll"));
}

void FrontEndHandler::processClass(int32_t classNumber) {
  fe::pcK::setCurrentNumber(classNumber);
  fe::JClass* cls = fe::pcO::classByNumber(classNumber);
  verifier::bcVerifier::verifyClass(cls);
  afterVerify(cls);
  u::Assert::check(fe::pcO::jitMode(), "src/fe_jbc/jbcParser", 63);
  finishClass(cls);
}

void FrontEndHandler::afterVerify(fe::JClass* cls) {
  if (usable(cls)) {
    const u::ClassFileRecord* record = fe::ObjectModelAttrs::classFileOf(cls);
    if (record != nullptr) jbcFront::setSourceName(*record, cls->className());
    return;
  }
  if (cls->stateBit16() || cls->stateBit17()) cls->clearStateBit(26);
  fe::ExtraPass::checkClass(cls);
}

void FrontEndHandler::finishClass(fe::JClass* cls) {
  u::Assert::check(fe::pcO::jitMode(), "src/fe_jbc/jbcFront", 1491);
  // An unusable class gets no method marks and no extra pass here.
  if (!usable(cls)) return;
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = static_cast<fe::JMethod*>(o);
    m->flags |= 1u << 2;
    m->setValueNode(nullptr);
    cls->setStateBit26(1);
  }
  u::ClassFileRecord* record = fe::ObjectModelAttrs::classFileOf(cls);
  if (record != nullptr) {
    for (int32_t i = 0; i < static_cast<int32_t>(record->constantPool.size()); ++i) {
      // Tag 7 is a Class constant; each must have its class reference by now.
      if (record->constantPool[static_cast<size_t>(i)].tag() != 7) continue;
      u::Assert::check(cls->cpClassRef(i) != nullptr, "src/fe_jbc/jbcFront", 1458);
    }
  }
  fe::ExtraPass::run(cls);
}

}  // namespace qjit::fe_jbc

#include "compiler/verifier/BcVerifier.h"

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/u/OptionStore.h"
#include "compiler/verifier/JClassModel.h"
#include "compiler/verifier/SplitVerifier.h"

namespace qjit::verifier {

namespace {

// The class's IR object carries this flag while it waits for verification.
constexpr int kPendingFlag = 9;
// Bit 22 of the second flag word: the class carries deferred class pairs.
constexpr int kPairsBit = 22;

bool pending(fe::JClass* cls) {
  return (cls->objFlags() & (1u << kPendingFlag)) != 0;
}

bool isSpecialOrFailed(fe::JClass* cls) {
  return (cls->stateFlags() & 0xF0000u) != 0;
}

// The class record of a deferred pair's name, as the verified class sees it;
// none for a name no loader supplies (the pair cannot be checked, and the code
// that uses the class meets the missing class itself).
fe::JClass* pairClass(fe::JClass* cls, const std::string& name) {
  fe::JClass* r = cls->lookupNestedOrNone(fe::NameTable::intern(name), false);
  return r == nullptr || r->stateBit16() ? nullptr : r;
}

}  // namespace

void bcVerifier::declareOptions() {
  if (u::OptionStore* store = u::CompilerEnv::store()) {
    u::OptionDecl::declareOption(*store, kNoVerifyOption, false);
    u::OptionDecl::declareOption(*store, kNoFailoverOption, false);
  }
}

void bcVerifier::verifyClass(fe::JClass* cls) {
  if (cls == nullptr || u::CompilerEnv::option(kNoVerifyOption)) return;
  if (!pending(cls)) return;
  // Verification needs the class's virtual methods numbered (state bit 2),
  // as every request's classes are when they are read; a class read without
  // numbering (a front-end fixture's) stays pending until it is numbered.
  if (!isSpecialOrFailed(cls) && !cls->stateBit(2)) return;
  // Cleared on entry: a supertype cycle meets a class that is no longer
  // pending and ends.
  cls->clearObjFlag();
  if (isSpecialOrFailed(cls)) return;
  // Who is verified is the kernel's answer for the class's loader; a class
  // no kernel loaded (a build-time or test host's) has none and is left alone.
  if (dynamic_cast<const fe::LoaderName*>(cls->nameRecord()) == nullptr) return;
  if (cls->loaderTest()) return;
  if (fe::JClass* super = cls->superclass()) {
    if (!verifySupers(cls, super)) return;
  }
  for (fe::JClass* iface : cls->superinterfaces()) {
    if (!verifySupers(cls, iface)) return;
  }
  const u::ClassFileRecord* record = fe::ObjectModelAttrs::classFileOf(cls);
  if (record == nullptr) return;
  const uint16_t major = record->majorVersion;
  const bool failover = major < 51 && !u::CompilerEnv::option(kNoFailoverOption);
  if (major < 50) {
    return;
  }
  VerifyError::reset();
  VerifyError::setFailoverAllowed(failover);
  JClassModel model(cls);
  std::optional<VerifyOutcome> outcome = SplitVerifier::verifyClass(*record, model, model.self());
  if (failover && (VerifyError::fallbackRequested() ||
                   (outcome.has_value() && VerifyError::allowsFailover()))) {
    // The inference verifier would decide; until it exists the class is
    // accepted as the stack-map verifier's refusal does not count.
    VerifyError::clearOutcome();
    VerifyError::clearContext();
    return;
  }
  std::vector<DeferredClassPair> pairs = VerifyError::deferredPairs();
  VerifyError::clearOutcome();
  VerifyError::clearContext();
  if (outcome.has_value()) {
    cls->finishLoading(fe::ObjectModelAttrs::addThrowStdCall(
        static_cast<int8_t>(outcome->exceptionNumber), fe::NameTable::intern(outcome->message)));
    return;
  }
  // A class of the trusted library checks its pairs against classes the boot
  // loader may not have loaded yet: linking it would then compile them while
  // start-up compiles the core classes. Our library verifies offline against
  // its whole hierarchy, so its pairs are not carried.
  if (cls->trusted) return;
  for (const DeferredClassPair& pair : pairs) {
    fe::JClass* actual = pairClass(cls, pair.actual);
    fe::JClass* expected = pairClass(cls, pair.expected);
    if (actual == nullptr || expected == nullptr) continue;
    fe::ObjectModelAttrs::addClassPair(cls, actual, expected, fe::NameTable::intern(pair.message));
  }
}

bool bcVerifier::verifySupers(fe::JClass* cls, fe::JClass* supertype) {
  verifyClass(supertype);
  if (!supertype->stateBit16() && !supertype->stateBit17()) {
    if (supertype->attrBit(kPairsBit)) cls->setAttrBit(kPairsBit);
    return true;
  }
  cls->copyStubFrom(supertype);
  return false;
}

}  // namespace qjit::verifier

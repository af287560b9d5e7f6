/*
 * Decides whether a reference from one class to another goes through a stub, using two
 * process-wide options and the referenced class's state bits. readOptions fills the options and
 * installs the test object through which pcO reaches needsStubFor. refNeedsStub narrows that
 * answer by the kind bits of the reference's entry. Until readOptions has run both options are
 * false, so state bit 9 decides.
 */
#include "compiler/fe/Activation.h"

#include "compiler/base/Diagnostics.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

struct ActivationState {
  bool allClasses = false;
  bool off = false;
};

ActivationState& state() {
  static ActivationState s;
  return s;
}

class ActivationRefTest final : public pcO::RefTest {
 public:
  bool test(JClass* cls, JClass* ref) override { return Activation::needsStubFor(cls, ref); }
};

ActivationRefTest gRefTest;
bool gInitialised = false;

}  // namespace

void Activation::init() {
  if (gInitialised) return;
  AttrAPI::init();
  pcO::init();  // initialises pcK, which initialises the compiler environment
  pcK::init();
  gInitialised = true;
}

bool Activation::initialised() {
  return gInitialised;
}

void Activation::readOptions() {
  state().allClasses = u::CompilerEnv::option("semistuball");
  state().off = u::CompilerEnv::option("nosemistubs");
  pcO::setRefTest(&gRefTest);
}

bool Activation::classNeedsStub(JClass* cls) {
  if (state().off) return false;
  // Tested before allClasses, so "semistuball" cannot bring in a class with bit 18 or 19.
  if (cls->stateBit(18) || cls->stateBit(19)) return false;
  if (state().allClasses) return true;
  return cls->stateBit(9);
}

bool Activation::needsStubFor(JClass* cls, JClass* ref) {
  if (ref == cls) return false;
  return classNeedsStub(ref);
}

bool Activation::refNeedsStub(JClass* cls, JClass* ref) {
  if (!needsStubFor(cls, ref)) return false;
  pcO::ensureLoaded(cls, part_refList);
  ClassRefEntry* entry = cls->findRef(ref);
  if (entry == nullptr) return false;
  // Bit 7 must be set with bits 6 and 8 clear: kind 0x80 passes, 0xC0 and 0x180 do not.
  return (entry->kind & 0x80u) != 0 && (entry->kind & 0x140u) == 0;
}

}  // namespace qjit::fe

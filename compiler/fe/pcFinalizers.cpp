/*
 * Finds the finalizer that applies to a class by locating the finalize method in its root class
 * and searching for the override seen from the class itself.
 */
#include "compiler/fe/pcFinalizers.h"

#include "compiler/base/CompilerError.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {
constexpr const char* kModule = "src/fe/pcFinalizers";
bool gInitialised = false;
}  // namespace

void pcFinalizers::init() {
  if (gInitialised) return;
  pcO::init();
  pcK::init();
  gInitialised = true;
}

bool pcFinalizers::initialised() {
  return gInitialised;
}

JMethod* pcFinalizers::finalizerOf(JClass* cls) {
  OverrideResult r;
  u::Assert::check(!cls->isInterface(), kModule, 13);
  JClass* root = cls;
  int32_t depth = cls->indexM();
  for (JClass* s = cls->superclass(); s != nullptr; s = s->superclass()) {
    // Depth must fall by exactly one per step: a class at depth 2 has superclasses at 1 and 0.
    u::Assert::check(s->indexM() == depth - 1, kModule, 19);
    depth = s->indexM();
    root = s;
  }
  u::Assert::check(root->indexM() == 0, kModule, 23);
  IRObject* o = root->firstMethod();
  while (o != nullptr && !pcK::isFinalizeMethod(o)) o = o->next;
  if (o == nullptr) u::Assert::failAt(kModule, 35);
  auto* finalize = dynamic_cast<JVirtualMethod*>(o);
  u::Assert::check(finalize != nullptr && finalize->hasSlot(), kModule, 29);
  pcO::findOverriding(finalize, cls, r);
  u::Assert::check(r.method != nullptr, kModule, 42);
  // Any result kind other than 0 gives null, which hasEmptyFinalizer answers with false.
  return r.kind == 0 ? r.method : nullptr;
}

bool pcFinalizers::hasEmptyFinalizer(JClass* cls) {
  if (!cls->isOrdinary()) return true;
  JMethod* f = finalizerOf(cls);
  if (f == nullptr) return false;
  // The bit is read from the class owning the finalizer found, which may be a superclass of cls.
  return f->ownerClass()->attrBit(19);
}

}  // namespace qjit::fe

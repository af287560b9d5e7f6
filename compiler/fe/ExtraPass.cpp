#include <vector>

#include "compiler/fe/NameTable.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/CompilerError.h"

namespace qjit::fe {

namespace {

// Members of one list that share a name string get bit 5 (their link names
// then carry the descriptor).
void markSharedNames(IRObject* first) {
  std::vector<IRObject*> members;
  for (IRObject* o = first; o != nullptr; o = o->next) members.push_back(o);
  for (size_t i = 0; i < members.size(); ++i) {
    if ((members[i]->bits() & (1u << 5)) != 0) continue;
    Name name = members[i]->nameString();
    for (size_t j = i + 1; j < members.size(); ++j) {
      Name other = members[j]->nameString();
      if (other.hashCode() == name.hashCode() && other.equals(name)) {
        members[i]->setBit(5);
        members[j]->setBit(5);
      }
    }
  }
}

}  // namespace

bool ExtraPass::propagateStubs(JClass* cls) {
  u::Assert::check(!cls->isSpecialOrClassStub(), "src/fe/ExtraPass", 300);
  std::vector<JClass*> supers;
  if (JClass* s = cls->superclass()) supers.push_back(s);
  for (JClass* i : cls->superinterfaces()) supers.push_back(i);
  for (JClass* s : supers) {
    bool changed = !s->isSpecialOrClassStub() && propagateStubs(s);
    if (!s->isSpecialOrClassStub() && !changed) continue;
    if (s->stateBit(18) || s->stateBit(19)) {
      cls->makeSpecial(s);
    } else {
      cls->copyStubFrom(s);
    }
    return true;
  }
  return false;
}

void ExtraPass::checkClass(JClass* cls) {
  IRObject* module = cls->moduleObject();
  if ((module->flags() & (1u << 11)) == 0) return;
  if ((module->flags() & 1u) != 0) {
    cls->ensureParts(1u << part_methods);
    u::Assert::check((module->flags() & ((1u << 11) | 1u)) == 0, "src/fe/ExtraPass", 120);
    return;
  }
  module->clearFlag(11);
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(cls->number);
  markSharedNames(cls->firstMethod());
  markSharedNames(cls->firstField());
  const WellKnownNames& w = NameTable::wellKnown();
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = dynamic_cast<JMethod*>(o);
    if (m != nullptr && m->mode == ob_proc && m->nameString().equals(w.main) &&
        m->descriptorEquals(w.mainDescriptor) && m->isPublic()) {
      cls->setStateBit(20);
    }
  }
  if (cls->stateBit(19)) {
    checkClass(cls->specialTarget());
  } else if (!cls->isSpecialOrStub()) {
    if (JClass* s = cls->superclass()) checkClass(s);
    for (JClass* i : cls->superinterfaces()) checkClass(i);
  }
  pcK::setCurrentNumber(saved);
}

}  // namespace qjit::fe

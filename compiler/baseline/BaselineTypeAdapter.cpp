/*
 * Wraps a kind and a reference into a request-arena value and sorts items into such values,
 * special-class items and plain ones; the two as-casts hand back a typed pointer or trap.
 */
#include "compiler/baseline/BaselineTypeAdapter.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/pcO.h"

namespace qjit::u {

BaselineTypeValue* BaselineTypeAdapter::makeTypeValue(int8_t kind, const void* reference) {
  return fe::RequestArena::current().make<BaselineTypeValue>(kind, reference);
}

fe::IRItem* BaselineTypeAdapter::secondOf(fe::IRItem*, fe::IRItem* second) {
  return second;
}

fe::IRItem* BaselineTypeAdapter::secondOfB(fe::IRItem*, fe::IRItem* second) {
  return second;
}

fe::IRItem* BaselineTypeAdapter::firstOf(fe::IRItem* first, fe::IRItem*) {
  return first;
}

// An array type is judged by its element class and a member by the class that owns it. Anything
// else traps, null included, since dynamic_cast of null matches no branch.
int32_t BaselineTypeAdapter::classify(fe::IRItem* object) {
  if (dynamic_cast<BaselineTypeValue*>(object) != nullptr) return kTypeValue;
  fe::JClass* cls = nullptr;
  if (auto* type = dynamic_cast<fe::IRType*>(object)) {
    cls = fe::pcO::arrayElementClass(type);
  } else if (auto* member = dynamic_cast<fe::JMember*>(object)) {
    cls = fe::pcO::classByNumber(member->ownerNumber);
  } else {
    Traps::guardTrap();
  }
  return cls != nullptr && fe::JUtil::arrayOfSpecialClass(cls) ? kSpecialClass : kPlain;
}

fe::IRType* BaselineTypeAdapter::asTypeRef(fe::IRItem* object) {
  // Null passes through here and in asMember; only a non-null item of the wrong class traps.
  if (object == nullptr) return nullptr;
  auto* type = dynamic_cast<fe::IRType*>(object);
  if (type == nullptr) Traps::guardTrap();
  return type;
}

fe::JMember* BaselineTypeAdapter::asMember(fe::IRItem* object) {
  if (object == nullptr) return nullptr;
  auto* member = dynamic_cast<fe::JMember*>(object);
  if (member == nullptr) Traps::guardTrap();
  return member;
}

}  // namespace qjit::u

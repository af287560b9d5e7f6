/*
 * Offers lookup-or-create helpers over the class model, descriptor texts and tests along
 * superclass chains. The create helpers for members run with the target class as pcK's current
 * class and put the caller's back afterwards. Field and method resolution first binds the class to
 * its host, then searches, and adds a member only when none is found. Descriptor texts are kept in
 * one process-wide cache whose table belongs to the current request's arena. The init procedure
 * has to run first, as it sets up the modules used here.
 */
#include "compiler/fe/JUtil.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/Hashtable.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"

namespace qjit::fe {

namespace {

struct Cache {
  u::HashtableData<Name, Name>* table = nullptr;
  uint32_t generation = 0;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

Name JUtil::descriptorOf(const Name& className) {
  // The first character is read: an empty name has none.
  u::Assert::check(!className.isEmpty(), "src/fe/JUtil", 60);
  if (className.at(0) == '[') return className;
  Cache& c = cache();
  RequestArena& arena = RequestArena::current();
  // The table lives in the request arena, so one from another generation must not be touched; it
  // is replaced before the first lookup.
  if (c.table == nullptr || c.generation != arena.generation()) {
    c.table = arena.make<u::HashtableData<Name, Name>>();
    c.generation = arena.generation();
  }
  Name cached = c.table->get(className);
  if (!cached.isNone()) return cached;
  // Two characters are added for the L and the semicolon, with 56 as the least size:
  // java/lang/Object has 16, needs 18 and gets 56, while a name of 60 gets 62.
  TextBuffer buffer(className.length() + 2 < 56 ? 56 : className.length() + 2);
  buffer.appendChar('L');
  buffer.append(className);
  buffer.appendChar(';');
  Name descriptor = buffer.toInternedName();
  c.table->put(className, descriptor);
  return descriptor;
}

bool JUtil::isArrayDescriptor(const Name& text) {
  return !text.isEmpty() && text.at(0) == '[';
}
bool JUtil::isClassDescriptor(const Name& text) {
  return !text.isEmpty() && text.at(0) == 'L';
}

void JUtil::resetCache() {
  cache().table = nullptr;
}

void JUtil::init() {
  static bool done = false;
  if (done) return;
  // The modules it builds on, in their order (the well-known names are the
  // stub's, which pcO installs).
  u::Hashtable::init();
  u::FormatIds::init();
  pcNames::init();
  NameTable::init();
  pcO::init();
  pcK::init();
  resetCache();
  done = true;
}

namespace {

constexpr const char* kModule = "src/fe/JUtil";

// Runs body with the class as pcK's current class, restoring the caller's.
template <class Body>
auto withCurrent(JClass* cls, Body body) {
  // The destructor restores the number after the body's result is formed, and also when the body
  // leaves by an exception.
  struct Restore {
    int32_t saved;
    ~Restore() { pcK::setCurrentNumber(saved); }
  } restore{pcK::currentNumber()};
  pcK::setCurrentNumber(cls->number);
  return body();
}

}  // namespace

JClass* JUtil::markClassByName(const Name& className) {
  // A class that already exists is returned as it is; object bit 6 goes only on a record made
  // here.
  if (JClass* found = pcO::classByName(className)) return found;
  JClass* cls =
      pcO::makeBareClassRecord(pcNames::newPlainClassName(NameTable::internName(className)));
  cls->setObjBit(6);
  return cls;
}

JStaticField* JUtil::findFieldIn(JClass* cls, const Name& name) {
  return withCurrent(cls, [&]() -> JStaticField* {
    JVarMember* f = cls->findField(name, Name());
    if (f == nullptr) {
      f = cls->addStaticField(name, NameTable::wellKnown().objectDescriptor, acc_static);
    }
    // The search can also find an instance field, which traps instead of being returned.
    auto* s = dynamic_cast<JStaticField*>(f);
    if (s == nullptr) u::Traps::guardTrap();
    return s;
  });
}

JVarMember* JUtil::resolveField(JClass* host, JClass* cls, const Name& name, const Name& descriptor,
                                bool isStatic) {
  return withCurrent(cls, [&]() -> JVarMember* {
    // The host is bound before the search because binding may drop the class's parts, and with
    // them what a search would have found.
    setHostClass(cls, host);
    JVarMember* f = cls->findField(name, descriptor);
    if (f == nullptr) {
      // The static choice matters only for a new field; an existing one is returned whatever its
      // kind.
      f = cls->addField(name, descriptor, isStatic ? 0x8u : 0u);
    } else if (f->isClassRefForm()) {
      u::Assert::check(cls->stateBit(24), kModule, 291);
    }
    return f;
  });
}

JMethod* JUtil::resolveMethod(JClass* host, JClass* cls, const Name& name, const Name& descriptor,
                              bool isStatic) {
  return withCurrent(cls, [&]() -> JMethod* {
    setHostClass(cls, host);
    JMethod* m = cls->findMethod(name, descriptor);
    if (m == nullptr) {
      m = cls->addMethod(name, descriptor, isStatic ? 0x8u : 0u);
    } else if (m->sigFormIs1()) {
      // A method already in signature form 1 is accepted only from a class with state bit 24, as
      // for a field in class-number form.
      u::Assert::check(cls->stateBit(24), kModule, 316);
    }
    return m;
  });
}

void JUtil::setHostClass(JClass* cls, JClass* host) {
  if (!cls->stateBit(18)) return;
  // A host of the same loader changes nothing, and the first host stays linked.
  if (cls->hostLink != nullptr && cls->hostLink->classLoaderId() == host->classLoaderId()) return;
  u::Assert::check(cls->stateBit(18), "src/fe/pcO", 2267);
  if (cls->hostLink != nullptr) {
    u::Assert::check(cls->stateBit(18), "src/fe/pcO", 2257);
    // Parts loaded for the old host go before the link changes, so they are not kept under the new
    // one.
    cls->dropParts();
  }
  cls->hostLink = host;
}

bool JUtil::arrayOfSpecialClass(IRType* type) {
  for (JClass* c = pcO::arrayElementClass(type); c != nullptr;) {
    // The special bits are tested before the ordinary test, so a special class that is not
    // ordinary still counts.
    if (c->stateBits18or19()) return true;
    if (!c->isOrdinary()) return false;
    c = c->superclass();
  }
  return false;
}

IRAttr* JUtil::specialClassAttr(JClass* cls) {
  if (arrayOfSpecialClass(cls)) return nullptr;
  for (JClass* c = cls; c != nullptr; c = c->superclass()) {
    if (!c->isOrdinary()) return ObjectModelAttrs::classAttr(c, 4);
    // Each ordinary class passed on the way up must not be special; running out of superclasses
    // gives null.
    u::Assert::check(!c->stateBits18or19(), kModule, 365);
  }
  return nullptr;
}

bool JUtil::isKnownClass3Pointer(IRType* type) {
  if (type == nullptr || type->form != ty_pointer) return false;
  IRType* base = type->baseRef;
  if (base == nullptr || base->form != ty_record) return false;
  auto* cls = dynamic_cast<JClass*>(base);
  if (cls == nullptr) u::Traps::guardTrap();
  return known::KnownNames::isKnownClass(cls, 3);
}

}  // namespace qjit::fe

// Method signatures of the object model: parameter and result types from a
// descriptor, copies between methods through a type view, re-typing from a
// code text, parameter objects, the static counterpart of a method, and the
// small predicates and list operations on a class's methods.
#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/fe/DescriptorSignatures.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Null passes through, so a missing type stays missing. A type that is not a JType traps.
JType* asJType(IRType* type) {
  if (type == nullptr) return nullptr;
  auto* t = dynamic_cast<JType*>(type);
  if (t == nullptr) u::Traps::guardTrap();
  return t;
}

// A member type as seen in mode `v`; the type itself, already a JType, when
// the view leaves it unchanged (no type test then).
JType* viewOf(JType* type, int32_t v) {
  IRType* seen = pcO::typeView(type, v);
  return seen == type ? type : asJType(seen);
}

}  // namespace

void pcO::setMethodParamType(JMethod* m, int32_t i, JType* type) {
  m->setDeclaredParamType(i, type);
}

// The owner number must be set beforehand, since the descriptor is resolved in the context of the
// owner class.
void pcO::setMethodSignature(JMethod* m, const Name& name, const Name& d, int32_t) {
  JClass* c = classByNumber(m->ownerNumber);
  DescriptorSignature& signature = DescriptorSignatures::of(c, d);
  const auto count = static_cast<int32_t>(signature.params.size());
  if (count > 2) {
    // Two types fit in paramTypes and the rest go to this vector, so five parameters need three
    // slots. It is made at full size before the loop stores into it by index.
    m->moreParamTypes =
        RequestArena::current().make<std::vector<JType*>>(static_cast<size_t>(count - 2), nullptr);
  }
  for (int32_t i = 0; i < count; ++i) {
    m->setDeclaredParamType(i, signature.params[static_cast<size_t>(i)]);
  }
  // A constructor's result is a pointer to its owner class; the result in the descriptor is not
  // consulted.
  if (name.equals(NameTable::wellKnown().init)) {
    m->resultType = c->pointerTypeRef;
  } else {
    m->resultType = DescriptorSignatures::resultOf(c, signature, d);
  }
  if (!jitMode()) makeParamObjects(m);
}

// Both methods must be distinct: the target's slots are cleared before the source's types are
// read, so copying a method onto itself would lose them. copySignatureAs handles that case.
void pcO::copySignature(JMethod* target, JMethod* source) {
  int32_t n = source->declaredParamCount();
  if (n > 2) {
    target->moreParamTypes =
        RequestArena::current().make<std::vector<JType*>>(static_cast<size_t>(n - 2), nullptr);
  } else {
    target->moreParamTypes = nullptr;
  }
  // Both slots are cleared because a source with fewer than two parameters would otherwise leave
  // old types behind.
  target->paramTypes[0] = target->paramTypes[1] = nullptr;
  for (int32_t i = 0; i < n; ++i) target->setDeclaredParamType(i, source->declaredParamType(i));
  target->resultType = source->resultType;
  if (!jitMode()) makeParamObjects(target);
}

// Copies parameter and result types through typeView; source and target may be the same method.
// Indexes shift by the leading parameters: with one leading and four in all, paramType(1) goes to
// declared slot 0 and three types are copied.
void pcO::copySignatureAs(JMethod* s, JMethod* t, int32_t v) {
  int32_t a = s->leadingParams();
  check(a == t->leadingParams(), 4943);
  int32_t n = s->paramCount();
  // When a method is re-typed in place its storage is kept, because the loop below still reads the
  // old types from it.
  if (s != t) {
    int32_t declared = n - a;
    t->paramTypes[0] = t->paramTypes[1] = nullptr;
    t->moreParamTypes = declared > 2 ? RequestArena::current().make<std::vector<JType*>>(
                                           static_cast<size_t>(declared - 2), nullptr)
                                     : nullptr;
  }
  for (int32_t i = a; i < n; ++i) {
    t->setDeclaredParamType(i - a, viewOf(s->paramType(i), v));
  }
  t->resultType = viewOf(s->resultType, v);
  setParamObjectTypes(t);
}

// Takes one code letter for each parameter and one for the result, in the shape of a descriptor.
// With two parameters "(*I)W" has length 5: the first becomes the void pointer, the second keeps
// its type since codeType does not know 'I', and the result becomes card64. Only static methods
// without leading parameters qualify.
void pcO::retypeFromCodes(JMethod* m, const Name& c) {
  check(dynamic_cast<JStaticMethod*>(m) != nullptr, 5006);
  check(m->leadingParams() == 0, 5007);
  int32_t n = m->paramCount();
  check(c.length() == n + 3, 5011);
  check(c.at(0) == '(', 5012);
  check(c.at(n + 1) == ')', 5013);
  for (int32_t i = 0; i < n; ++i) {
    m->setDeclaredParamType(i, asJType(codeType(m->declaredParamType(i), c.at(i + 1))));
  }
  m->resultType = asJType(codeType(m->resultType, c.at(n + 2)));
  setParamObjectTypes(m);
}

// Builds the linked list of parameter objects in parameter order. The list must still be empty, so
// this runs at most once per method unless paramsRef is cleared; later type changes go through
// setParamObjectTypes.
void pcO::makeParamObjects(JMethod* m) {
  u::Assert::checkCode(m->paramsRef == nullptr, 10624, kModule, 5693);
  IRObject* last = nullptr;
  auto append = [&](IRObject* o) {
    if (last == nullptr) {
      m->paramsRef = o;
    } else {
      last->next = o;
    }
    last = o;
  };
  int32_t lead = m->leadingParams();
  // The receiver comes first and is typed as a pointer to the owner class. setParamObjectTypes
  // counts on this place when it skips the head.
  if (lead == 1) {
    auto* self = RequestArena::current().make<JPlainObject>();
    initNewObject(*self, ob_localvar, m->ownerNumber);
    self->setBit(9);
    self->pos = m->pos;
    self->makeName(NameTable::wellKnown().thisName, Name());
    self->type = pointerTypeOf(m->ownerNumber);
    append(self);
  }
  // The number in the name is the index with leading parameters counted. An int array after a
  // receiver is named "p1_arr_int", while a plain int first in a static method is "p0_int".
  for (int32_t i = lead; i < m->paramCount(); ++i) {
    auto* p = RequestArena::current().make<JPlainObject>();
    initNewObject(*p, ob_localvar, m->ownerNumber);
    append(p);
    IRType* type = m->paramType(i);
    p->type = type;
    TextBuffer text;
    text.appendChar('p');
    text.appendFormatted(i);
    text.append(std::string_view(arrayDims(type) > 0 ? "_arr_" : "_"));
    IRType* element = arrayElementOf(type);
    // A class is named through its typeObject; other elements use their obj when they have one,
    // such as the names given by nameStdType. Without either, the name ends after the underscore.
    if (element != nullptr && typeid(*element) == typeid(JClass)) {
      text.append(static_cast<JClass*>(element)->typeObject()->nameString());
    } else if (element != nullptr && element->obj != nullptr) {
      text.append(element->obj->nameString());
    }
    p->makeName(text.toInternedName(), Name());
  }
}

void pcO::setParamObjectTypes(JMethod* m) {
  IRObject* o = m->paramsRef;
  // No list means there is nothing to update, which is the case for methods whose signature was
  // set in JIT mode.
  if (o == nullptr) return;
  // The first object is passed over for these methods, so that the loop pairs the next one with
  // the first declared parameter.
  if (isExactly<JSyntheticMethod>(m) || m->accessBit14() || !m->isStatic()) o = o->next;
  for (int32_t i = m->leadingParams(); o != nullptr; ++i, o = o->next) {
    o->type = m->paramType(i);
    check(o->type != nullptr, 4912);
  }
}

// The signature forms of a method (JMethod's, made here with the forms).
void JMethod::setSignatureForm(int8_t form, JMethod* templateMethod, TypeVisitor* visitor) {
  sigForm = form;
  normalizeSignature(templateMethod, visitor);
}

// A template's types are taken over unchanged, and the form then plays no part. Without one the
// method is re-typed in place: form 1 gives interface types their class-reference form, and other
// forms turn class references into pointers. The visitor runs last so that it sees the final
// types.
void JMethod::normalizeSignature(JMethod* templateMethod, TypeVisitor* visitor) {
  if (templateMethod != nullptr) {
    pcO::copySignatureAs(templateMethod, this, 0);
  } else if (sigForm == 1) {
    pcO::copySignatureAs(this, this, 1);
  } else {
    pcO::copySignatureAs(this, this, 2);
  }
  if (visitor != nullptr) pcO::visitMethodTypes(this, *visitor);
}

void pcO::visitMethodTypes(JMethod* m, JMethod::TypeVisitor& visitor) {
  JClass* owner = m->ownerClass();
  for (JType* t : m->paramTypes) {
    // The two slots fill from the front, so the first null ends them. The result type is visited
    // even when there are no parameters.
    if (t == nullptr) break;
    visitor.visit(owner, t);
  }
  if (m->moreParamTypes != nullptr) {
    for (JType* t : *m->moreParamTypes) visitor.visit(owner, t);
  }
  visitor.visit(owner, m->resultType);
}

int32_t pcO::touchParamTypes(JMethod* m) {
  for (int32_t i = m->leadingParams(); i < m->paramCount(); ++i) (void)m->paramType(i);
  return 0;
}

// Makes a static method with the name, descriptor and position of m, under a hidden member name,
// and puts it at the head of the owner's method list. The owner must be the class currently being
// worked on, as the check on the current number requires.
JSyntheticMethod* pcO::makeStaticCounterpart(JMethod* m) {
  JClass* c = m->ownerClass();
  Name name = m->nameString();
  Name d = m->descriptor();
  // The methods part is asked for before the new method is linked in, so that the list head it is
  // put in front of is there.
  c->ensureParts(1u << part_methods);
  c->clearStateBit(4);
  auto* s = RequestArena::current().make<JSyntheticMethod>();
  initNewObject(*s, ob_eproc, c->number);
  s->initFlags();
  s->slotValue = JVirtualMethod::kUnnumbered;
  s->setNameRecord(pcNames::newHiddenMemberName(name, d));
  s->setBit(4);
  s->next = c->methodList;
  c->methodList = s;
  check(s->ownerNumber == pcK::currentNumber(), 1727);
  s->makeProcType();
  s->callConv = cc_C;
  setMethodSignature(s, name, d, 0);
  s->setBit(0);
  s->pos = m->pos;
  s->access = m->access | acc_static;
  return s;
}

// Answers true only for a void method with a known body whose block has no first statement or
// begins with a return. A method without a body is not called empty.
bool pcO::isEmptyMethod(JMethod* m) {
  if (m->flagBit(4) || m->flagBit(21) || m->hasLinkName()) return false;
  if (m->resultType != pcK::voidType()) return false;
  IRNode* body = m->valueNode();
  if (body == nullptr || body->r == nullptr || body->r->mode != nd_block) return false;
  IRNode* first = body->r->l;
  return first == nullptr || first->mode == nd_return;
}

// Virtual methods count as declared. Static ones do unless flag bit 3 is set or they are
// synthetic, and a method of another kind fails.
int32_t pcO::isDeclaredMethod(JMethod* m) {
  if (isExactly<JVirtualMethod>(m)) return 1;
  if (dynamic_cast<JStaticMethod*>(m) != nullptr) {
    return m->flagBit3() || isExactly<JSyntheticMethod>(m) ? 0 : 1;
  }
  u::Assert::failAt(kModule, 4530);
}

// Unlinks the first method with flag bit 3 and returns it, or null when none is left, so repeated
// calls drain them in list order. The returned method keeps its own next pointer.
JMethod* pcO::takeFirstFlaggedMethod(JClass* cls) {
  IRObject* previous = nullptr;
  for (IRObject* o = cls->firstMethod(); o != nullptr; previous = o, o = o->next) {
    auto* m = static_cast<JMethod*>(o);
    if (!m->flagBit3()) continue;
    if (previous == nullptr) {
      // With no predecessor the match is the list head, so the class's own pointer has to move.
      cls->methodList = o->next;
    } else {
      previous->next = o->next;
    }
    return m;
  }
  return nullptr;
}

void pcO::markAllMethodsReplaceable(JClass* cls) {
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    static_cast<JMethod*>(o)->flags |= 1u << 11;
  }
}

// Puts the suffix before the signature part of a mangled name. "f__I" becomes "f_1gc_1aware__I",
// where "_1" is the escape for an underscore. Without a "__" the plain suffix is added: "f" gives
// "f_gc_aware".
Name pcO::gcAwareName(const Name& t) {
  int32_t n = t.length();
  int32_t q = n - 2;
  while (q >= 0 && !(t.at(q) == '_' && t.at(q + 1) == '_')) --q;
  TextBuffer out(n + 16);
  if (q < 0) {
    out.append(t);
    out.append(std::string_view("_gc_aware"));
    return out.toInternedName();
  }
  check(q != 0, 13488);
  // The backward search finds the last pair, and in "f___3I" that pair includes the underscore of
  // the array escape "_3". Stepping back one puts the cut after "f" and gives "f_1gc_1aware___3I",
  // with the escape whole.
  int32_t s = (q + 2 < n && t.at(q + 2) == '3') ? q - 1 : q;
  out.appendBytes(t.text(), s);
  out.append(std::string_view("_1gc_1aware__"));
  out.appendBytes(Text{t.data() + s + 2, n - s - 2}, -1);
  return out.toInternedName();
}

}  // namespace qjit::fe

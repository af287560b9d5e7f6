/*
 * Settles the signatures, shared names, native counterparts and slot numbers of a class and of the
 * classes it reaches through supers, references and thrown lists. run starts from one class;
 * checkClass does the work for each class and calls itself for the supers. Bit 11 of a class's
 * module object marks the work as pending and is cleared early, which ends the recursion. One
 * static pass state supplies the position of new nodes, the native-body switch and the signature
 * visitor.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

// Members that share a name string get bit 5 (their link names then carry
// the descriptor). A member already marked marks nothing itself: members
// not yet marked come first.
void markSharedNames(const std::vector<IRObject*>& objects) {
  struct Member {
    IRObject* object;
    Name name;
    int32_t hash;
  };
  std::vector<Member> members;
  members.reserve(objects.size());
  for (IRObject* o : objects) {
    Name name = o->nameString();
    members.push_back({o, name, name.hashCode()});
  }
  // Members in list order grouped by hash: only members of one group can
  // share a name, so the pairs below are those of the quadratic scan over
  // the whole list, in the same order.
  std::vector<size_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort keeps list order inside a group, which decides who marks whom: hashes 7, 3, 7
  // give the order 1, 0, 2 and the groups {1} and {0, 2}.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return members[a].hash < members[b].hash; });
  for (size_t start = 0; start < order.size();) {
    size_t end = start + 1;
    while (end < order.size() && members[order[end]].hash == members[order[start]].hash) ++end;
    for (size_t i = start; i + 1 < end; ++i) {
      Member& mi = members[order[i]];
      // A member already marked (before or by an earlier equal one) marks
      // nothing itself.
      if ((mi.object->bits() & (1u << 5)) != 0) continue;
      for (size_t j = i + 1; j < end; ++j) {
        Member& mj = members[order[j]];
        // Equal hashes do not prove equal names, so the names are compared too. Of three members
        // with one name, the first marks itself and both others, which are then skipped as already
        // marked.
        if (mj.name.equals(mi.name)) {
          mi.object->setBit(5);
          mj.object->setBit(5);
        }
      }
    }
    start = end;
  }
}

void markSharedNames(IRObject* first) {
  std::vector<IRObject*> objects;
  for (IRObject* o = first; o != nullptr; o = o->next) objects.push_back(o);
  markSharedNames(objects);
}

constexpr const char* kModule = "src/fe/ExtraPass";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The pass's environment: nodes it makes carry the position it holds.
class PositionEnvironment final : public ObjectEnvironment {
 public:
  u::SourcePos position() override { return pos; }
  u::SourcePos pos;
};

// Forwards each (owner, type) of a signature to checkArrayElementClass.
class ArrayElementCheck final : public JMethod::TypeVisitor {
 public:
  void visit(JClass* owner, JType* type) override {
    ExtraPass::checkArrayElementClass(owner, type);
  }
};

// One instance serves the process: run stores the option and the position here, and checkClass
// moves the position to each native method it handles.
struct PassState {
  bool nativeBodies = false;
  PositionEnvironment environment;
  ArrayElementCheck visitor;
};

PassState& pass() {
  static PassState s;
  return s;
}

bool isReferenceType(const IRType* type) {
  // The null test must come first, because typeid of a dereferenced null pointer throws. typeid
  // compares the exact dynamic type, so a class derived from one of these two does not count.
  return type != nullptr &&
         (typeid(*type) == typeid(JPointerType) || typeid(*type) == typeid(JClassRefType));
}

bool isClassReferenceTo(IRType* type, bool (*test)(JClass*)) {
  if (!isReferenceType(type)) return false;
  JClass* c = pcO::refClass(type);
  return c != nullptr && test(c);
}

bool specialOrStub(JClass* c) {
  return c->isSpecialOrStub();
}

IRNodeLeaf* node(int8_t mode, IRType* type) {
  IRNodeLeaf* n = ObjectModelAttrs::newNode(mode);
  n->type = type;
  return n;
}

// The body of a native method: a call of its static counterpart with the
// method's parameters (a static method passes its class first), returned
// unless the method is void.
void buildNativeBody(JClass* cls, JMethod* m, JMethod* counterpart) {
  // The arguments hang from the call's r and are chained through next in parameter order. For a
  // static method with one parameter a, the chain is the class's type node, then the variable node
  // of a.
  IRNodeLeaf* call = node(nd_call, m->resultType);
  call->obj = counterpart;
  IRNode* last = nullptr;
  auto append = [&](IRNode* argument) {
    if (last == nullptr) {
      call->r = argument;
    } else {
      last->next = argument;
    }
    last = argument;
  };
  if (m->mode == ob_proc) append(node(nd_type, cls));
  for (IRObject* p = m->params(); p != nullptr; p = p->next) {
    IRNodeLeaf* v = node(nd_var, p->type);
    v->obj = p;
    append(v);
  }
  IRNodeLeaf* block = node(nd_block, pcK::voidType());
  block->obj = m;
  // A void method's block holds the call directly. Otherwise the block's l is a return node whose
  // r points back to the block, so these links form a cycle that a tree walk must not follow
  // blindly.
  if (m->resultType == pcK::voidType()) {
    check(!m->accessBit14(), 260);
    block->l = call;
  } else {
    IRNodeLeaf* ret = node(nd_return, pcK::voidType());
    ret->flags |= 1 << 2;
    if (JClass* c = pcO::refClass(m->resultType);
        c != nullptr && m->resultType->form == ty_pointer) {
      // The cast takes two operands, the call and the type node of the result class, linked
      // through call->next. That link is free because the call stands in no other list.
      IRNodeLeaf* cast = node(nd_sproc, m->resultType);
      cast->sub = sp_migthicast;
      cast->flags |= 1 << 25;
      cast->obj = m->resultType->obj;
      cast->r = call;
      call->next = node(nd_type, c);
      ret->l = cast;
    } else {
      ret->l = call;
    }
    ret->r = block;
    block->l = ret;
  }
  IRNode* body = m->valueNode();
  // A method without a value node gets a new nd_proc at the method's own position; an existing
  // node is kept and only its r is replaced.
  if (body == nullptr) {
    IRNodeLeaf* proc = node(nd_proc, m->type);
    proc->obj = m;
    proc->pos = m->pos;
    m->setValueNode(proc);
    body = proc;
  }
  body->r = block;
}

// A signature in the class-number form that names a special or stub class
// takes the other form.
void checkSignatureForm(JMethod* m) {
  if (isExactly<JSyntheticMethod>(m) || !m->sigFormIs1()) return;
  bool touches = isClassReferenceTo(m->resultType, specialOrStub);
  for (int32_t i = m->leadingParams(); i < m->paramCount() && !touches; ++i) {
    touches = isClassReferenceTo(m->paramType(i), specialOrStub);
  }
  if (touches) {
    // The form is stored before normalising, so that normalizeSignature runs with the new form in
    // place.
    m->sigForm = 2;
    m->normalizeSignature(nullptr, nullptr);
  }
}

// A public static main(String[]) gives its class state bit 20.
void checkMain(JClass* cls, IRObject* o) {
  const WellKnownNames& w = NameTable::wellKnown();
  // The name first: it rules out nearly every member without a cast.
  if (!o->nameString().equals(w.main)) return;
  auto* m = dynamic_cast<JMethod*>(o);
  if (m != nullptr && m->mode == ob_proc && m->descriptorEquals(w.mainDescriptor) &&
      m->isPublic()) {
    cls->setStateBit(20);
  }
}

}  // namespace

void ExtraPass::init() {
  static bool done = false;
  if (done) return;
  NameTable::init();
  JUtil::init();
  pcO::init();
  pcK::init();
  done = true;
}

void ExtraPass::setNativeBodies(bool on) {
  pass().nativeBodies = on;
}

JMethod::TypeVisitor& ExtraPass::signatureVisitor() {
  return pass().visitor;
}

void ExtraPass::checkArrayElementClass(JClass* owner, IRType* type) {
  if (!isReferenceType(type)) return;
  JClass* e = pcO::arrayElementClass(type);
  // Without an element class there is nothing to record, and an array of the owner's own class
  // needs no reference.
  if (e == nullptr || e == owner) return;
  if (!e->stateBits18or19()) {
    // Outside bits 18 and 19, the class must resolve by its own name, in its own context, to this
    // same record; a second record of that name fails here.
    check(e->resolveInContext(e->className(), 1) == e, 214);
  }
  owner->addRef(e, 0, true);
  checkClass(e);
}

// Brings the overriding method to the form of the overridden one, in either direction; equal forms
// change nothing. Form 1 is normalised against the overridden method and with the pass's visitor,
// which records array element classes, while form 2 uses neither.
void ExtraPass::propagateSignatureForm(JMethod* overridden, JMethod* overriding) {
  if (overridden == nullptr) return;
  if (overridden->sigFormIs1() && !overriding->sigFormIs1()) {
    overriding->sigForm = 1;
    overriding->normalizeSignature(overridden, &pass().visitor);
  } else if (!overridden->sigFormIs1() && overriding->sigFormIs1()) {
    overriding->sigForm = 2;
    overriding->normalizeSignature(nullptr, nullptr);
  }
}

void ExtraPass::run(JClass* cls) {
  PassState& s = pass();
  setNativeBodies(u::CompilerEnv::option("neverbasnative"));
  // From here on new nodes take their position from the pass's environment; the previous one is
  // kept and put back at the end.
  ObjectEnvironment* previous = pcO::switchEnvironment(&s.environment);
  s.environment.pos = u::CompilerEnv::currentPosition();
  checkClass(cls);
  for (ClassRefIterator it = cls->refIteratorOf(0, false); it.hasCurrent();) checkClass(it.next());
  pcO::markAllMethodsReplaceable(cls);
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    for (ThrownClassIterator t = static_cast<JMethod*>(o)->thrownIterator(); t.hasNext();) {
      checkClass(t.next());
    }
  }
  // checkClass puts back the number it found on entry, so the class's own number has to be set
  // here for the rest of the pass.
  pcK::setCurrentNumber(cls->number);
  if (cls->isOrdinary()) {
    for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
      if (o->mode != ob_proc && o->mode != ob_xproc) continue;
      // Flag bit 2 must already be set on such a method; otherwise the pass fails before its value
      // node is dropped.
      check(static_cast<JMethod*>(o)->flagBit2(), 330);
      o->setValueNode(nullptr);
    }
    JClassObj* strings = cls->classObject();
    check(strings != nullptr, 340);
    for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
      IRNode* v = o->valueNode();
      if (!isExactly<JStaticField>(o) || v == nullptr || v->val == nullptr) continue;
      if (!JUtil::isKnownClass3Pointer(v->type)) continue;
      // The field keeps only the index of its constant's text. A text missing from the class
      // object fails the check, because the value node that holds it is dropped right after.
      int32_t index = strings->indexOf(v->val->text());
      check(index >= 0, 347);
      static_cast<JStaticField*>(o)->setStringIndex(index);
      o->setValueNode(nullptr);
    }
  }
  s.environment.pos = u::CompilerEnv::currentPosition();
  pcO::switchEnvironment(previous);
}

// Takes the special or stub state from the first super that has it, superclass before interfaces,
// and returns whether cls changed. Supers are settled first by recursion: if C extends B, B
// extends A and only A is a stub, the call for B copies from A and returns true, then C takes its
// state from B. cls itself must not be special or a stub yet.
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

void ExtraPass::checkClass(JClass* cls, bool nativeCounterparts) {
  IRObject* module = cls->moduleObject();
  // A clear bit 11 means that this class is done or under way. If bit 0 is set as well, the work
  // is left to ensureParts, after which both bits must be clear.
  if ((module->flags() & (1u << 11)) == 0) return;
  if ((module->flags() & 1u) != 0) {
    cls->ensureParts(1u << part_methods);
    u::Assert::check((module->flags() & ((1u << 11) | 1u)) == 0, "src/fe/ExtraPass", 120);
    return;
  }
  // Cleared before any other class is visited, so a cycle of classes comes back to the test above
  // and returns.
  module->clearFlag(11);
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(cls->number);
  for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    check(!pcO::isClassObj(o), 150);
    auto* f = static_cast<JVarMember*>(o);
    JClass* c = pcO::refClass(f->type);
    if (c != nullptr && c->isInterface()) {
      // A field of interface type gets true only if the front-end flag is off and the field
      // already has the class-reference form; in the other cases it gets false.
      f->setType(!pcO::frontEndFlag() && f->isClassRefForm());
    }
  }
  // A class made from the kernel's type information (object flag 12) is
  // checked as soon as its members are declared, each of which normalised its
  // signature in its own form: nothing has changed them since.
  for (IRObject* o = cls->objFlag12() ? nullptr : cls->firstMethod(); o != nullptr; o = o->next) {
    if (!isExactly<JSyntheticMethod>(o))
      static_cast<JMethod*>(o)->normalizeSignature(nullptr, nullptr);
  }
  markSharedNames(cls->firstMethod());
  markSharedNames(cls->firstField());
  // The natives are gathered before the first counterpart is made, so that making one cannot
  // disturb the walk over the method list.
  std::vector<JMethod*> natives;
  for (IRObject* o = nativeCounterparts ? cls->firstMethod() : nullptr; o != nullptr; o = o->next) {
    auto* m = static_cast<JMethod*>(o);
    if (isExactly<JSyntheticMethod>(m) || !m->isNative() || m->isReplaceable()) continue;
    IRNode* body = m->valueNode();
    // A block under the value node's r is what buildNativeBody leaves behind; a method that
    // already has one gets no counterpart here.
    if (body != nullptr && body->r != nullptr && body->r->mode == nd_block) continue;
    natives.push_back(m);
  }
  for (JMethod* m : natives) {
    // Nodes made for this counterpart and its body then carry the native method's position.
    pass().environment.pos = m->pos;
    JSyntheticMethod* counterpart = pcO::makeStaticCounterpart(m);
    if (pass().nativeBodies) buildNativeBody(cls, m, counterpart);
  }
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    checkSignatureForm(static_cast<JMethod*>(o));
  }
  for (IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    auto* f = static_cast<JVarMember*>(o);
    // Fields follow the rule that checkSignatureForm applies to methods: a type that names a
    // special or stub class does not stay in the class-reference form.
    if (f->isClassRefForm() && isClassReferenceTo(f->type, specialOrStub)) f->setType(false);
  }
  // Synthetic methods get 0, 1, 2 and so on in method-list order. Each must still be unnumbered,
  // so numbering the same method twice fails.
  int32_t nativeIndex = 0;
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    if (!isExactly<JSyntheticMethod>(o)) continue;
    auto* s = static_cast<JSyntheticMethod*>(o);
    check(s->slotValue == JVirtualMethod::kUnnumbered, 180);
    s->slotValue = nativeIndex++;
  }
  for (IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) checkMain(cls, o);
  // A class with bit 19 leads on to its special target alone; for other special or stub classes no
  // super is visited.
  if (cls->stateBit(19)) {
    checkClass(cls->specialTarget());
  } else if (!cls->isSpecialOrStub()) {
    if (JClass* s = cls->superclass()) checkClass(s);
    for (JClass* i : cls->superinterfaces()) checkClass(i);
  }
  pcK::setCurrentNumber(saved);
}

// Does the name, form and main checks for methods declared later, without a full checkClass. The
// members in others only take part in the marking of shared names.
void ExtraPass::checkDeclaredMethods(JClass* cls, const std::vector<JMethod*>& declared,
                                     IRObject* others) {
  if (declared.empty()) return;
  int32_t saved = pcK::currentNumber();
  pcK::setCurrentNumber(cls->number);
  // The declared methods go first because a marked member marks nothing itself. If an old x
  // already has bit 5, a new x placed behind it would stay unmarked; in front, it is compared with
  // the old one and both carry the bit.
  std::vector<IRObject*> members(declared.begin(), declared.end());
  for (IRObject* o = others; o != nullptr; o = o->next) {
    // others may hold the declared methods too. Each must enter once, since an object listed twice
    // would equal itself and be marked as sharing its name.
    if (std::find(declared.begin(), declared.end(), o) == declared.end()) members.push_back(o);
  }
  markSharedNames(members);
  for (JMethod* m : declared) {
    checkSignatureForm(m);
    checkMain(cls, m);
  }
  pcK::setCurrentNumber(saved);
}

}  // namespace qjit::fe

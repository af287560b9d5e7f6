/*
 * Attaches side data to the object model as attributes found by kind number, and builds the call
 * nodes that throw standard exceptions. initObjectModelKinds draws the kind numbers that the later
 * look-ups go by, so it must run before any of them. Data about a class hangs on its module
 * object, while indexes and marks hang on the object itself. Nodes and attributes are allocated
 * from the current RequestArena, and nothing here frees them.
 */
#include "compiler/fe/ObjectModelAttrs.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

ObjectModelKinds& mutableKinds() {
  static ObjectModelKinds k;
  return k;
}

// The cast is unchecked, so a kind must be used for one attribute type only. A missing attribute
// comes back as null.
template <class T>
T* attrOf(IRObject* object, int8_t kind) {
  return static_cast<T*>(AttrAPI::find(*object, kind));
}

}  // namespace

void initObjectModelKinds() {
  ObjectModelKinds& k = mutableKinds();
  k.classPair = AttrAPI::newKind();
  k.classFile = AttrAPI::newKind();
  k.index = AttrAPI::newKind();
  k.descriptorWriter = AttrAPI::newKind();
  k.marker = AttrAPI::newKind();
  k.methodBody = AttrAPI::newKind();
}

const ObjectModelKinds& ObjectModelAttrs::kinds() {
  return mutableKinds();
}

IRNodeLeaf* ObjectModelAttrs::newNode(int8_t mode) {
  auto* node = RequestArena::current().make<IRNodeLeaf>();
  pcK::initNode(*node, mode);
  ObjectEnvironment* env = pcO::currentEnvironment();
  // A source position is recorded only when not compiling straight to memory and when an
  // environment exists to ask; otherwise the node keeps what initNode gave it.
  if (!pcO::isJitToMem() && env != nullptr) node->pos = env->position();
  return node;
}

// Builds a call with two chained operands, the exception code first and the message second.
// addCallNode reads them back in that order, so the links must be complete before it is called.
NodeTriple ObjectModelAttrs::addThrowStdCall(int8_t exception, const Name& message) {
  IRNodeLeaf* a2 = newNode(nd_value);
  a2->val = pcK::numberFactory()->namedNumber(message);
  a2->type = pcK::stdTypes().voidPointer;
  IRNodeLeaf* call = newNode(nd_sproc);
  call->sub = sp_thrownewstd;
  call->flags |= 0x4;
  call->type = pcK::voidType();
  auto* a1 = RequestArena::current().make<IRNodeLeaf>();
  pcK::initNode(*a1, nd_value);
  a1->pos = u::TextPos::noPosition();
  a1->type = pcK::intType();
  a1->val = pcK::numberFactory()->newValue(pcK::intType());
  // The code is stored unsigned, so -1 is kept as 255; addCallNode narrows the low word to int8_t
  // and gets -1 back.
  a1->val->setInt(static_cast<uint8_t>(exception));
  call->r = a1;
  a1->next = a2;
  return addCallNode(call);
}

// Despite the name nothing is inserted anywhere: the call's code and message are read into a
// triple beside the node. A null call gives an empty triple, and a call of any other shape fails a
// check.
NodeTriple ObjectModelAttrs::addCallNode(IRNode* call) {
  NodeTriple t;
  if (call == nullptr) return t;
  t.node = call;
  u::Assert::check(call->mode == nd_sproc, kModule, 12325);
  u::Assert::check(call->r != nullptr && call->r->mode == nd_value, kModule, 12326);
  t.code = static_cast<int8_t>(call->r->val->lowWord());
  u::Assert::check(call->mode == nd_sproc, kModule, 12332);
  u::Assert::check(call->r->next != nullptr && call->r->next->mode == nd_value, kModule, 12333);
  t.message = call->r->next->val->text();
  return t;
}

// Makes a fresh call from the stored one, which must not be null. Both operands are copied and
// relinked, so that the new call's chain runs through its own nodes and not through those of the
// stored call.
NodeTriple NodeTriple::build() const {
  RequestArena& arena = RequestArena::current();
  auto* call = arena.make<IRNode>();
  call->assignFrom(*node);
  auto* first = arena.make<IRNode>();
  first->assignFrom(*node->r);
  auto* second = arena.make<IRNode>();
  second->assignFrom(*node->r->next);
  call->r = first;
  first->next = second;
  return ObjectModelAttrs::addCallNode(call);
}

void ObjectModelAttrs::setIndexAttr(IRObject* object, int32_t value) {
  // An index can be given only once; a second call for the same object fails here. indexAttr in
  // turn requires one, so callers that are unsure ask hasIndexAttr first.
  u::Assert::check(!hasIndexAttr(object), kModule, 5398);
  auto* a = RequestArena::current().make<IndexAttr>();
  a->value = value;
  AttrAPI::add(*object, a, kinds().index);
}

int32_t ObjectModelAttrs::indexAttr(IRObject* object) {
  auto* a = attrOf<IndexAttr>(object, kinds().index);
  u::Assert::check(a != nullptr, kModule, 5391);
  return a->value;
}

bool ObjectModelAttrs::hasIndexAttr(IRObject* object) {
  return AttrAPI::find(*object, kinds().index) != nullptr;
}

// An object carries at most one mark. To mark a class's methods again, clearVerifiedMarks has to
// remove the old marks first.
void ObjectModelAttrs::addMarkAttr(IRObject* object, const void* reference) {
  u::Assert::checkCode(object != nullptr && AttrAPI::find(*object, kinds().marker) == nullptr, 51,
                       kModule, 14066);
  auto* a = RequestArena::current().make<MarkAttr>();
  a->reference = reference;
  AttrAPI::add(*object, a, kinds().marker);
}

void ObjectModelAttrs::clearVerifiedMarks(JClass* cls) {
  u::Assert::checkCode(cls != nullptr, 54, kModule, 14097);
  for (IRObject* m = cls->firstMethod(); m != nullptr; m = m->next) {
    AttrAPI::remove(*m, kinds().marker);
  }
}

void ObjectModelAttrs::setClassFile(JClass* cls, u::ClassFileRecord* record) {
  auto* a = RequestArena::current().make<ClassFileRef>();
  a->record = record;
  AttrAPI::add(*cls->moduleObject(), a, kinds().classFile);
}

u::ClassFileRecord* ObjectModelAttrs::classFileOf(JClass* cls) {
  auto* a = attrOf<ClassFileRef>(cls->moduleObject(), kinds().classFile);
  return a == nullptr ? nullptr : a->record;
}

// Keeps the pairs in the order they were added and drops repeats. Adding (A, B) again with another
// value leaves the first value in place, while (B, A) counts as a different pair. Classes with
// attribute bit 16 record nothing.
void ObjectModelAttrs::addClassPair(JClass* cls, JClass* first, JClass* second, const Name& value) {
  if (cls->attrBit(16)) return;
  cls->setAttrBit(22);
  RequestArena& arena = RequestArena::current();
  if (ClassPairList* node = classPairList(cls)) {
    for (;; node = node->next) {
      if (node->first == first && node->second == second) return;
      if (node->next == nullptr) break;
    }
    node->next = newClassPair(first, second, value);
    return;
  }
  // The attribute is created together with its first pair, so a null from classPairList means that
  // no pair has been recorded yet.
  auto* a = arena.make<ClassPairAttr>();
  a->first = newClassPair(first, second, value);
  AttrAPI::add(*cls->moduleObject(), a, kinds().classPair);
}

ClassPairList* ObjectModelAttrs::newClassPair(JClass* first, JClass* second, const Name& value) {
  return RequestArena::current().make<ClassPairList>(ClassPairList{first, second, value, nullptr});
}

ClassPairList* ObjectModelAttrs::classPairList(JClass* cls) {
  auto* a = attrOf<ClassPairAttr>(cls->moduleObject(), kinds().classPair);
  return a == nullptr ? nullptr : a->first;
}

IRAttr* ObjectModelAttrs::classAttr(JClass* cls, int8_t kind) {
  // The class's attribute part is requested before the search, so that a null answer does not
  // merely mean that the part was not yet there.
  cls->ensureParts(1u << part_classAttrs);
  return AttrAPI::find(*cls->moduleObject(), kind);
}

void ObjectModelAttrs::addClassAttr(JClass* cls, IRAttr* attr, int8_t kind) {
  cls->ensureParts(1u << part_classAttrs);
  AttrAPI::add(*cls->moduleObject(), attr, kind);
}

int32_t ObjectModelAttrs::fixedArrayLength(IRObject* object) {
  auto* t = dynamic_cast<JFixedArrayType*>(object->type);
  if (t == nullptr) u::Traps::classCast("JFixedArrayType");
  return t->length;
}

void ObjectModelAttrs::setFixedArrayLength(IRObject* object, int32_t length) {
  auto* t = dynamic_cast<JFixedArrayType*>(object->type);
  if (t == nullptr) u::Traps::classCast("JFixedArrayType");
  // The length is stored in the type, so every object that shares this type object sees the
  // change.
  t->length = length;
}

}  // namespace qjit::fe

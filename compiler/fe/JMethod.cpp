// Method records: the compiler's flag word and its guarded setters, bodies,
// thrown classes, the attributes that annotations attach (stack allocation,
// named methods, parameter annotations), the native counterpart, the
// collector-aware variant and the signature forms; the resolution of a
// method named by class, name and descriptor.
#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

constexpr int8_t kStackAllocKind = 18;
constexpr int8_t kNamedMethodKindS = 17;
constexpr int8_t kNamedMethodKindK = 22;
constexpr int8_t kNamedMethodKindJ = 23;
constexpr int8_t kAttrNKind = 25;

class StackAllocAttr final : public IRAttrExt {
 public:
  int32_t size = 0;
  int32_t alignment = 0;
};

class CodeSymbolAttr final : public IRAttr {
 public:
  const void* symbol = nullptr;
};

// Shared path of the three annotation getters. The flag bit is tested first, then the attribute of
// the matching kind must exist and resolve to a method, so a caller must know the bit is set
// before asking; null is never returned. Each step has its own line number to tell the failures
// apart.
JMethod* namedMethod(const JMethod* m, int bit, int8_t kind, int lineBit, int lineAttr,
                     int lineResolved) {
  check(m->flagBit(bit), lineBit);
  auto* attr = dynamic_cast<MethodAttr*>(AttrAPI::find(*m, kind));
  check(attr != nullptr, lineAttr);
  JMethod* resolved = attr->resolve();
  check(resolved != nullptr, lineResolved);
  return resolved;
}

}  // namespace

bool JMethod::isReplaceable() {
  // Bit 10 holds the answer but counts only once bit 11 is set; while bit 11 is clear the marking
  // is run for the whole owner class, so this query can change other methods' flags.
  if (!flagBit(11)) pcO::markAllMethodsReplaceable(ownerClass());
  return flagBit(10);
}

void JMethod::setFlagBit0() {
  // Bits 0 and 1 exclude each other here whatever bit 2 says, and a varargs method qualifies only
  // with the managed or runtime-call convention.
  check(!flagBit(1) && (!isVarargs() || kindIs45()), 13405);
  flags |= 1u;
}

void JMethod::setFlagBit1() {
  // Bit 2 suspends bit 0, so bit 1 may still be added to a method with bits 0 and 2 set; the
  // opposite order, bit 1 and then bit 0, fails.
  check(!inlineInForce(), 13412);
  flags |= 2u;
}

IRObject* JMethod::params() {
  // A missing parameter list is accepted only for a method that needs no parameters or falls under
  // one of the cases below. The count includes the receiver, so a virtual method with no declared
  // parameters still counts 1 and is tested.
  if (paramsRef == nullptr && paramCount() != 0) {
    JClass* owner = ownerClass();
    bool noBody =
        owner->isSpecialOrStub() || flagBit(2) ||
        (!isReplaceable() && (isAbstract() || isKnownOrIntrinsic() || hasLinkName() || isNative()));
    u::Assert::checkCode(noBody, 52251, kModule, 4540);
  }
  return paramsRef;
}

int32_t JMethod::thrownCount() {
  // The throws clause may be read only while the owner's state bit 23 is clear; a null list then
  // counts as empty.
  check(!ownerClass()->stateBit(23), 4585);
  return thrown == nullptr ? 0 : static_cast<int32_t>(thrown->size());
}

void JMethod::TypeVisitor::visit(JClass*, JType*) {
  u::Assert::failAt(kModule, 1365);
}

bool ClassIterator::hasNext() {
  u::Assert::failAt(kModule, 339);
}
JClass* ClassIterator::next() {
  u::Assert::failAt(kModule, 344);
}

JClass* ThrownClassIterator::next() {
  check(hasNext(), 402);
  // The iterator walks the method's own list, not a copy, so the list must not change or go away
  // during the walk.
  return (*thrown_)[position_++];
}

ThrownClassIterator JMethod::thrownIterator() {
  check(!ownerClass()->stateBit(23), 4596);
  return ThrownClassIterator(thrown);
}

IRNode* JMethod::bodyNode() const {
  // A method without a body gives null here, while bodyBlock treats that as an internal error.
  IRNode* body = valueNode();
  check(body == nullptr || body->mode == nd_proc, 4662);
  return body;
}

IRNode* JMethod::bodyBlock() const {
  IRNode* body = valueNode();
  check(body != nullptr, 4687);
  check(body->mode == nd_proc, 4688);
  check(body->r != nullptr, 4690);
  check(body->r->mode == nd_block, 4691);
  return body->r;
}

bool JMethod::hasBodyAttr() const {
  return AttrAPI::find(*this, ObjectModelAttrs::kinds().methodBody) != nullptr;
}

const void* JMethod::bodyAttr() const {
  // The cast is unchecked: it relies on setBodyAttr being what attaches this kind, always with a
  // CodeSymbolAttr.
  auto* attr =
      static_cast<CodeSymbolAttr*>(AttrAPI::find(*this, ObjectModelAttrs::kinds().methodBody));
  check(attr != nullptr, 7331);
  check(attr->symbol != nullptr, 7333);
  return attr->symbol;
}

void JMethod::setBodyAttr(const void* symbol) {
  auto* attr = RequestArena::current().make<CodeSymbolAttr>();
  attr->symbol = symbol;
  AttrAPI::add(*this, attr, ObjectModelAttrs::kinds().methodBody);
}

IRAttr* JMethod::attrN() const {
  return AttrAPI::find(*this, kAttrNKind);
}

void JMethod::setStackAllocInfo(int32_t size, int32_t alignment) {
  auto* attr = RequestArena::current().make<StackAllocAttr>();
  attr->size = size;
  attr->alignment = alignment;
  AttrAPI::add(*this, attr, kStackAllocKind);
  // Bit 9 announces the attribute to the two getters. Without it they skip the search and answer
  // size 0 and alignment 1; with it a missing attribute is an internal error.
  flags |= 1u << 9;
}

int32_t JMethod::attrGxFirst() const {
  if (!flagBit(9)) return 0;
  auto* attr = static_cast<StackAllocAttr*>(AttrAPI::find(*this, kStackAllocKind));
  check(attr != nullptr, 12288);
  return attr->size;
}

int32_t JMethod::attrGxSecond() const {
  if (!flagBit(9)) return 1;
  auto* attr = static_cast<StackAllocAttr*>(AttrAPI::find(*this, kStackAllocKind));
  check(attr != nullptr, 12300);
  return attr->alignment;
}

void JMethod::setMethodAttr(int8_t kind, MethodAttr* attr) {
  // Only the attribute is attached. The getters also demand flag bit 8, 14 or 15 for kinds 17, 22
  // and 23, and this call does not set it.
  AttrAPI::add(*this, attr, kind);
}

JMethod* JMethod::methodAttrS() const {
  return namedMethod(this, 8, kNamedMethodKindS, 11967, 11969, 11971);
}
JMethod* JMethod::methodAttrK() const {
  return namedMethod(this, 14, kNamedMethodKindK, 12012, 12014, 12016);
}
JMethod* JMethod::methodAttrJ() const {
  return namedMethod(this, 15, kNamedMethodKindJ, 12125, 12127, 12129);
}

void JMethod::addAttrAndMarkClass(IRAttr* value, bool flag) {
  AttrAPI::add(*this, value, flag ? 14 : 15);
  ownerClass()->setStateBit(22);
}

JMethod* JMethod::nativeCounterpart() {
  check(isNative(), 4276);
  Name d = descriptor();
  for (IRObject* o = ownerClass()->firstMethod(); o != nullptr; o = o->next) {
    // The exact-kind test keeps the native method itself, which has the same name and descriptor,
    // from being taken as its own counterpart.
    if (isExactly<JSyntheticMethod>(o) && o->nameEquals(nameString()) && o->descriptorEquals(d)) {
      return static_cast<JMethod*>(o);
    }
  }
  u::Assert::failAt(kModule, 4289);
}

JMethod* JMethod::gcAwareVariant() {
  // The method stands for itself unless bit 26 is set and its calling convention is one of the
  // three accepted; past this test the variant must exist in the same class.
  if (!flagBit(26) || !kindIs456()) return this;
  JMethod* variant = ownerClass()->findMethod(pcO::gcAwareName(nameString()), descriptor());
  check(variant != nullptr, 13517);
  return variant;
}

int32_t JVirtualMethod::slot() const {
  check(ownerClass()->stateBit(2), 4834);
  // Only kUnnumbered is refused. kNoSlot is a valid answer and is negative as a signed number,
  // which is how hasSlot tells it from a real slot; hasSlot therefore needs the class numbered
  // too.
  check(slotValue != kUnnumbered, 4835);
  return slotValue;
}

bool JVirtualMethod::hasSlot() const {
  return slot() >= 0;
}

int32_t JVirtualMethod::slotIfNumbered(bool checkOpen) const {
  if (checkOpen) check(!ownerClass()->stateBit(2), 4846);
  return slotValue;
}

void JVirtualMethod::setSlot(int32_t s) {
  check(!ownerClass()->stateBit(2), 4823);
  // A method the compiler must inline may not take a real slot.
  if (s != kUnnumbered && s != kNoSlot && flagBit0()) {
    const u::FormatArg args[] = {qualifiedName(true, true)};
    u::Diagnostics* sink = u::CompilerEnv::sink();
    u::Assert::check(sink != nullptr, "src/u/qiEnv", 700);
    u::Diagnostics::error(*sink, u::TextPos::noPosition(), 996, args);
  }
  slotValue = s;
}

JType* JSyntheticMethod::paramType(int32_t i) const {
  // The receiver takes position 0, so parameter 2 here is declared parameter 1.
  if (i == 0) return ownerClass()->pointerTypeRef;
  return declaredParamType(i - 1);
}

int32_t JSyntheticMethod::slot() const {
  check(slotValue != JVirtualMethod::kUnnumbered, 4874);
  // Unlike a virtual method, a synthetic one may not have kNoSlot: its slot must be a real index.
  check(slotValue >= 0, 4875);
  return slotValue;
}

JMethod* MethodAttr::resolve() {
  // A cached method counts only while it still has its name record. A failed lookup leaves the
  // cache null, so the next call searches again.
  if (method != nullptr && method->nameRecord() != nullptr) return method;
  if (name.isNone()) {
    // A method named without a member name has no defined resolution.
    u::Assert::failAt(kModule, 2692);
  }
  method = cls == nullptr ? nullptr : cls->findMethod(name, descriptor);
  if (method == nullptr && !silent) {
    const u::FormatArg args[] = {name, cls == nullptr ? Name() : cls->className()};
    u::CompilerEnv::fault(980, args);
  }
  return method;
}

}  // namespace qjit::fe

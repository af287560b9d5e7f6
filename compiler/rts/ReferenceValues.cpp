/*
 * Answers the code generator's questions about types, methods and fields by reading the wrapped
 * front-end objects, and hands out the references themselves from one installed cache. A cache
 * must be installed with setCurrent before a reference is requested. Queries that return another
 * reference, such as an element type, result type or owner, go through the same lookup and have
 * the same need. The cache owns what it makes, so a reference must not be used after its cache is
 * destroyed.
 */
#include "compiler/rts/ReferenceValues.h"
#include "compiler/known/KnownNames.h"

#include <typeinfo>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/CoreKindIds.h"
#include "compiler/rts/RTSConstants.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::rts {

namespace {

// Borrowed, not owned: whoever installs a cache keeps it alive while it is current. Null means
// that no class is being compiled, and lookup then fails.
ReferenceCache* gCurrent = nullptr;

// The class a type designates, or null for any other type.
fe::JClass* classOf(const fe::JType* type) {
  return type != nullptr && type->isClass() ? static_cast<fe::JClass*>(const_cast<fe::JType*>(type))
                                            : nullptr;
}

const fe::JArrayType& arrayOf(const fe::JType* type) {
  if (type == nullptr || !type->isArray()) u::Traps::classCast("JArrayType");
  return static_cast<const fe::JArrayType&>(*type);
}

}  // namespace

std::string SymbolRef::toString() const {
  return "symbol " + object_->nameString().str();
}

std::string TypeRef::name() const {
  return type_->name().str();
}

std::string TypeRef::toString() const {
  return "type " + name();
}

TypeRef* TypeRef::elementType() const {
  return RTSConstants::typeRefOf(arrayOf(type_).elem);
}

int32_t TypeRef::dimensions() const {
  return arrayOf(type_).dims;
}

// The array case asks the element's reference, so it can add an entry to the cache and needs one
// installed, unlike targetClassKind, which reads the element type directly.
bool TypeRef::isSpecial() const {
  if (fe::JClass* cls = classOf(type_)) return cls->stateBits18to24();
  if (type_->isArray()) return elementType()->isSpecial();
  return false;
}

bool TypeRef::isAbstract() const {
  if (fe::JClass* cls = classOf(type_)) return cls->isAbstract();
  if (!type_->isArray()) u::ErrorUtil::shouldNotReachHereInfo("isAbstract of " + name());
  return false;
}

int32_t TypeRef::classIndex() const {
  fe::JClass* cls = classOf(type_);
  if (cls == nullptr) u::Traps::classCast("JClass");
  return cls->indexM();
}

bool TypeRef::isClassRecord() const {
  if (classOf(type_) == nullptr) u::Traps::classCast("JClass");
  return true;
}

// The special state is tested before bit 16, so a class with both answers 3. An array of such a
// class also answers 3, and an array of a primitive answers 1.
int32_t TypeRef::targetClassKind() const {
  const fe::JType* base = type_->isArray() ? arrayOf(type_).elem : type_;
  fe::JClass* cls = classOf(base);
  if (cls == nullptr) return 1;
  if (cls->stateBits18to24()) return 3;
  if (cls->stateBit16()) return 2;
  return 1;
}

bool TypeRef::equals(const CompilerObjectRef* other) const {
  if (other == this) return true;
  if (other == nullptr || typeid(*other) != typeid(TypeRef)) return false;
  // Reduces a type to its element and dimension count, with 0 dimensions for a non-array. Two
  // separate array records over the same element with 2 dimensions give equal pairs, although
  // their own addresses differ.
  auto split = [](const fe::JType* t) {
    return t->isArray() ? std::pair<const void*, int32_t>(arrayOf(t).elem, arrayOf(t).dims)
                        : std::pair<const void*, int32_t>(t, 0);
  };
  return split(type_) == split(static_cast<const TypeRef*>(other)->type_);
}

// Agrees with equals, since it uses just the element and the dimensions of an array. For class
// number 5 the hash is 155, and for its two-dimensional array 155 x 31 + 2 = 4807. The unsigned
// arithmetic lets large products wrap without signed overflow.
int32_t TypeRef::typeHash(const fe::JType* type) {
  if (type->isPrimitive()) return static_cast<int8_t>(type->form);
  if (type->isClass()) return static_cast<int32_t>(static_cast<uint32_t>(type->number) * 31u);
  const fe::JArrayType& array = arrayOf(type);
  return static_cast<int32_t>(static_cast<uint32_t>(typeHash(array.elem)) * 31u +
                              static_cast<uint32_t>(array.dims));
}

// Runs inside ReferenceCache::lookup, and its own typeRefOf call enters lookup again to find or
// make the owner's reference.
MethodRef::MethodRef(fe::JMethod* method) : method_(method), owner_(nullptr) {
  owner_ = RTSConstants::typeRefOf(method->ownerClass());
}

std::string MethodRef::name() const {
  return method_->nameString().str();
}

std::string MethodRef::toString() const {
  return "method " + name();
}

bool MethodRef::isStatic() const {
  return method_->isStatic();
}

TypeRef* MethodRef::resultType() const {
  return RTSConstants::typeRefOf(method_->resultType);
}

TypeRef* MethodRef::parameterType(int32_t i) const {
  if (i < 0 || i >= method_->paramCount()) u::Traps::indexOutOfBounds(i, method_->paramCount());
  return RTSConstants::typeRefOf(method_->paramType(i));
}

int32_t MethodRef::parameterCount() const {
  return method_->paramCount();
}

be386::CallingConvention MethodRef::callingConvention() const {
  int32_t code = method_->callConvOf();
  constexpr auto count = static_cast<int32_t>(RTSConstants::callingConventions.size());
  // The code is a direct index into the convention table, so both ends are checked before the cast
  // to an unsigned index.
  if (code < 0 || code >= count) u::Traps::indexOutOfBounds(code, count);
  return RTSConstants::callingConventions[static_cast<size_t>(code)];
}

bool MethodRef::takesDialect() const {
  const fe::JClass* owner = method_->ownerClass();
  return owner == nullptr || owner->trusted;
}

bool MethodRef::isSynchronized() const {
  return method_->isSynchronized();
}

bool MethodRef::isNative() const {
  return method_->isNative();
}

bool MethodRef::isStrict() const {
  return method_->isStrict();
}

bool MethodRef::isPlainVarargs() const {
  return method_->isVarargs() && !be386::isManaged(callingConvention());
}

bool MethodRef::hasFlagBit23() const {
  return method_->flagBit23();
}

bool MethodRef::hasFlagBit25() const {
  return method_->flagBit25();
}

bool MethodRef::hasVtableSlot() const {
  // The cast test comes first so that a non-virtual method fails here instead of answering false;
  // false is left for a virtual method without a slot.
  if (dynamic_cast<fe::JVirtualMethod*>(method_) == nullptr) u::Traps::classCast("JVirtualMethod");
  return method_->hasSlot();
}

namespace {
MethodRef* refOrNull(fe::JMethod* method) {
  return method != nullptr ? RTSConstants::methodRefOf(method) : nullptr;
}
}  // namespace

MethodRef* MethodRef::linkedMethodS() const {
  return refOrNull(method_->methodAttrS());
}

MethodRef* MethodRef::linkedMethodK() const {
  return refOrNull(method_->methodAttrK());
}

MethodRef* MethodRef::linkedMethodJ() const {
  return refOrNull(method_->methodAttrJ());
}

// The order of the tests decides the result: a special owner hides every flag, and a flag hides
// both name classifications. For instance, a method with flags 7 and 14 is
// INDIRECT_CALL_TO_MANAGED in the core's codes, never unchecked. Each classifier returns its count
// constant to say that it found no match.
be386::CallKind MethodRef::callKind() const {
  int32_t code = CoreKindIds::callKindNormal;
  fe::JClass* owner = method_->ownerClass();
  if (owner != nullptr && owner->stateBits18to24()) {
    code = CoreKindIds::callKindNormal;
  } else if (method_->flagBit6()) {
    code = CoreKindIds::callKindIndirect;
  } else if (method_->flagBit7()) {
    code = CoreKindIds::callKindIndirectToManaged;
  } else if (method_->flagBit8()) {
    code = CoreKindIds::callKindToManaged;
  } else if (method_->flagBit14()) {
    code = CoreKindIds::callKindUnchecked;
  } else if (method_->flagBit15()) {
    code = CoreKindIds::callKindUncheckedNew;
  } else if (known::KnownNames::classifyMethod(method_) != CoreEnumIds::methodCodeCount) {
    code = CoreKindIds::callKindIntrinsic;
  } else if (known::KnownNames::classifyIntrinsic(method_) != CoreEnumIds::intrinsicCodeCount) {
    code = CoreKindIds::callKindIntrinsicWithBody;
  }
  // The code must have an entry in the table as well as lie within its range; at() rejects a code
  // outside it, and an empty entry is reported as unexpected.
  const auto& kind = RTSConstants::callKindsByCode.at(static_cast<size_t>(code));
  if (!kind) u::ErrorUtil::shouldNotReachHereInfo("unexpected call kind: " + std::to_string(code));
  return *kind;
}

be386::Intrinsic MethodRef::intrinsic() const {
  int32_t code = known::KnownNames::classifyMethod(method_);
  if (code == CoreEnumIds::methodCodeCount && fe_jbc::ModelChecks::assertionChecks()) {
    u::Assert::failBare();
  }
  const auto& table = RTSConstants::intrinsicsByMethodCode;
  if (code < 0 || code >= static_cast<int32_t>(table.size())) {
    u::Traps::indexOutOfBounds(code, static_cast<int64_t>(table.size()));
  }
  return table[static_cast<size_t>(code)];
}

// Slots are 8 bytes wide. Slot 3 lies at offset 24 for an interface owner, and at codeTable_OFFS +
// 24 for another owner, whose table follows the descriptor's head. A method without a slot fails
// before its type is examined.
int32_t MethodRef::vtableOffset() const {
  if (!method_->hasSlot()) u::Assert::failBare();
  auto* virtualMethod = dynamic_cast<fe::JVirtualMethod*>(method_);
  if (virtualMethod == nullptr) u::Traps::classCast("JVirtualMethod");
  int32_t slot = virtualMethod->slot();
  fe::JClass* owner = classOf(owner_->type());
  if (owner != nullptr && owner->isInterface()) return 8 * slot;
  return qkrn::jobject::ExportedDeclarations::ClassTypeDesc::codeTable_OFFS + 8 * slot;
}

// Unlike the query on a type, this one ignores state bit 16 and so never answers 2.
int32_t MethodRef::targetClassKind() const {
  fe::JClass* owner = method_->ownerClass();
  return owner != nullptr && owner->stateBits18to24() ? 3 : 1;
}

void MethodRef::unsupportedQuery() const {
  u::Assert::failAt("baseline/AbstractBaseline", 561);
}

void MethodRef::asClassAttrView() const {
  u::ErrorUtil::shouldNotCallThisNoInfo();
}

// Finds or makes the reference for a key, using the object's address as its identity. A key first
// registered as one kind of reference fails the cast when requested as another, so the map never
// holds two kinds for one address.
template <class R, class K>
R* ReferenceCache::lookup(K* key) {
  if (gCurrent == nullptr) {
    u::ErrorUtil::shouldNotReachHereInfo("no reference cache outside the compilation of a class");
  }
  auto it = gCurrent->refs_.find(key);
  if (it != gCurrent->refs_.end()) {
    auto* ref = dynamic_cast<R*>(it->second.get());
    if (ref == nullptr) u::Traps::classCast(typeid(R).name());
    return ref;
  }
  // The constructor may register other references (a method's owner).
  auto made = std::make_unique<R>(key);
  R* ref = made.get();
  // Inserted by key and not through the earlier iterator, because the constructor may have added
  // entries and a rehash would have invalidated it. The raw pointer stays valid, as moving the
  // unique_ptr does not move the object.
  gCurrent->refs_.emplace(key, std::move(made));
  return ref;
}

SymbolRef* RTSConstants::symbolRefOf(fe::IRObject* object) {
  return ReferenceCache::lookup<SymbolRef>(object);
}

TypeRef* RTSConstants::typeRefOf(fe::JType* type) {
  fe::IRType* target = type;
  // Class-reference and pointer types are replaced by their target, so they share the target's
  // single reference. The typeid comparison matches these exact types and not classes derived from
  // them.
  if (typeid(*type) == typeid(fe::JClassRefType) || typeid(*type) == typeid(fe::JPointerType)) {
    target = fe::pcO::refTarget(type);
  }
  return ReferenceCache::lookup<TypeRef>(static_cast<fe::JType*>(target));
}

MethodRef* RTSConstants::methodRefOf(fe::JMethod* method) {
  return ReferenceCache::lookup<MethodRef>(method);
}

FieldRef* RTSConstants::fieldRefOf(fe::JVarMember* field) {
  return ReferenceCache::lookup<FieldRef>(field);
}

std::string FieldRef::name() const {
  return field_->nameString().str();
}

std::string FieldRef::toString() const {
  return "field " + name();
}

bool FieldRef::isStatic() const {
  return field_->isStatic();
}

TypeRef* FieldRef::owner() const {
  return RTSConstants::typeRefOf(field_->ownerClass());
}

}  // namespace qjit::rts

namespace qjit::rts {

ReferenceCache* RTSConstants::setCurrent(ReferenceCache* cache) noexcept {
  // Replaces the pointer without clearing or freeing the former cache, and returns the new one,
  // not the previous one. Passing null ends the use of a cache.
  gCurrent = cache;
  return cache;
}

ReferenceCache* RTSConstants::current() noexcept {
  return gCurrent;
}

// Maps a kind to the front end's type object and then uses the ordinary cache path, so a cache
// must be installed here too.
TypeRef* RTSConstants::primitiveTypeRef(TypeKind kind) {
  fe::JPrimitiveType* type = nullptr;
  switch (kind) {
    case TypeKind::VOID:
      type = fe::pcK::voidType();
      break;
    case TypeKind::BOOLEAN:
      type = fe::pcK::booleanType();
      break;
    case TypeKind::BYTE:
      type = fe::pcK::byteType();
      break;
    case TypeKind::SHORT:
      type = fe::pcK::shortType();
      break;
    case TypeKind::CHAR:
      type = fe::pcK::charType();
      break;
    case TypeKind::INT:
      type = fe::pcK::intType();
      break;
    case TypeKind::LONG:
      type = fe::pcK::longType();
      break;
    case TypeKind::FLOAT:
      type = fe::pcK::floatType();
      break;
    case TypeKind::DOUBLE:
      type = fe::pcK::doubleType();
      break;
    // These kinds do not identify one particular type, so there is no single reference to return.
    case TypeKind::CLASS:
    case TypeKind::INTERFACE:
    case TypeKind::ARRAY:
      throw u::InternalError("Unexpected primitive type kind: " + std::string(be386::nameOf(kind)));
  }
  return typeRefOf(type);
}

}  // namespace qjit::rts

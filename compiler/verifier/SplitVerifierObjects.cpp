// The stack-map verifier's rules for the instructions that name a
// constant-pool entry, invocations apart: the ldc forms, the field
// instructions, object and array creation, checkcast and instanceof; with the
// constant-pool checks and the protected-member test they share.
#include <string>

#include "compiler/fe_jbc/BytecodeStream.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/SplitVerifierMethod.h"

namespace qjit::verifier {

namespace {

using VT = VerificationType;
namespace tags = ::qvm::classfile::tags;

// A superclass chain longer than this is a cycle the class model let through.
constexpr int32_t kMaxChain = 1 << 16;

}  // namespace

// Entry 0 is never valid, and the upper bound is exclusive: a pool vector of size 10 accepts 1 to
// 9. Callers index the pool directly after this check.
void SplitVerifier::checkCpIndex(int32_t index) {
  if (index <= 0 || static_cast<size_t>(index) >= cf_->constantPool.size()) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpIndex, args);
  }
}

// Bit t of mask admits tag t, so 0x80 accepts tag 7, Class, and nothing else. The range test on
// the tag keeps the shift within 32 bits, and the index is checked first because the tag is read
// from the pool at once.
void SplitVerifier::checkCpTag(int32_t index, int32_t mask) {
  checkCpIndex(index);
  int32_t tag = cf_->constantPool[static_cast<size_t>(index)].tag();
  if (tag < 0 || tag > 31 || (mask & (1 << tag)) == 0) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpType, args);
  }
}

namespace {

// The NameAndType entry of a member reference, or null.
const u::ConstantPoolEntry* nameAndType(const u::ClassFileRecord& cf, int32_t index) {
  // Takes two hops, from the member entry to the entry its index2 points at, and bounds-checks
  // both, so a malformed pool gives null instead of a read outside the vector. The result points
  // into the pool and is valid only as long as that is.
  const auto& pool = cf.constantPool;
  if (index <= 0 || static_cast<size_t>(index) >= pool.size()) return nullptr;
  int32_t nat = pool[static_cast<size_t>(index)].index2();
  if (nat <= 0 || static_cast<size_t>(nat) >= pool.size()) return nullptr;
  const u::ConstantPoolEntry& e = pool[static_cast<size_t>(nat)];
  return e.tag() == tags::NAME_AND_TYPE ? &e : nullptr;
}

// A bad index, another tag and absent text all give an empty view, which the callers treat as an
// error. The view borrows the pool's text.
std::string_view utf8At(const u::ClassFileRecord& cf, int32_t index) {
  const auto& pool = cf.constantPool;
  if (index <= 0 || static_cast<size_t>(index) >= pool.size()) return {};
  const u::ConstantPoolEntry& e = pool[static_cast<size_t>(index)];
  if (e.tag() != tags::UTF8 || e.text().isNone()) return {};
  return e.text().view();
}

}  // namespace

// A missing NameAndType entry, a bad text index and an empty text all end in the same report, so a
// caller that continues has a non-empty view.
std::string_view SplitVerifier::memberName(int32_t index) {
  const u::ConstantPoolEntry* nat = nameAndType(*cf_, index);
  std::string_view name = nat == nullptr ? std::string_view() : utf8At(*cf_, nat->index2());
  if (name.empty()) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpType, args);
  }
  return name;
}

// Fails in the same cases as memberName; verifyInvoke and verifyFieldAccess parse the result with
// readTypes.
std::string_view SplitVerifier::memberDescriptor(int32_t index) {
  const u::ConstantPoolEntry* nat = nameAndType(*cf_, index);
  std::string_view descriptor = nat == nullptr ? std::string_view() : utf8At(*cf_, nat->index1());
  if (descriptor.empty()) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpType, args);
  }
  return descriptor;
}

// For entries that are themselves class constants; memberClass instead starts from a field or
// method reference. Both turn a null type into a report, so callers dereference the result without
// a test.
const ReferenceTypeInfo* SplitVerifier::classConstant(int32_t index) {
  const ReferenceTypeInfo* t = VT::ofConstant(index, cf_->constantPool);
  if (t == nullptr) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpType, args);
  }
  return t;
}

const ReferenceTypeInfo* SplitVerifier::memberClass(int32_t index) {
  const ReferenceTypeInfo* t = VT::ofMemberClass(index, cf_->constantPool);
  if (t == nullptr) {
    const VerifyArg args[] = {int64_t{index}, className_};
    VerifyError::reportAtOffset(-1, kIllegalCpType, args);
  }
  return t;
}

// Decodes descriptor from pos up to end into argumentTypes_, starting again at index 0 on every
// call, so earlier results are lost. Returns the number of slots, where a long or double counts
// two, and leaves pos after the last type read.
int32_t SplitVerifier::readTypes(Method&, std::string_view descriptor, size_t& pos, size_t end,
                                 int32_t) {
  int32_t n = 0;
  // The span caps a signature at 255 slots, whatever the size of the array behind it.
  std::span<const VerificationTypeInfo*> buffer(argumentTypes_.data(), 255);
  while (pos < end) {
    int32_t k = VT::storeDescriptorType(descriptor, pos, buffer, n);
    if (k == 0) {
      const VerifyArg args[] = {className_};
      // A zero result means either no room or a bad type. From 254 slots on it is blamed on the
      // count, because a long or double no longer fits in the single slot left.
      VerifyError::formatError(n >= 254 ? "Too many arguments in method signature in class file %S"
                                        : "Illegal method signature in class file %S",
                               args);
    }
    n += k;
  }
  return n;
}

void SplitVerifier::verifyLdc(Method& m, int32_t opcode, int32_t index) {
  StackMapFrame& f = *m.frame;
  // ldc2_w (0x14) takes tags 5 and 6, Long and Double. The one-slot forms take 3, 4, 7 and 8, and
  // from version 51 also 15 and 16, MethodHandle and MethodType: 0x198 plus 0x18000 is 0x18198.
  int32_t mask = opcode == 0x14 ? 0x60 : (majorVersion_ >= 51 ? 0x18198 : 0x198);
  checkCpTag(index, mask);
  switch (cf_->constantPool[static_cast<size_t>(index)].tag()) {
    case tags::INTEGER:
      f.push(VT::integerType);
      break;
    case tags::FLOAT:
      f.push(VT::floatType);
      break;
    case tags::LONG:
      f.push2(VT::longType, VT::longSecondType);
      break;
    case tags::DOUBLE:
      f.push2(VT::doubleType, VT::doubleSecondType);
      break;
    case tags::CLASS:
      f.push(VT::classType());
      break;
    case tags::STRING:
      f.push(VT::stringType());
      break;
    case tags::METHOD_HANDLE:
      f.push(VT::ofClassName("java/lang/invoke/MethodHandle"));
      break;
    case tags::METHOD_TYPE:
      f.push(VT::ofClassName("java/lang/invoke/MethodType"));
      break;
    default:
      break;
  }
}

void SplitVerifier::verifyFieldAccess(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  const int32_t o = f.getOffset();
  const int32_t index = cursor.cpIndex();
  checkCpTag(index, 0x200);
  std::string_view name = memberName(index);
  std::string_view descriptor = memberDescriptor(index);
  const ReferenceTypeInfo* c = memberClass(index);
  // An array class has no fields, and checkProtectedField later casts this type to ObjectTypeInfo,
  // so anything else must stop here.
  if (!c->isObject()) {
    const VerifyArg args[] = {className_, int64_t{index}};
    VerifyError::reportAtOffset(o, kExpectingClassRef, args);
  }
  size_t pos = 0;
  int32_t n = readTypes(m, descriptor, pos, descriptor.size(), o);
  // A field holds exactly one value: one slot, or two for a long or double.
  if (n < 1 || n > 2) {
    const VerifyArg args[] = {className_};
    VerifyError::formatError("Illegal field signature in class file %S", args);
  }
  switch (opcode) {
    case 0xB2:  // getstatic
      if (n == 1)
        f.push(argumentTypes_[0]);
      else
        f.push2(argumentTypes_[0], argumentTypes_[1]);
      break;
    case 0xB3:  // putstatic
      if (n == 1) {
        f.popExpected(argumentTypes_[0]);
      } else {
        // The second slot lies on top, so it is named first, the reverse of the push2 order.
        f.pop2Expected(argumentTypes_[1], argumentTypes_[0]);
      }
      break;
    case 0xB4: {  // getfield
      // The object's actual type is kept, because the protected check needs it and not just the
      // declared class c.
      const VerificationTypeInfo* obj = f.popExpected(c);
      const VerificationTypeInfo* first = argumentTypes_[0];
      const VerificationTypeInfo* second = argumentTypes_[1];
      if (n == 1)
        f.push(first);
      else
        f.push2(first, second);
      checkProtectedField(m, obj, c, name, descriptor);
      break;
    }
    case 0xB5: {  // putfield
      if (n == 1) {
        f.popExpected(argumentTypes_[0]);
      } else {
        f.pop2Expected(argumentTypes_[1], argumentTypes_[0]);
      }
      const VerificationTypeInfo* obj = f.pop();
      // A constructor may store into fields its own class declares before it has called another
      // constructor. For such a field `this` is treated as initialized for the checks below only;
      // the frame keeps the uninitialized type. An inherited field is not in the list, so it fails
      // the assignability check.
      if (obj == VT::uninitializedThisType && c == VT::thisType() && cf_->fields != nullptr) {
        for (const u::FieldInfoRecord* field : *cf_->fields) {
          if (field != nullptr && utf8At(*cf_, field->nameIndex) == name &&
              utf8At(*cf_, field->descriptorIndex) == descriptor) {
            obj = VT::thisType();
            break;
          }
        }
      }
      c->checkAssignableFrom(obj, o, kBadTypeInPutfield, {});
      checkProtectedField(m, obj, c, name, descriptor);
      break;
    }
    default:
      break;
  }
}

// Compares by name and starts at the superclass, so the current class itself does not count.
bool SplitVerifier::isSuperclassName(std::string_view name) {
  if (name == "java/lang/Object") return true;
  ClassId cls = model_->superclass(self_);
  for (int32_t steps = 0; cls != kNoClass && steps < kMaxChain; ++steps) {
    if (model_->nameOf(cls) == name) return true;
    cls = model_->superclass(cls);
  }
  return false;
}

// Reflexive, and follows superclasses only; interfaces are not considered.
bool SplitVerifier::isSubclassOf(ClassId cls, ClassId target) {
  for (int32_t steps = 0; cls != kNoClass && steps < kMaxChain; ++steps) {
    if (cls == target) return true;
    cls = model_->superclass(cls);
  }
  return false;
}

// True only if the current class inherits from target and the member found there is protected and
// declared in another package. Unresolved classes and members not found give false, so no extra
// restriction is applied to them.
bool SplitVerifier::needsProtectedCheck(ClassId target, std::string_view name,
                                        std::string_view descriptor, bool isMethod) {
  if (target == kNoClass || !isSubclassOf(self_, target)) return false;
  VerifierClassModel::MemberInfo member =
      model_->findMemberInSupers(target, name, descriptor, isMethod);
  if (!member.found || !member.isProtected) return false;
  return member.declaringClass != kNoClass && !model_->samePackage(member.declaringClass, self_);
}

// The cheap tests come first: `this` always qualifies, and a class outside the superclass chain is
// left alone. What remains requires the object to be assignable to the current class, so a
// subclass cannot reach a protected field through an unrelated instance.
void SplitVerifier::checkProtectedField(Method& m, const VerificationTypeInfo* obj,
                                        const ReferenceTypeInfo* cls, std::string_view name,
                                        std::string_view descriptor) {
  if (obj == VT::thisType()) return;
  if (!isSuperclassName(cls->classRef())) return;
  ClassId target = static_cast<const ObjectTypeInfo*>(cls)->resolve();
  if (!needsProtectedCheck(target, name, descriptor, false)) return;
  VT::thisType()->checkAssignableFrom(obj, m.offset(), kBadProtectedData, {});
}

void SplitVerifier::verifyNewarray(Method& m, int32_t atype) {
  static constexpr std::string_view kNames[] = {"[Z", "[C", "[F", "[D", "[B", "[S", "[I", "[J"};
  StackMapFrame& f = *m.frame;
  if (atype < 4 || atype > 11) VerifyError::reportAtOffset(f.getOffset(), kIllegalNewarray, {});
  const ReferenceTypeInfo* t = VT::ofClassName(kNames[atype - 4]);
  f.popExpected(VT::integerType);
  f.push(t);
}

void SplitVerifier::verifyAnewarray(Method& m, int32_t index) {
  StackMapFrame& f = *m.frame;
  checkCpTag(index, 0x80);
  f.popExpected(VT::integerType);
  const ReferenceTypeInfo* c = classConstant(index);
  std::string name;
  std::string_view ref = c->classRef();
  if (c->isTag19()) {
    name.reserve(ref.size() + 1);
    name.append("[").append(ref);
  } else {
    name.reserve(ref.size() + 3);
    name.append("[L").append(ref).append(";");
  }
  const ReferenceTypeInfo* t = VT::ofClassName(name);
  // A null type is reported as too many dimensions, since the added bracket can exceed the limit
  // on array depth.
  if (t == nullptr) VerifyError::reportAtOffset(f.getOffset(), kTooManyDimensions, {});
  f.push(t);
}

void SplitVerifier::verifyMultianewarray(Method& m, fe_jbc::BytecodeCursor& cursor) {
  StackMapFrame& f = *m.frame;
  const int32_t o = f.getOffset();
  const int32_t index = cursor.cpIndex();
  const int32_t d = cursor.u1At(o + 3);
  checkCpTag(index, 0x80);
  const ReferenceTypeInfo* t = classConstant(index);
  // The dims() cast below needs a real array type, which the generic anyArrayType is not.
  if (!t->isTag19() || t == VT::anyArrayType) {
    VerifyError::reportAtOffset(o, kIllegalMultianewarrayIndex, {});
  }
  // Fewer sizes than dimensions are allowed: for [[[I, d may be 1, 2 or 3. One int is popped for
  // each size, and the full array type is pushed.
  if (d < 1 || d > static_cast<const VTypeDims*>(t)->dims()) {
    VerifyError::reportAtOffset(o, kIllegalMultianewarrayDims, {});
  }
  for (int32_t i = 0; i < d; ++i) f.popExpected(VT::integerType);
  f.push(t);
}

}  // namespace qjit::verifier

// The stack-map verifier's rule for the five invocations: arguments and
// result, which objects a constructor call may initialise, the targets of
// invokespecial and the protected methods and constructors of superclasses
// in other packages.
#include "compiler/fe_jbc/BytecodeStream.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/SplitVerifierMethod.h"

namespace qjit::verifier {

namespace {

using VT = VerificationType;
namespace tags = ::qvm::classfile::tags;

// Checks one invocation against the current frame and applies its effect: verifyInvoke validates
// the constant-pool entry and operand bytes, pops the arguments and receiver, then pushes the
// result. Argument types are read into the shared buffer argumentTypes_, which the return type
// later overwrites, so the arguments must be popped first. A constructor call pushes nothing but
// rewrites the uninitialized type throughout the frame. isDirectSupertype decides which
// invokespecial targets skip the extra check against the current or host class.
constexpr int32_t kInvokevirtual = 0xB6;
constexpr int32_t kInvokespecial = 0xB7;
constexpr int32_t kInvokestatic = 0xB8;
constexpr int32_t kInvokeinterface = 0xB9;
constexpr int32_t kInvokedynamic = 0xBA;

// Whether type is an object type whose class is cls (looked up once).
bool names(const VerificationTypeInfo* type, ClassId cls) {
  // The isObject test must precede the downcast, and kNoClass is refused first so that an
  // unresolved type cannot match an absent class.
  if (cls == kNoClass || type == nullptr || !type->isObject()) return false;
  return static_cast<const ObjectTypeInfo*>(type)->resolve() == cls;
}

}  // namespace

// Counts cls itself as well as its superclass and the interfaces the model lists for it. An
// interface also matches objectType().
bool SplitVerifier::isDirectSupertype(ClassId cls, const VerificationTypeInfo* type) {
  if (cls == kNoClass) return false;
  if (names(type, cls)) return true;
  if (model_->isInterface(cls) && type == VT::objectType()) return true;
  if (names(type, model_->superclass(cls))) return true;
  for (ClassId i : model_->interfacesOf(cls)) {
    if (names(type, i)) return true;
  }
  return false;
}

bool SplitVerifier::verifyInvoke(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  const int32_t o = f.getOffset();
  const bool version52 = majorVersion_ >= 52;
  const int32_t index = cursor.cpIndex();
  // Each mask bit selects one constant-pool tag: 0x400 is bit 10, Methodref; 0x800 is bit 11,
  // InterfaceMethodref; 0x40000 is bit 18, InvokeDynamic. From version 52 on, 0xC00 admits either
  // of the first two.
  int32_t mask = 0x400;
  switch (opcode) {
    case kInvokespecial:
    case kInvokestatic:
      mask = version52 ? 0xC00 : 0x400;
      break;
    case kInvokeinterface:
      mask = 0x800;
      break;
    case kInvokedynamic:
      mask = 0x40000;
      break;
    default:
      break;
  }
  checkCpTag(index, mask);
  std::string_view name = memberName(index);
  std::string_view descriptor = memberDescriptor(index);
  // Stays null for invokedynamic, whose entry names no class; the branches below that use r belong
  // to the other opcodes.
  const ReferenceTypeInfo* r = nullptr;
  if (opcode != kInvokedynamic) {
    r = memberClass(index);
  } else if (majorVersion_ < 51) {
    VerifyError::verifyError(kInvokedynamicVersion, {});
  }

  size_t close = descriptor.rfind(')');
  if (descriptor.empty() || descriptor[0] != '(' || close == std::string_view::npos || close == 0) {
    const VerifyArg args[] = {className_};
    VerifyError::formatError("Illegal method signature in class file %S", args);
  }
  size_t pos = 1;
  // Counts slots, not parameters: for (IJ)V close is 3 and n is 3, because the long takes two.
  const int32_t n = readTypes(m, descriptor, pos, close, o);

  if (opcode == kInvokeinterface) {
    // The count byte includes the receiver, so (IJ)V needs 4.
    if (cursor.u1At(o + 3) != n + 1) VerifyError::reportAtOffset(o, kInconsistentArgsCount, {});
    if (cursor.u1At(o + 4) != 0) VerifyError::reportAtOffset(o, kFourthByteZero, {});
  } else if (opcode == kInvokedynamic) {
    if (cursor.u1At(o + 3) != 0 || cursor.u1At(o + 4) != 0) {
      VerifyError::reportAtOffset(o, kIndyBytesZero, {});
    }
  }
  const bool isInit = name == "<init>";
  // After this test isInit implies invokespecial, which the receiver handling below relies on.
  if (!name.empty() && name[0] == '<' && !(isInit && opcode == kInvokespecial)) {
    VerifyError::reportAtOffset(o, kIllegalInternalCall, {});
  }

  ClassId host = model_->hostClass(self_);
  // Any other target must be a type that the host class, or without a host the current class, is
  // assignable to. An interface reference is then refused unless the host has it as a direct
  // supertype.
  if (opcode == kInvokespecial && !isInit && !isDirectSupertype(self_, r)) {
    bool interfaceRef =
        cf_->constantPool[static_cast<size_t>(index)].tag() == tags::INTERFACE_METHODREF;
    if (host != kNoClass) {
      const ReferenceTypeInfo* h = VT::ofClassName(model_->nameOf(host), host);
      if (h == nullptr) VerifyError::reportAtOffset(o, kHostNotAssignable, {});
      r->checkAssignableFrom(h, o, kHostNotAssignable, {});
      if (interfaceRef && !isDirectSupertype(host, r)) {
        VerifyError::reportAtOffset(o, kIndirectSuperinterface, {});
      }
    } else {
      r->checkAssignableFrom(VT::thisType(), o, kCurrentNotAssignable, {});
      if (interfaceRef) VerifyError::reportAtOffset(o, kIndirectSuperinterface, {});
    }
  }

  // The last slot is on top: (IJ)V pops the long's second slot, its first, then the int.
  for (int32_t i = n - 1; i >= 0; --i) f.popExpected(argumentTypes_[static_cast<size_t>(i)]);

  bool thisInitialized = false;
  if (opcode == kInvokestatic || opcode == kInvokedynamic) {
    // No receiver.
  } else if (isInit) {
    const VerificationTypeInfo* obj = f.popExpected(VT::referenceType);
    if (obj == VT::uninitializedThisType) {
      // Only the class's own constructors or its direct superclass's may
      // initialise `this`, so the superclass's invariants are established.
      if (!names(r, self_) && !names(r, model_->superclass(self_))) {
        VerifyError::reportAtOffset(o, kBadInitCall, {});
      }
      f.replaceAll(VT::uninitializedThisType, VT::thisType());
      thisInitialized = true;
    } else {
      if (!obj->isUninitialized()) VerifyError::reportAtOffset(o, kBadInitOperand, {});
      // The type carries the offset of the instruction that created the object. The class index is
      // read from the two bytes after it, high byte first, so 01 02 gives 258; the bounds test
      // keeps both bytes inside the code.
      int32_t p = static_cast<const UninitializedTypeInfo*>(obj)->offset();
      if (p < 0 || p + 2 >= m.codeLength()) VerifyError::reportAtOffset(o, kBadInitOperand, {});
      int32_t index2 =
          (m.bytes[static_cast<size_t>(p) + 1] << 8) | m.bytes[static_cast<size_t>(p) + 2];
      checkCpTag(index2, 0x80);
      const ReferenceTypeInfo* created = classConstant(index2);
      // Unlike for `this`, a superclass constructor is not enough: the call must name the created
      // class itself.
      if (!created->equals(r) && created != r) VerifyError::reportAtOffset(o, kWrongInit, {});
      if (isSuperclassName(r->classRef()) && r->isObject()) {
        ClassId target = static_cast<const ObjectTypeInfo*>(r)->resolve();
        if (target != kNoClass) {
          VerifierClassModel::MemberInfo member =
              model_->findMemberInSupers(target, name, descriptor, true);
          if (member.found && member.isProtected && member.declaringClass != kNoClass &&
              !model_->samePackage(member.declaringClass, self_)) {
            VT::thisType()->checkAssignableFrom(created, o, kBadProtectedInit, {});
          }
        }
      }
      // Copies left by dup share this type, so they become initialized together with the popped
      // one.
      f.replaceAll(obj, created);
    }
  } else if (opcode == kInvokespecial) {
    // The receiver is checked against the current or host class, not against r, so a value known
    // only as the superclass is rejected.
    if (host != kNoClass) {
      const ReferenceTypeInfo* h = VT::ofClassName(model_->nameOf(host), host);
      f.popExpected(h == nullptr ? VT::thisType() : h);
    } else {
      f.popExpected(VT::thisType());
    }
  } else if (opcode == kInvokevirtual) {
    const VerificationTypeInfo* obj = f.popExpected(r);
    if (obj != VT::thisType() && isSuperclassName(r->classRef()) && r->isObject()) {
      ClassId target = static_cast<const ObjectTypeInfo*>(r)->resolve();
      // Arrays are let through for clone on objectType(), since they inherit it from a class in
      // another package and could not be assignable to the current class.
      if (needsProtectedCheck(target, name, descriptor, true) &&
          !(r == VT::objectType() && obj->isTag19() && name == "clone")) {
        VT::thisType()->checkAssignableFrom(obj, o, kBadProtectedInvoke, {});
      }
    }
  } else {
    f.popExpected(r);
  }

  if (close + 1 < descriptor.size() && descriptor[close + 1] != 'V') {
    if (isInit) VerifyError::reportAtOffset(o, kInitMustReturnVoid, {});
    size_t rpos = close + 1;
    int32_t k = readTypes(m, descriptor, rpos, descriptor.size(), o);
    if (k == 1) {
      f.push(argumentTypes_[0]);
    } else if (k == 2) {
      f.push2(argumentTypes_[0], argumentTypes_[1]);
    }
  }
  return thisInitialized;
}

}  // namespace qjit::verifier

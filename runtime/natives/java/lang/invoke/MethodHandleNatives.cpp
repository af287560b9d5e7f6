/*
 * Turns a symbolic member (class, name, descriptor and reference kind) into a concrete one and
 * writes the result back into the same MemberName. resolve finds the object's fields with
 * fieldsOf, gets the descriptor text with descriptorOf, lets BCInstrResolver search, and asks for
 * an entry address if the member is a method. The object is written only after all of this has
 * succeeded, so a failed attempt leaves it unresolved. The two reflective invoke natives just
 * raise an exception.
 */
#include "runtime/natives/java/lang/invoke/MethodHandleNatives.h"

#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/classload/resolve/BCInstrResolver.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::natives::lang::invoke {

namespace {

using classload::resolve::BCInstrResolver;
using excepts::ExceptionCode;
using excepts::StandardExceptions;
using typedesc::classobj::ClassObject;

// Layout of the flags word: the modifiers in the low 16 bits, the sort of member in bits 16 to 19,
// the reference kind in bits 24 to 27. A static method (kind 6) with modifiers 0x9 is 0x06010009.
constexpr int32_t IS_METHOD = 0x10000;
constexpr int32_t IS_CONSTRUCTOR = 0x20000;
constexpr int32_t IS_FIELD = 0x40000;
constexpr int32_t ALL_KINDS = 0xF0000;
constexpr int32_t kKindShift = 24;
constexpr int32_t kKindMask = 0xF;

// Offsets of MemberName's fields, looked up on the object's class.
struct Fields {
  int32_t clazz, name, type, flags, entryPoint, slot;
};

// Fills all six offsets even when one is missing, so they may be used only after a true answer.
bool fieldsOf(uint64_t member, Fields* f) noexcept {
  f->clazz = classload::LibraryObjects::instanceFieldOffsetOf(member, "clazz", "Ljava/lang/Class;");
  f->name = classload::LibraryObjects::instanceFieldOffsetOf(member, "name", "Ljava/lang/String;");
  f->type = classload::LibraryObjects::instanceFieldOffsetOf(member, "type", "Ljava/lang/Object;");
  f->flags = classload::LibraryObjects::instanceFieldOffsetOf(member, "flags", "I");
  f->entryPoint = classload::LibraryObjects::instanceFieldOffsetOf(member, "entryPoint", "J");
  f->slot = classload::LibraryObjects::instanceFieldOffsetOf(member, "slot", "I");
  return f->clazz >= 0 && f->name >= 0 && f->type >= 0 && f->flags >= 0 && f->entryPoint >= 0 &&
         f->slot >= 0;
}

// The descriptor text of the member's type: our library hands the kernel
// a String (a method's or a field's descriptor).
void descriptorOf(uint64_t type, util::BStringBuffer* out) noexcept {
  const auto* typeClass = reinterpret_cast<const typedesc::ElemTypeDesc*>(
      jobject::JavaObj::headerOfReference(type)->typeDesc);
  const auto* stringClass = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::String);
  // Comparing descriptors by identity is enough because String is final and has no subclasses. The
  // text is "(I)V" for a method or "I" for a field, say; an object of another class is a runtime
  // error. The caller must have ruled out null, as the header is read first.
  if (static_cast<const void*>(typeClass) != static_cast<const void*>(stringClass)) {
    QKRN_RUNTIME_ERROR("unrecognized type");
  }
  out->appendJavaStringUtf(type);
}

}  // namespace

uint64_t MethodHandleNatives::resolve(thread::ExecEnv* env, uint64_t self,
                                      uint64_t caller) noexcept {
  if (self == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  Fields f;
  if (!fieldsOf(self, &f)) QKRN_RUNTIME_ERROR("java.lang.invoke.MemberName lacks its fields");
  // Either value marks a member that is already resolved. Fields keep an entry of 0, so for them
  // the slot decides. Slot 0 counts as resolved, which means that a new MemberName must carry a
  // negative slot.
  if (*classload::LibraryObjects::field<int32_t>(self, f.slot) >= 0 ||
      *classload::LibraryObjects::field<int64_t>(self, f.entryPoint) != 0) {
    return self;
  }
  uint64_t clazz = *classload::LibraryObjects::field<uint64_t>(self, f.clazz);
  const uint64_t name = *classload::LibraryObjects::field<uint64_t>(self, f.name);
  const uint64_t type = *classload::LibraryObjects::field<uint64_t>(self, f.type);
  if (clazz == 0 || name == 0 || type == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::IllegalArgumentException,
                                  "nothing to resolve");
    return 0;
  }
  const int32_t flags = *classload::LibraryObjects::field<int32_t>(self, f.flags);
  typedesc::TypeDesc* td = ClassObject::ensureCompiled(env, ClassObject::fromReference(clazz));
  if (td == nullptr) return 0;
  // A primitive type has no members, so the search is skipped and the flags only choose which
  // error is raised. The field bit is tested first.
  if (td->isPrimitive()) {
    if ((flags & IS_FIELD) != 0) {
      StandardExceptions::throwCode(env, ExceptionCode::NoSuchFieldError,
                                    "field resolution failed");
    } else if ((flags & (IS_METHOD | IS_CONSTRUCTOR)) != 0) {
      StandardExceptions::throwCode(env, ExceptionCode::NoSuchMethodError,
                                    "method resolution failed");
    } else {
      StandardExceptions::throwCode(env, ExceptionCode::LinkageError, "resolution failed");
    }
    return 0;
  }
  // Arrays take their methods from Object, so hashCode on int[] is searched in Object. Both td and
  // clazz change, to keep the interface test and the resolver on the same class.
  if (td->isArray()) {
    td = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object)->asTypeDesc();
    clazz = reflect::ReflectionObjects::classObjectOf(td);
  }
  // For flags 0x09010000 the shift gives 9, an interface call. The mask also drops the bits above
  // the kind, including the sign bits that the shift brings in.
  const int32_t kind = (flags >> kKindShift) & kKindMask;
  // Reference kinds 5 to 9 are the method ones, constructors (8) included; 1 to 4 are field
  // accesses.
  const bool methodKind = kind >= 5 && kind <= 9;
  util::BStringBuffer nameText;
  nameText.appendJavaStringUtf(name);
  util::BStringBuffer descriptor;
  descriptorOf(type, &descriptor);
  const int32_t code = BCInstrResolver::kindOfReferenceKind(kind);
  classload::resolve::ResolvedMember member;
  // Stays false for field kinds even when the class is an interface.
  const bool onInterface = methodKind && td->isInterface();
  const bool found = BCInstrResolver::resolve(env, &member, code, onInterface, clazz, caller,
                                              nameText.chars(), descriptor.chars()) != nullptr;
  // Both buffers are released before the result is tested, so that the failing path frees them
  // too. They cannot go earlier, since the resolver reads their text.
  nameText.free();
  descriptor.free();
  if (!found) return 0;
  // Stays 0 for a field. A method without an entry address counts as a failure, and it is found
  // out here, before the first write to the object. The writes then replace the class by the
  // member's actual owner and the old modifier bits by the resolved ones.
  uint64_t entry = 0;
  if (methodKind) {
    entry = BCInstrResolver::methodEntry(env, code, member.ownerDesc(), member.index);
    if (entry == 0) return 0;
  }
  *classload::LibraryObjects::field<uint64_t>(self, f.clazz) = member.owner;
  *classload::LibraryObjects::field<int32_t>(self, f.flags) =
      (kind << kKindShift) | (flags & ALL_KINDS) | member.modifiers;
  *classload::LibraryObjects::field<int32_t>(self, f.slot) = member.index;
  *classload::LibraryObjects::field<uint64_t>(self, f.entryPoint) = entry;
  return self;
}

// A reflective call brings no call-site descriptor to match against the handle's type, so the
// arguments are ignored and the call is refused. The 0 only fills the return value beside the
// raised exception.
uint64_t MethodHandleNatives::invokeExactReflectively(thread::ExecEnv* env, uint64_t,
                                                      uint64_t) noexcept {
  classload::ClassLoadingErrors::raise(env, "java.lang.UnsupportedOperationException",
                                       "MethodHandle.invokeExact cannot be invoked reflectively");
  return 0;
}

// Refused for the same reason as invokeExact, with its own message.
uint64_t MethodHandleNatives::invokeReflectively(thread::ExecEnv* env, uint64_t,
                                                 uint64_t) noexcept {
  classload::ClassLoadingErrors::raise(env, "java.lang.UnsupportedOperationException",
                                       "MethodHandle.invoke cannot be invoked reflectively");
  return 0;
}

}  // namespace qkrn::natives::lang::invoke

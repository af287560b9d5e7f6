/*
 * Answers queries about a Java class from the runtime's type metadata. Most methods go from the
 * Class object through typeOf to a type descriptor, which may compile the class first, read the
 * metadata there, and turn related types back into Class objects with classOf or classAt. The
 * field, method and constructor lists share declaredMembers, which differs per query only in its
 * filter and its factory. A result of 0 means either a plain null or false, or a failure with an
 * exception pending in env, so callers have to look at env to tell them apart.
 */
#include "runtime/natives/java/lang/ClassNatives.h"

#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/reflect/AnnotationBytes.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/AssertionDirectives.h"

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using jobject::JavaObj;
using jobject::JavaString;
using typedesc::ArrayTypeDesc;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;
using typedesc::TypeDesc;
namespace classobj = typedesc::classobj;

void* bodyOf(uint64_t classObject) noexcept {
  return JavaObj::fromReference(classObject);
}

// The class's descriptor, compiling a class defined at run time first; null
// with the compiler's exception pending.
TypeDesc* typeOf(thread::ExecEnv* env, uint64_t self) noexcept {
  return classobj::ClassObject::ensureCompiled(env, bodyOf(self));
}

// Dimension 0 asks for the class of td itself, not of an array of it.
uint64_t classOf(const TypeDesc* td) noexcept {
  return VR_GetClassObject(const_cast<TypeDesc*>(td), 0);
}

// Gives the array class with dims dimensions around elem: int with dims 2 is int[][].
uint64_t classOf(const TypeDesc* elem, uint32_t dims) noexcept {
  return VR_GetClassObject(const_cast<TypeDesc*>(elem), dims);
}

// A new Class[] of n elements; 0 with the allocation's exception pending.
uint64_t newClassArray(thread::ExecEnv* env, int32_t n) noexcept {
  return memory::jalloc::Allocator::newArray(
      env, reinterpret_cast<const TypeDesc*>(CoreTypeDescs::getClass(CoreClass::Class)), n);
}

// For arrays of references only, with 8-byte slots. Neither null nor the index is checked, so
// callers test the allocation for 0 first and stay within its length.
uint64_t* elementsOf(uint64_t array) noexcept {
  return reinterpret_cast<uint64_t*>(
      reinterpret_cast<jobject::JavaArray*>(JavaObj::fromReference(array))->firstElement());
}

constexpr uint32_t kVisibleModifiers = 0x761f;
constexpr uint16_t kPublic = 0x0001;

using reflect::ReflectClass;
using reflect::ReflectionObjects;

// The members of one kind that pass `passes`, as a new array of their
// reflection objects made by `make`; 0 with the exception pending.
template <typename Passes, typename Make>
uint64_t declaredMembers(thread::ExecEnv* env, uint64_t self, ReflectClass kind, bool fields,
                         Passes passes, Make make) noexcept {
  // Runs in two passes over the member table: the first counts the matches, the second creates the
  // objects. With five fields of which two pass, the array has length 2 and k goes from 0 to 2
  // while i walks all five.
  TypeDesc* type = typeOf(env, self);
  if (type == nullptr) return 0;
  ClassTypeDesc* element = ReflectionObjects::reflectClass(env, kind);
  if (element == nullptr) return 0;
  // Constructors exist for classes only, so an interface gives an empty array for them but not for
  // fields or methods. Primitive and array types give an empty array for all three kinds.
  const bool has = kind == ReflectClass::Constructor ? type->isClass() : type->isClassOrInterface();
  if (!has) {
    return memory::jalloc::Allocator::newArray(env, reinterpret_cast<const TypeDesc*>(element), 0);
  }
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  // The class is linked before its member tables are read. A failed link returns 0, not an empty
  // array, so it cannot be taken for a class without members.
  if (!classload::ClassLinking::ensureLinked(env, td)) return 0;
  const uint32_t total =
      fields ? typedesc::Members::fieldNum(td) : typedesc::Members::methodNum(td);
  int32_t count = 0;
  // The filter has to give the same answer for a member in both passes, or the array would end
  // with null elements or lack members.
  for (uint32_t i = 0; i < total; ++i) count += passes(td, i) ? 1 : 0;
  const uint64_t array =
      memory::jalloc::Allocator::newArray(env, reinterpret_cast<const TypeDesc*>(element), count);
  if (array == 0) return 0;
  int32_t k = 0;
  // The test on k keeps the stores inside the array.
  for (uint32_t i = 0; i < total && k < count; ++i) {
    if (!passes(td, i)) continue;
    const uint64_t member = make(td, i);
    // One member that cannot be created gives up the whole list; a partly filled array is never
    // returned.
    if (member == 0) return 0;
    elementsOf(array)[k++] = member;
  }
  return array;
}

// The class object of the type at a types-table index of td, an absent
// type resolved first; 0 with the resolution's exception pending.
uint64_t classAt(thread::ExecEnv* env, ClassOrInterfTypeDesc* td, uint16_t index) noexcept {
  TypeDesc* type = typedesc::TypesTable::typeAt(reinterpret_cast<uint64_t*>(td->typesTable), index);
  if (type == nullptr) {
    // An exception raised by the resolution says more about the cause and is kept.
    // NoClassDefFoundError is thrown only when none is pending, so that a 0 result comes with an
    // exception either way.
    if (StandardExceptions::pending(env) == 0) {
      StandardExceptions::throwCode(env, ExceptionCode::NoClassDefFoundError);
    }
    return 0;
  }
  return ReflectionObjects::classObjectOf(type);
}

// The class's descriptor when it is a class or interface; null for
// primitive and array types, and with the compiler's exception pending.
ClassOrInterfTypeDesc* classOrInterfaceOf(thread::ExecEnv* env, uint64_t self) noexcept {
  // Null has two meanings here. A caller that must separate a primitive or array type from a
  // failure has to look at env->exceptionObj, as getDeclaredClasses0 does.
  TypeDesc* td = typeOf(env, self);
  return td != nullptr && td->isClassOrInterface() ? reinterpret_cast<ClassOrInterfTypeDesc*>(td)
                                                   : nullptr;
}

}  // namespace

uint64_t ClassNatives::getName0(thread::ExecEnv* env, uint64_t self) noexcept {
  // The name is read from the Class object without going through typeOf, so asking for it does not
  // compile the class.
  const uint64_t name = JavaString::newStringUTF(env, classobj::ClassObject::nameOf(bodyOf(self)));
  if (name == 0) return 0;
  // Interning makes repeated calls return the same String object, so names can be compared by
  // identity.
  return jobject::strings::StringPool::intern(env, name);
}

uint64_t ClassNatives::getClassLoader0(thread::ExecEnv*, uint64_t self) noexcept {
  return classobj::ClassObject::getClassLoader(bodyOf(self));
}

int32_t ClassNatives::getModifiers(thread::ExecEnv* env, uint64_t self) noexcept {
  const TypeDesc* td = typeOf(env, self);
  if (td == nullptr) return 0;
  const uint32_t modifiers = classobj::ClassObject::classModifiers(td);
  // The mask applies to classes and interfaces only; primitive and array types keep their
  // modifiers whole. It leaves out bit 0x0020, for example, so 0x0021 becomes 0x0001.
  return static_cast<int32_t>(td->isClassOrInterface() ? modifiers & kVisibleModifiers : modifiers);
}

// Like isPrimitive, this is answered from the Class object without typeOf, so no compilation
// failure can occur. isInterface does need the descriptor.
uint8_t ClassNatives::isArray(thread::ExecEnv*, uint64_t self) noexcept {
  return classobj::ClassObject::isArray(bodyOf(self)) ? 1 : 0;
}

uint8_t ClassNatives::isPrimitive(thread::ExecEnv*, uint64_t self) noexcept {
  return classobj::ClassObject::isPrimitive(bodyOf(self)) ? 1 : 0;
}

uint8_t ClassNatives::isInterface(thread::ExecEnv* env, uint64_t self) noexcept {
  const TypeDesc* td = typeOf(env, self);
  // A failed typeOf also gives 0, with its exception pending.
  return td != nullptr && td->isInterface() ? 1 : 0;
}

uint64_t ClassNatives::getComponentType(thread::ExecEnv* env, uint64_t self) noexcept {
  const TypeDesc* td = typeOf(env, self);
  if (td == nullptr || !td->isArray()) return 0;
  const auto* array = reinterpret_cast<const ArrayTypeDesc*>(td);
  // One dimension is taken off. For int[][][] dimNum is 3, so the result is int with 2 dimensions,
  // int[][]; for int[] nothing is left to wrap and the element's own class is returned.
  if (array->dimNum == 1) return classOf(array->elemTypeDesc());
  return classOf(array->elemTypeDesc(), array->dimNum - 1u);
}

uint64_t ClassNatives::getSuperclass(thread::ExecEnv* env, uint64_t self) noexcept {
  const TypeDesc* td = typeOf(env, self);
  if (td == nullptr) return 0;
  ClassTypeDesc* object = CoreTypeDescs::getClass(CoreClass::Object);
  // Every array type has Object as its superclass, whatever its element type.
  if (td->isArray()) return classOf(reinterpret_cast<const TypeDesc*>(object));
  // Interfaces and primitive types have no superclass and give null, without an exception.
  if (!td->isClass()) return 0;
  const ClassTypeDesc* super = reinterpret_cast<const ClassTypeDesc*>(td)->superclass(object);
  // A null descriptor means the class has no superclass, as for Object itself.
  return super == nullptr ? 0 : classOf(reinterpret_cast<const TypeDesc*>(super));
}

uint64_t ClassNatives::getInterfaces0(thread::ExecEnv* env, uint64_t self) noexcept {
  TypeDesc* td = typeOf(env, self);
  if (td == nullptr) return 0;
  if (td->isPrimitive()) return newClassArray(env, 0);
  // Array types implement exactly these two interfaces, reported in this order.
  if (td->isArray()) {
    const uint64_t result = newClassArray(env, 2);
    if (result == 0) return 0;
    elementsOf(result)[0] =
        classOf(reinterpret_cast<const TypeDesc*>(CoreTypeDescs::get(CoreClass::Cloneable)));
    elementsOf(result)[1] =
        classOf(reinterpret_cast<const TypeDesc*>(CoreTypeDescs::get(CoreClass::Serializable)));
    return result;
  }
  // Primitive and array types have returned above, so any kind other than a class or interface is
  // an error in the runtime's own data and not something to report to Java code.
  if (!td->isClassOrInterface()) {
    QKRN_RUNTIME_ERROR("Unexpected TD kind %d", static_cast<int>(td->tag));
  }
  auto* c = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  // Only the direct interfaces are listed; those inherited from a superclass or from another
  // interface are left to the caller.
  const uint32_t n = classload::ClassLinking::directSuperInterfaceCount(c);
  const uint64_t result = newClassArray(env, static_cast<int32_t>(n));
  if (result == 0) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    const ClassOrInterfTypeDesc* super = classload::ClassLinking::directSuperInterface(c, i);
    elementsOf(result)[i] =
        super == nullptr ? 0 : classOf(reinterpret_cast<const TypeDesc*>(super));
  }
  return result;
}

uint8_t ClassNatives::isInstance(thread::ExecEnv* env, uint64_t self, uint64_t object) noexcept {
  // The check below also accepts null, while isInstance has to answer false for it, so null is
  // handled first.
  if (object == 0) return 0;
  const TypeDesc* td = typeOf(env, self);
  return td != nullptr && typechecks::TypeChecks::isNullOrInstance(object, td) ? 1 : 0;
}

uint8_t ClassNatives::isAssignableFrom(thread::ExecEnv* env, uint64_t self,
                                       uint64_t other) noexcept {
  if (other == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  // Both descriptors are fetched before the comparison, this class first, so if both would fail
  // its exception is the one reported.
  const TypeDesc* to = typeOf(env, self);
  if (to == nullptr) return 0;
  const TypeDesc* from = typeOf(env, other);
  if (from == nullptr) return 0;
  // The argument order matters: the question is whether other is a subtype of this class, as in
  // Object.isAssignableFrom(String), which is true.
  return typechecks::TypeChecks::isSubtype(from, to) ? 1 : 0;
}

uint64_t ClassNatives::getPrimitiveClass(thread::ExecEnv*, uint64_t name) noexcept {
  if (name == 0) return 0;
  const int32_t n = JavaString::count(name);
  const uint16_t* chars = JavaString::chars(name);
  // Names are compared by length first and then character by character, UTF-16 units against
  // bytes. For "int" only candidates of length 3 reach the inner loop. A name that matches none of
  // them gives null without an exception.
  for (uint32_t code = 0; code < typedesc::builtin::PrimTypeCode::COUNT; ++code) {
    const char* candidate = typedesc::builtin::PrimTypeCode::name(code);
    if (static_cast<int32_t>(std::strlen(candidate)) != n) continue;
    bool same = true;
    // The cast to uint8_t keeps a byte above 127 from being sign-extended before the comparison.
    for (int32_t i = 0; i < n && same; ++i) same = chars[i] == static_cast<uint8_t>(candidate[i]);
    if (same) {
      return classOf(
          reinterpret_cast<const TypeDesc*>(typedesc::builtin::PrimTypeCode::typeDescOf(code)));
    }
  }
  return 0;
}

uint64_t ClassNatives::forName0(thread::ExecEnv* env, uint64_t name, uint8_t initialize,
                                uint64_t loader, uint64_t) noexcept {
  if (name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  util::BStringBuffer text;
  text.appendJavaString(name);
  uint64_t cls = 0;
  // Class.forName takes names with dots only. "java/lang/String" must fail with the name as given,
  // so it is stopped before loadClass sees it.
  if (std::strchr(text.chars(), '/') != nullptr) {
    StandardExceptions::throwCode(env, ExceptionCode::ClassNotFoundException, text.chars());
  } else {
    cls = classload::ClassLoading::loadClass(env, loader, text.chars());
  }
  // The buffer also supplies the exception's message, so it can be freed only after both branches.
  text.free();
  // Loading without initialization ends here, as does a failed load with its exception still
  // pending.
  if (cls == 0 || initialize == 0) return cls;
  TypeDesc* td = typeOf(env, cls);
  if (td == nullptr) return 0;
  // Primitive and array types have no static initializer to run.
  if (td->isClassOrInterface()) {
    auto* c = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
    // The flag saves the call for a class that is already initialized. If initialization fails,
    // the class is withheld and the exception stays pending, although loading itself succeeded.
    if (c->initialized == 0 && !classload::ClassInitialization::ensureInitialized(env, c)) return 0;
  }
  return cls;
}

uint64_t ClassNatives::getProtectionDomain0(thread::ExecEnv*, uint64_t self) noexcept {
  return classobj::ClassObject::getProtectionDomain(bodyOf(self));
}

uint64_t ClassNatives::getGenericSignature0(thread::ExecEnv* env, uint64_t self) noexcept {
  TypeDesc* td = typeOf(env, self);
  if (td == nullptr || !td->isClassOrInterface()) return 0;
  auto* cls = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  const uint32_t ref = typedesc::Members::genericSignature(cls, 0);
  // A class without a generic signature answers null, not an empty string.
  if (ref == typedesc::StringRef::EMPTY) return 0;
  // The reference has meaning only together with the component the class belongs to, so both are
  // passed.
  return JavaString::newStringFromBytes(
      env, ref, reinterpret_cast<const bincomps::ComponentDescriptor*>(cls->compDesc));
}

namespace {

// Shared by the two annotation queries, which differ only in the block they ask for. Primitive and
// array types have no annotation bytes and give null.
uint64_t rawAnnotationsOf(thread::ExecEnv* env, uint64_t self,
                          reflect::AnnotationBytes::Block block) noexcept {
  TypeDesc* td = typeOf(env, self);
  if (td == nullptr || !td->isClassOrInterface()) return 0;
  return reflect::AnnotationBytes::ofClass(env, reinterpret_cast<ClassOrInterfTypeDesc*>(td),
                                           block);
}

}  // namespace

uint64_t ClassNatives::getRawAnnotations(thread::ExecEnv* env, uint64_t self) noexcept {
  return rawAnnotationsOf(env, self, reflect::AnnotationBytes::Block::Annotations);
}

uint64_t ClassNatives::getRawTypeAnnotations(thread::ExecEnv* env, uint64_t self) noexcept {
  return rawAnnotationsOf(env, self, reflect::AnnotationBytes::Block::TypeAnnotations);
}

uint64_t ClassNatives::getSigners(thread::ExecEnv* env, uint64_t self) noexcept {
  const uint64_t signers = classobj::ClassObject::field(bodyOf(self), classobj::ClassBody::SIGNERS);
  if (signers == 0) return 0;
  // A copy: the caller may change it without changing the class's signers.
  if (!JavaObj::isArray(JavaObj::fromReference(signers))) {
    StandardExceptions::throwCode(env, ExceptionCode::ClassCastException);
    return 0;
  }
  return memory::jalloc::Allocator::cloneArray(env, signers);
}

// The reference is stored as given, neither copied nor checked. getSigners makes up for both when
// it reads the field: it tests for an array and returns a clone.
void ClassNatives::setSigners(thread::ExecEnv*, uint64_t self, uint64_t signers) noexcept {
  classobj::ClassObject::field(bodyOf(self), classobj::ClassBody::SIGNERS) = signers;
}

// The first directive that matches decides, so the order of the list sets the priority. The name
// is expected in dotted form. If nothing matches, classes of the boot loader take the system
// default and all others the general one.
bool ClassNatives::assertionStatusOf(const char* name, bool bootLoader) noexcept {
  const size_t length = std::strlen(name);
  for (const vmopts::AssertionDirective* d = vmopts::AssertionDirectives::head(); d != nullptr;
       d = d->next) {
    const size_t n = std::strlen(d->name);
    bool matches;
    if (!d->isPackage) {
      matches = std::strcmp(name, d->name) == 0;
    } else if (n == 0) {
      // The unnamed package: classes without a package only.
      matches = std::strchr(name, '.') == nullptr;
    } else {
      // A package directive covers its subpackages too: "a.b" matches "a.b.C" and "a.b.c.D". The
      // test for the dot keeps it from matching "a.bc.D", which merely begins with the same
      // letters.
      matches = length > n && std::strncmp(name, d->name, n) == 0 && name[n] == '.';
    }
    if (matches) return d->enabled;
  }
  return bootLoader ? vmopts::AssertionDirectives::systemStatus()
                    : vmopts::AssertionDirectives::defaultStatus();
}

uint8_t ClassNatives::desiredAssertionStatus0(thread::ExecEnv* env, uint64_t cls) noexcept {
  if (cls == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  const TypeDesc* td = typeOf(env, cls);
  // Primitive and array types contain no assertions, so they answer false without consulting the
  // directives.
  if (td == nullptr || !td->isClassOrInterface()) return 0;
  // A class with no loader object comes from the boot loader, which selects the default used when
  // no directive matches.
  const bool boot = classobj::ClassObject::getClassLoader(bodyOf(cls)) == 0;
  return assertionStatusOf(classobj::ClassObject::nameOf(bodyOf(cls)), boot) ? 1 : 0;
}

uint64_t ClassNatives::getDeclaredFields0(thread::ExecEnv* env, uint64_t self,
                                          uint8_t publicOnly) noexcept {
  // With publicOnly set, only public fields declared by this class are returned; inherited ones
  // are not searched.
  return declaredMembers(
      env, self, ReflectClass::Field, true,
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        // Fields the compiler added for itself have no reflection record.
        return typedesc::Members::isReflected(td, i) &&
               (publicOnly == 0 || (typedesc::Members::fieldModifiers(td, i) & kPublic) != 0);
      },
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        return ReflectionObjects::newField(env, td, i);
      });
}

uint64_t ClassNatives::getDeclaredMethods0(thread::ExecEnv* env, uint64_t self,
                                           uint8_t publicOnly) noexcept {
  return declaredMembers(
      env, self, ReflectClass::Method, false,
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        const uint16_t flags = typedesc::Members::methodModifiers(td, i);
        // Constructors share the method table and are removed here, as are entries flagged as not
        // declared. Both flags must be clear, so having either one excludes the entry.
        return (flags & (ReflectionObjects::CONSTRUCTOR_FLAG |
                         ReflectionObjects::NOT_DECLARED_FLAG)) == 0 &&
               (publicOnly == 0 || (flags & kPublic) != 0);
      },
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        return ReflectionObjects::newMethod(env, td, i);
      });
}

uint64_t ClassNatives::getDeclaredConstructors0(thread::ExecEnv* env, uint64_t self,
                                                uint8_t publicOnly) noexcept {
  return declaredMembers(
      env, self, ReflectClass::Constructor, false,
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        const uint16_t flags = typedesc::Members::methodModifiers(td, i);
        // The opposite constructor test to getDeclaredMethods0 with the same exclusion of
        // undeclared entries, so no table entry can appear in both lists.
        return (flags & ReflectionObjects::CONSTRUCTOR_FLAG) != 0 &&
               (flags & ReflectionObjects::NOT_DECLARED_FLAG) == 0 &&
               (publicOnly == 0 || (flags & kPublic) != 0);
      },
      [&](ClassOrInterfTypeDesc* td, uint32_t i) {
        return ReflectionObjects::newConstructor(env, td, i);
      });
}

// Gets the constants by calling the class's own static values() method. Nothing here asks whether
// the class is an enum; a class without a matching method gives null without an exception.
uint64_t ClassNatives::enumValues0(thread::ExecEnv* env, uint64_t self) noexcept {
  TypeDesc* type = typeOf(env, self);
  if (type == nullptr || !type->isClass()) return 0;
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(type);
  // values() answers an array of the class itself: "()[L<internal name>;".
  util::BStringBuffer descriptor;
  descriptor.append("()[L");
  descriptor.append(classobj::ClassObject::nameOf(bodyOf(self)));
  descriptor.append(";");
  // The descriptor needs the internal form of the name: for a class a.Color the buffer turns from
  // "()[La.Color;" into "()[La/Color;". The parts added around the name contain no dots, so the
  // whole buffer can be scanned.
  for (char* c = const_cast<char*>(descriptor.chars()); *c != '\0'; ++c) {
    if (*c == '.') *c = '/';
  }
  const int32_t index = typedesc::Members::findDeclaredMethod(td, "values", descriptor.chars());
  descriptor.free();
  // The call below is made with CallKind::STATIC, so an instance method named values must not get
  // through.
  if (index < 0 ||
      (typedesc::Members::methodModifiers(td, static_cast<uint32_t>(index)) & 0x0008) == 0) {
    return 0;
  }
  // values() reads static state that the class initializer sets up, so initialization has to come
  // before the call.
  if (!classload::ClassInitialization::ensureInitialized(env, td)) return 0;
  jni::JNIMethodDesc* values = jni::JniIds::methodID(env, td, static_cast<uint32_t>(index), true);
  if (values == nullptr) return 0;
  uint64_t result = 0;
  jni::JNIMetaCall::call0(&result, env, values, jni::CallKind::STATIC, 0, jni::ArgsKind::JVALUES,
                          nullptr, nullptr);
  // The call stores a JNI reference, which has to be decoded into the object reference that the
  // other methods here return. It is used only when values() has thrown nothing.
  return env->exceptionObj != 0 ? 0 : jni::JNIReference::decode(result);
}

uint64_t ClassNatives::getDeclaringClass0(thread::ExecEnv* env, uint64_t self) noexcept {
  ClassOrInterfTypeDesc* td = classOrInterfaceOf(env, self);
  if (td == nullptr) return 0;
  const uint16_t index = typedesc::Members::declaringClassIndex(td);
  // Index 0 means that the class records no declaring class, so null is returned without resolving
  // anything.
  return index == 0 ? 0 : classAt(env, td, index);
}

uint64_t ClassNatives::getDeclaredClasses0(thread::ExecEnv* env, uint64_t self) noexcept {
  ClassOrInterfTypeDesc* td = classOrInterfaceOf(env, self);
  // A primitive or array type has no member classes and gives an empty array, while a failed
  // typeOf must give 0 and keep its exception.
  if (td == nullptr) return env->exceptionObj != 0 ? 0 : newClassArray(env, 0);
  const uint32_t n = typedesc::Members::memberClassNum(td);
  const uint64_t result = newClassArray(env, static_cast<int32_t>(n));
  if (result == 0) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t member = classAt(env, td, typedesc::Members::memberClass(td, i).clazz);
    // A member class that cannot be resolved fails the whole query with the exception from
    // classAt, and the array built so far is dropped.
    if (member == 0) return 0;
    elementsOf(result)[i] = member;
  }
  return result;
}

// The answer is an Object[3] holding the enclosing class, the method name and the method
// descriptor. Null means that the class records no enclosing method data, or that an exception is
// pending.
uint64_t ClassNatives::getEnclosingMethod0(thread::ExecEnv* env, uint64_t self) noexcept {
  ClassOrInterfTypeDesc* td = classOrInterfaceOf(env, self);
  typedesc::EnclosingMethodInfo info;
  if (td == nullptr || !typedesc::Members::enclosingMethod(td, &info)) return 0;
  const uint64_t enclosing = classAt(env, td, info.clazz);
  if (enclosing == 0) return 0;
  const auto* component = reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc);
  uint64_t name = 0;
  uint64_t descriptor = 0;
  // A class can be enclosed by another class without being inside one of its methods, as in a
  // field initializer. Name and descriptor then both stay null while the enclosing class is still
  // reported.
  if (info.name != typedesc::StringRef::EMPTY) {
    name = JavaString::newStringFromBytes(env, info.name, component);
    if (name == 0) return 0;
    descriptor = JavaString::newStringFromBytes(env, info.descriptor, component);
    if (descriptor == 0) return 0;
  }
  const uint64_t result = memory::jalloc::Allocator::newArray(
      env, reinterpret_cast<const TypeDesc*>(CoreTypeDescs::getClass(CoreClass::Object)), 3);
  if (result == 0) return 0;
  elementsOf(result)[0] = enclosing;
  elementsOf(result)[1] = name;
  elementsOf(result)[2] = descriptor;
  return result;
}

}  // namespace qkrn::natives::lang

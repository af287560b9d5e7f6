// Builds the java.lang.reflect objects of class members: Field, Method and
// Constructor, their fields written as the class library declares them
// (looked up by name). The JNI conversions ToReflectedField and
// ToReflectedMethod use them, and so do the declared-member natives.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
struct ClassTypeDesc;
struct TypeDesc;
}  // namespace qkrn::typedesc

namespace qkrn::natives::lang::reflect {

enum class ReflectClass : uint8_t { Field, Method, Constructor };

struct ReflectionObjects {
  // Flag bits of a method's modifier word beyond the Java ones.
  static constexpr uint16_t CONSTRUCTOR_FLAG = 0x4000;
  static constexpr uint16_t NOT_DECLARED_FLAG = 0x200;
  // The modifiers a reflection object shows.
  static constexpr uint16_t FIELD_MODIFIERS = 0x50df;
  static constexpr uint16_t METHOD_MODIFIERS = 0x1dff;

  // Each answers the new object (a reference) with clazz, slot (the member
  // index), the name, the types, the modifiers and the annotation bytes
  // (AnnotationBytes: annotations, a method's and constructor's
  // parameterAnnotations, a method's annotationDefault) set; 0 with the
  // exception pending (allocation, or a member type that cannot be
  // resolved).
  static uint64_t newField(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td,
                           uint32_t index) noexcept;
  static uint64_t newMethod(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td,
                            uint32_t index) noexcept;
  static uint64_t newConstructor(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td,
                                 uint32_t index) noexcept;

  // The library class of a reflection object (start-up's registration, else
  // the boot loader's class); null with the exception pending.
  static typedesc::ClassTypeDesc* reflectClass(thread::ExecEnv* ee, ReflectClass which) noexcept;
  // The declaring class and slot of a Field, Method or Constructor.
  static uint64_t declaringClassOf(uint64_t member) noexcept;
  static int32_t slotOf(uint64_t member) noexcept;
  // The class object of a type (an array type as its array class).
  static uint64_t classObjectOf(typedesc::TypeDesc* type) noexcept;
};

}  // namespace qkrn::natives::lang::reflect

// The natives of java.lang.Class that our class library declares: names,
// modifiers, kinds, supertypes, instance tests, primitive classes, signers,
// protection domains, assertion status and forName. A class defined at run
// time gets its type descriptor from the run-time compiler: the natives that
// need the descriptor compile the class first.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ClassNatives {
  // The class name as a new interned String.
  static uint64_t getName0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getClassLoader0(thread::ExecEnv* env, uint64_t self) noexcept;
  static int32_t getModifiers(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isArray(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isPrimitive(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isInterface(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getComponentType(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getSuperclass(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getInterfaces0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint8_t isInstance(thread::ExecEnv* env, uint64_t self, uint64_t object) noexcept;
  static uint8_t isAssignableFrom(thread::ExecEnv* env, uint64_t self, uint64_t other) noexcept;
  // The class of the primitive type of that name ("int", ..., "void"), else
  // null.
  static uint64_t getPrimitiveClass(thread::ExecEnv* env, uint64_t name) noexcept;
  static uint64_t forName0(thread::ExecEnv* env, uint64_t name, uint8_t initialize, uint64_t loader,
                           uint64_t caller) noexcept;
  static uint64_t getProtectionDomain0(thread::ExecEnv* env, uint64_t self) noexcept;
  // The class's generic signature as a new String; null when it has none,
  // and for primitive and array types.
  static uint64_t getGenericSignature0(thread::ExecEnv* env, uint64_t self) noexcept;
  // The class's visible annotations and visible type annotations as new
  // byte[]s in the library's self-contained form (AnnotationBytes); null
  // when the class has none, and for primitive and array types.
  static uint64_t getRawAnnotations(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getRawTypeAnnotations(thread::ExecEnv* env, uint64_t self) noexcept;
  // A copy of the signers array, or null.
  static uint64_t getSigners(thread::ExecEnv* env, uint64_t self) noexcept;
  static void setSigners(thread::ExecEnv* env, uint64_t self, uint64_t signers) noexcept;
  // The first matching assertion directive decides; a package directive
  // covers the package's subpackages, and the unnamed package's ("-ea:...")
  // only classes without a package. Without a match: the system default for
  // the boot loader's classes, the general default for the others.
  static uint8_t desiredAssertionStatus0(thread::ExecEnv* env, uint64_t cls) noexcept;
  // The class's own members as new Field[], Method[] and Constructor[] in
  // reflection-data order (with publicOnly only the public ones); a class
  // is linked first. Primitive and array types have none, and only a class
  // has constructors. Methods an interface gives a class without the class
  // declaring them are not shown.
  static uint64_t getDeclaredFields0(thread::ExecEnv* env, uint64_t self,
                                     uint8_t publicOnly) noexcept;
  static uint64_t getDeclaredMethods0(thread::ExecEnv* env, uint64_t self,
                                      uint8_t publicOnly) noexcept;
  static uint64_t getDeclaredConstructors0(thread::ExecEnv* env, uint64_t self,
                                           uint8_t publicOnly) noexcept;
  // The enum constants of the class: what its static values() answers (a
  // new array in declaration order), the class initialised first; null for
  // a class without values(), and for primitive and array types.
  static uint64_t enumValues0(thread::ExecEnv* env, uint64_t self) noexcept;
  // Nesting, from the class's nesting record; primitive and array types
  // have none. The declaring class of a member class (null for top-level,
  // local and anonymous classes); the member classes as a new Class[]; for
  // a local or anonymous class a new Object[3] {enclosing class, method
  // name, method descriptor}, the last two null for a class declared in an
  // initialiser, else null. A named class that cannot be resolved raises
  // what its resolution raises.
  static uint64_t getDeclaringClass0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getDeclaredClasses0(thread::ExecEnv* env, uint64_t self) noexcept;
  static uint64_t getEnclosingMethod0(thread::ExecEnv* env, uint64_t self) noexcept;
  // The same decision over a dotted class name.
  static bool assertionStatusOf(const char* dottedName, bool bootLoader) noexcept;
};

}  // namespace qkrn::natives::lang

// Access and overriding checks of class definition and linking, over class
// references. What a check needs to know of a class that the class object
// does not tell (its access flags, superclass, enclosing-class claims and
// declared methods) comes from ClassQueries, which the class-file parser's
// loading records and the type descriptors answer.
//
// Access checks always run (whatever the verification mode); subclasses of
// the boot loader's sun.reflect.MagicAccessorImpl are exempt (a class of
// that name from any other loader gives nothing), the null loader is not. An
// enclosing-class link counts only when the outer class lists the inner
// class with that outer class and both share a runtime package.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload::resolve {

// A resolved field or method: the class declaring it, its index in that
// class's reflection metadata and its Java modifiers. `conflict` is 1 when
// the interface-method selection found more than one non-abstract
// maximally-specific method.
struct ResolvedMember {
  uint64_t owner = 0;  // class reference
  int32_t index = -1;
  uint16_t modifiers = 0;
  uint8_t conflict = 0;

  typedesc::ClassOrInterfTypeDesc* ownerDesc() const noexcept;
};

struct ClassQueries {
  // The class's access flags (class file form).
  uint16_t (*accessFlags)(uint64_t cls) noexcept = nullptr;
  // The direct superclass, 0 for java.lang.Object and interfaces.
  uint64_t (*superclass)(uint64_t cls) noexcept = nullptr;
  // The outer class the class's own InnerClasses entry names, or 0.
  uint64_t (*declaredOuterClass)(uint64_t cls) noexcept = nullptr;
  // Whether `outer`'s InnerClasses lists `inner` with `outer` as its outer.
  bool (*listsInner)(uint64_t outer, uint64_t inner) noexcept = nullptr;
  // The modifiers of the method the class declares with that name and
  // descriptor, or -1.
  int32_t (*declaredMethod)(uint64_t cls, const char* name,
                            const char* descriptor) noexcept = nullptr;

  static constinit inline ClassQueries* current = nullptr;
};

struct Resolver {
  static constexpr uint16_t PUBLIC = 0x1, PRIVATE = 0x2, PROTECTED = 0x4, STATIC = 0x8,
                            FINAL = 0x10, INTERFACE = 0x200, COPY = 0x200, ABSTRACT = 0x400;
  static constexpr uint16_t FIELD_MODIFIERS = 0x50df, METHOD_MODIFIERS = 0x1dff;

  // ---- Look-ups in descriptor metadata: no access checks, nothing raised ----
  // Each answers `out` filled, or null when nothing is found.

  // The field by the Java field-resolution order: declared, then the direct
  // superinterfaces (recursively, in declaration order), then the superclass.
  static ResolvedMember* findField(ResolvedMember* out, typedesc::ClassOrInterfTypeDesc* td,
                                   const char* name, const char* descriptor) noexcept;
  // The method td declares; with `skipCopies`, entries standing for inherited
  // interface methods do not count.
  static ResolvedMember* findDeclaredMethod(ResolvedMember* out,
                                            typedesc::ClassOrInterfTypeDesc* td, const char* name,
                                            const char* descriptor, bool skipCopies) noexcept;
  // The class-method look-up: td and its superclasses (an interface: td,
  // then java.lang.Object), then the maximally-specific superinterface
  // methods.
  static ResolvedMember* findMethod(ResolvedMember* out, typedesc::ClassOrInterfTypeDesc* td,
                                    const char* name, const char* descriptor,
                                    bool skipCopies) noexcept;
  static ResolvedMember* findInterfaceMethod(ResolvedMember* out,
                                             typedesc::ClassOrInterfTypeDesc* td, const char* name,
                                             const char* descriptor) noexcept;
  // The non-static, non-private methods of td's superinterfaces, each once,
  // in the order of td's flattened superinterface list.
  static int32_t collectSuperinterfaceMethods(typedesc::ClassOrInterfTypeDesc* td, const char* name,
                                              const char* descriptor, ResolvedMember* found,
                                              int32_t capacity) noexcept;
  // The maximally-specific superinterface method: the first non-abstract
  // one (conflict 1 when another non-abstract one remains), else the first.
  static ResolvedMember* selectSuperinterfaceMethod(ResolvedMember* out,
                                                    typedesc::ClassOrInterfTypeDesc* td,
                                                    const char* name,
                                                    const char* descriptor) noexcept;

  // ---- Resolution with checks: null with the Java error pending ----
  // (Not found is NoSuchFieldError / NoSuchMethodError here.) `accessor` 0
  // skips the access and loader-constraint checks.
  static ResolvedMember* resolveField(thread::ExecEnv* ee, ResolvedMember* out, uint64_t accessor,
                                      uint64_t referenced, const char* name,
                                      const char* descriptor) noexcept;
  static ResolvedMember* resolveMethod(thread::ExecEnv* ee, ResolvedMember* out, uint64_t accessor,
                                       uint64_t referenced, const char* name, bool interfaceRef,
                                       const char* descriptor) noexcept;
  // Whether `accessor` may use `member`, named through `referenced`.
  static bool isMemberAccessible(uint64_t accessor, const ResolvedMember& member,
                                 uint64_t referenced) noexcept;
  // Whether `sub` is `cls` or reaches it along its superclass chain.
  static bool isSubclassOf(uint64_t sub, uint64_t cls) noexcept;
  // The descriptor of a class or interface, compiled first when the class
  // has none yet; null with the failure pending.
  static typedesc::ClassOrInterfTypeDesc* descriptorOf(thread::ExecEnv* ee, uint64_t cls) noexcept;

  // A found method: its owner and modifiers.
  struct Method {
    uint64_t owner;
    int32_t modifiers;
  };

  static bool isAccessible(uint64_t accessor, uint64_t target) noexcept;
  // False with IllegalAccessError (the target's name) pending.
  static bool checkAccess(thread::ExecEnv* ee, uint64_t accessor, uint64_t target) noexcept;
  static bool isSelfOrEnclosing(uint64_t accessor, uint64_t cls) noexcept;
  static uint64_t outermostClass(uint64_t cls) noexcept;
  static bool canOverride(uint64_t cls, uint64_t owner, int32_t modifiers) noexcept;
  // Same defining loader and same package name.
  static bool samePackage(uint64_t a, uint64_t b) noexcept;
  // A subclass of the boot loader's sun.reflect.MagicAccessorImpl, itself
  // defined by the boot loader or a reflection loader: only such classes
  // are exempt from access checks.
  static bool isMagicAccessor(uint64_t cls) noexcept;
  // Whether a class of this defining loader (a reference, 0 for the boot
  // loader) may claim the accessor exemption: the boot loader, or an
  // instance of the boot loader's sun.reflect.DelegatingClassLoader.
  static bool isReflectionLoader(uint64_t loader) noexcept;
  // The method of `superclass` or above that `cls` would override; owner 0
  // when there is none.
  static Method findOverridden(uint64_t cls, uint64_t superclass, const char* name,
                               const char* descriptor) noexcept;
  static Method findPublicInstanceMethod(uint64_t start, const char* name,
                                         const char* descriptor) noexcept;
  // False with VerifyError (a final method overridden) or LinkageError (a
  // loader constraint violated) pending.
  static bool checkOverrides(thread::ExecEnv* ee, uint64_t cls, uint64_t superclass,
                             const char* name, const char* descriptor) noexcept;
  static bool checkInheritedMethodConstraints(thread::ExecEnv* ee, uint64_t start, uint64_t cls,
                                              const char* name, const char* descriptor) noexcept;
};

}  // namespace qkrn::classload::resolve

// Access and overriding checks of class definition and linking, over class
// references. What a check needs to know of a class that the class object
// does not tell (its access flags, superclass, enclosing-class claims and
// declared methods) comes from ClassQueries, which the class-file parser's
// loading records and the type descriptors answer.
//
// Access checks always run (whatever the verification mode); subclasses of
// sun.reflect.MagicAccessorImpl are exempt, the null loader is not. An
// enclosing-class link counts only when the outer class lists the inner
// class with that outer class and both share a runtime package.
#pragma once

#include <cstdint>

namespace qkrn::classload::resolve {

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
                            FINAL = 0x10, COPY = 0x200;

  // A found method: its owner and modifiers.
  struct Method {
    uint64_t owner;
    int32_t modifiers;
  };

  static bool isAccessible(uint64_t accessor, uint64_t target) noexcept;
  // False with IllegalAccessError (the target's name) pending.
  static bool checkAccess(void* ee, uint64_t accessor, uint64_t target) noexcept;
  static bool isSelfOrEnclosing(uint64_t accessor, uint64_t cls) noexcept;
  static uint64_t outermostClass(uint64_t cls) noexcept;
  static bool canOverride(uint64_t cls, uint64_t owner, int32_t modifiers) noexcept;
  // Same defining loader and same package name.
  static bool samePackage(uint64_t a, uint64_t b) noexcept;
  static bool isMagicAccessor(uint64_t cls) noexcept;
  // The method of `superclass` or above that `cls` would override; owner 0
  // when there is none.
  static Method findOverridden(uint64_t cls, uint64_t superclass, const char* name,
                               const char* descriptor) noexcept;
  static Method findPublicInstanceMethod(uint64_t start, const char* name,
                                         const char* descriptor) noexcept;
  // False with VerifyError (a final method overridden) or LinkageError (a
  // loader constraint violated) pending.
  static bool checkOverrides(void* ee, uint64_t cls, uint64_t superclass, const char* name,
                             const char* descriptor) noexcept;
  static bool checkInheritedMethodConstraints(void* ee, uint64_t start, uint64_t cls,
                                              const char* name, const char* descriptor) noexcept;
};

}  // namespace qkrn::classload::resolve

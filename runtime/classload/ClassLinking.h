// Linking and initialisation of classes that have type descriptors.
//
// Linking runs the link-time assignability checks that could not be decided
// when the class was compiled, superclass and superinterfaces first; a
// failed check is recorded on the class and thrown again on every attempt.
// Initialisation follows the Java SE 8 procedure under the class object's
// monitor: one thread runs the static initialiser, others wait for it,
// uninterruptibly (an interrupt that arrives meanwhile is kept for later), a
// failure is final and later attempts see NoClassDefFoundError.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

// One link-time check: subtype and supertype entries of the class's types
// table, and the message recorded when the check fails. A record whose
// subtypeIndex is 0 ends the list.
struct LinkCheck {
  uint16_t subtypeIndex;
  uint16_t supertypeIndex;
  uint32_t message;  // member-name reference of the class's component
};
static_assert(sizeof(LinkCheck) == 8);

struct ClassLinking {
  // False with the failure pending (VerifyError, or a resolution's error).
  static bool link(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static bool ensureLinked(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static bool checkImports(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td,
                           const LinkCheck* record) noexcept;
  // The direct superclass (none for java.lang.Object and interfaces).
  static typedesc::ClassTypeDesc* superclassOf(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // Direct superinterface i, in declaration order.
  static uint32_t directSuperInterfaceCount(const typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static typedesc::ClassOrInterfTypeDesc* directSuperInterface(typedesc::ClassOrInterfTypeDesc* td,
                                                               uint32_t i) noexcept;
};

struct ClassInitialization {
  // The body of Q2J_INIT_CLASS: false with the failure pending.
  static bool initClass(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static bool ensureInitialized(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static void markFailed(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td) noexcept;
  static bool initDefaultSuperinterfaces(thread::ExecEnv* ee,
                                         typedesc::ClassOrInterfTypeDesc* td) noexcept;
};

}  // namespace qkrn::classload

// The entry compiled code reaches through its thunk, which keeps every
// register; failures stay pending for the thunk's adapter.
extern "C" void Q2J_INIT_CLASS(qkrn::thread::ExecEnv* ee,
                               qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept;

// The activation of a class for an access from compiled code (the code
// names the access, which the class's activation does not depend on yet):
// links the class and polls for a collection before it returns, also after
// a failure, which stays pending for the thunk to throw into the caller.
extern "C" void VRS_Activate_body(qkrn::thread::ExecEnv* ee,
                                  qkrn::typedesc::ClassOrInterfTypeDesc* td,
                                  int32_t activationCode) noexcept;

// Linking the native methods of compiled classes. Native method i of a class
// is called through code-table slot vmtLen + i; until it is linked that slot
// holds the method's link stub, whose copy waits in the saved slot
// vmtLen + nativeNum + i (0 when the method cannot be linked). Linking finds
// the implementation by its JNI names, short then long, and stores its
// address in the slot.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::nativelibs {

// One native method of a class: member-name references of its component.
struct NativeMethodDesc {
  uint32_t name;
  uint32_t signature;
  uint32_t unused;
};
static_assert(sizeof(NativeMethodDesc) == 12);

struct NativeMethodsLinking {
  // Appends a name in JNI mangled form: ASCII letters and digits stay, '.'
  // and '/' become '_', '_' "_1", ';' "_2", '[' "_3", any other UTF-16 unit
  // "_0" and four lower-case hexadecimal digits.
  static void appendMangled(util::BStringBuffer& out, const char* text, const char* end) noexcept;
  // "Java_" + class + "_" + method.
  static void shortName(util::BStringBuffer& out, const char* className,
                        const char* methodName) noexcept;
  // The short name + "__" + the mangled parameter part of the descriptor.
  static void longName(util::BStringBuffer& out, const char* className, const char* methodName,
                       const char* descriptor) noexcept;

  // Finds native method `index` of the class by its JNI names through its
  // defining loader, stores the address in its slot and answers it; 0 with
  // UnsatisfiedLinkError pending when neither name is found.
  static void* linkNativeMethod(thread::ExecEnv* ee, uint32_t nativeIndex,
                                typedesc::ClassTypeDesc* td) noexcept;
  // Binds the method from one library only; fatal when it is missing.
  static void linkFromLibrary(typedesc::ClassTypeDesc* td, const char* name, const char* signature,
                              void* libraryHandle) noexcept;
  // The index of the method; fatal when the class has no such native method.
  static uint32_t findNativeIndex(typedesc::ClassTypeDesc* td, const char* name,
                                  const char* signature) noexcept;
  static bool registerNative(typedesc::ClassTypeDesc* td, const char* name, const char* signature,
                             void* address) noexcept;
  static void registerNativeOrFail(typedesc::ClassTypeDesc* td, const char* name,
                                   const char* signature, void* address) noexcept;
  // Puts every linkable method's link stub back.
  static void unregisterNatives(typedesc::ClassTypeDesc* td) noexcept;
  static bool isUnlinkable(typedesc::ClassTypeDesc* td, uint32_t index) noexcept;

  // Tests of the link stub put their own linking behind VR_LinkNative2 (null
  // restores the real one), so that they see what the stub hands over.
  using LinkOverride = void* (*)(thread::ExecEnv* ee, void* typeDesc, int32_t method) noexcept;
  static void setLinkOverrideForTests(LinkOverride link) noexcept;

  static uint64_t& nativeSlot(typedesc::ClassTypeDesc* td, uint32_t index) noexcept {
    return td->codeTable[td->vmtLen + index];
  }
  static uint64_t& savedSlot(typedesc::ClassTypeDesc* td, uint32_t index) noexcept {
    return td->codeTable[td->vmtLen + td->nativeNum + index];
  }
};

}  // namespace qkrn::classload::nativelibs

// The runtime entry that the link stub reaches: the address of native method
// `nativeIndex` of the class, or 0 with an exception pending.
extern "C" void* VR_LinkNative2(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassTypeDesc* td,
                                uint32_t nativeIndex) noexcept;

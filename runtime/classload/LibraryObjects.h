// The kernel's accessors of class-library objects whose fields it reads by
// name: the offset of an instance field (from the object's body, as compiled
// code addresses it) found in the object's class or its superclasses, and
// the address of a static field. Offsets are looked up in the classes'
// reflection records.
#pragma once

#include <cstdint>

#include "runtime/jobject/HeapObj.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassTypeDesc;
}

namespace qkrn::classload {

struct LibraryObjects {
  // The field's offset in instances of the class, or -1 when neither the
  // class nor a superclass declares it.
  static int32_t instanceFieldOffset(const typedesc::ClassTypeDesc* td, const char* name,
                                     const char* signature) noexcept;
  // The same for the class of an object (a reference).
  static int32_t instanceFieldOffsetOf(uint64_t object, const char* name,
                                       const char* signature) noexcept;
  // The field of an object at an offset.
  template <typename T>
  static T* field(uint64_t object, int32_t offset) noexcept {
    return jobject::Ref(object).at<T>(static_cast<uint64_t>(offset));
  }
  // The address of a static field of a compiled class (a class object
  // reference), or null.
  static void* staticField(uint64_t classObject, const char* name, const char* signature) noexcept;
  // The code of the first method with this name and descriptor in the class
  // or its superclasses, or null.
  static void* findMethod(const typedesc::ClassTypeDesc* td, const char* name,
                          const char* descriptor) noexcept;
  // The class of the boot loader with this dotted name, compiled and
  // initialised; null with the exception pending (an interface is refused
  // as no class: null with nothing pending).
  static typedesc::ClassTypeDesc* bootClass(thread::ExecEnv* ee, const char* dottedName) noexcept;
};

}  // namespace qkrn::classload

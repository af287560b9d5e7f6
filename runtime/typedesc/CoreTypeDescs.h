// The descriptors of the core classes that the kernel names directly.
//
// No component carries precompiled core classes: they are compiled at run
// time, and the class-loading road registers each descriptor here once it
// exists. Start-up steps that need them (the compatibility check, the core
// class objects) run after registration; until then every accessor answers
// null.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

enum class CoreClass : uint8_t {
  Object,
  Class,
  String,
  Throwable,
  Cloneable,
  Serializable,
  Reference,
  WeakReference,
  SoftReference,
  PhantomReference,
  Field,
  Method,
  Constructor,
  MagicAccessorImpl,
  ZipFile,
  ZipEntry,
  Inflater,
  Adler32,
  InvocationTargetException,
  NativeCall,          // the runtime's native-call class
  CompilerInterface,   // the runtime's compiler-interface class
  MethodAccessorBase,  // the runtime's method-accessor base class
  ConstructorAccessorBase,
  StringConcat,  // the runtime's string-concatenation class
  KeyStrings,    // the runtime's key-strings class
  OutOfMemoryError,
  Void,  // wrapper classes, in primitive-code order from here
  Byte,
  Boolean,
  Character,
  Short,
  Integer,
  Long,
  Float,
  Double,
  Count
};

struct CoreTypeDescs {
  // Object, Cloneable and Serializable also take their element codes here:
  // an array is an instance of an array of these of fewer dimensions, which
  // the type checks read from the element code, and a core class's
  // descriptor is prepared before it is registered.
  static void registerCore(CoreClass c, ClassOrInterfTypeDesc* td) noexcept {
    table[static_cast<int>(c)] = td;
    if (td == nullptr) return;
    if (c == CoreClass::Object) td->elemTypeCode = ETC_OBJECT;
    if (c == CoreClass::Cloneable) td->elemTypeCode = ETC_CLONEABLE;
    if (c == CoreClass::Serializable) td->elemTypeCode = ETC_SERIALIZABLE;
  }
  static ClassOrInterfTypeDesc* get(CoreClass c) noexcept { return table[static_cast<int>(c)]; }
  static ClassTypeDesc* getClass(CoreClass c) noexcept {
    return static_cast<ClassTypeDesc*>(get(c));
  }
  // The wrapper class of a primitive code (0 void .. 8 double).
  static ClassTypeDesc* wrapperOf(uint32_t code) noexcept {
    static constexpr CoreClass byCode[9] = {
        CoreClass::Void,      CoreClass::Byte,  CoreClass::Boolean,
        CoreClass::Character, CoreClass::Short, CoreClass::Integer,
        CoreClass::Long,      CoreClass::Float, CoreClass::Double};
    return code < 9 ? getClass(byCode[code]) : nullptr;
  }
  // Forgets every registration (tests build several kernels in one process).
  static void clear() noexcept {
    for (auto*& td : table) td = nullptr;
  }

  static constinit inline ClassOrInterfTypeDesc* table[static_cast<int>(CoreClass::Count)] = {};
};

}  // namespace qkrn::typedesc

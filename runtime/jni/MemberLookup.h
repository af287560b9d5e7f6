// The member look-ups behind GetFieldID, GetStaticFieldID, GetMethodID and
// GetStaticMethodID: find the member in the class and its supertypes, check
// its static flag against the request, initialise the declaring class and
// encode the ID (JniIds). A member that is not found, or whose static flag
// differs, raises NoSuchFieldError / NoSuchMethodError with the member's
// name as the message.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jni {

struct JNIMethodDesc;

struct MemberLookup {
  // By the class object's body: the field ID, 0 with the error pending.
  static uint64_t getFieldID(thread::ExecEnv* ee, void* classBody, const char* name,
                             const char* signature, bool isStatic) noexcept;
  // "<init>" only among the class's own methods, any other name in the class
  // and its supertypes; an array class is searched as java.lang.Object.
  static JNIMethodDesc* getMethodID(thread::ExecEnv* ee, void* classBody, const char* name,
                                    const char* signature, bool isStatic) noexcept;

  // The conversions between IDs and reflection objects (objects as
  // references; 0 or null with the exception pending). fromReflectedField
  // takes exactly a java.lang.reflect.Field (else ClassCastException);
  // fromReflectedMethod a Method or a Constructor (any other object is
  // fatal). Both initialise the declaring class; a null member raises
  // NullPointerException. The to- forms build a new Field, Method or
  // Constructor (a method ID of a constructor gives a Constructor).
  static uint64_t fromReflectedField(thread::ExecEnv* ee, uint64_t field) noexcept;
  static JNIMethodDesc* fromReflectedMethod(thread::ExecEnv* ee, uint64_t method) noexcept;
  static uint64_t toReflectedField(thread::ExecEnv* ee, uint64_t fieldID) noexcept;
  static uint64_t toReflectedMethod(thread::ExecEnv* ee, JNIMethodDesc* methodID) noexcept;

  // The JNI sides: the class as a JNI reference of any kind; 0 when an
  // exception is pending (an exception pending before the call is pending
  // again after it unless the look-up raised its own).
  static uint64_t getFieldIDForJNI(thread::ExecEnv* ee, uint64_t clazz, const char* name,
                                   const char* signature, bool isStatic) noexcept;
  static JNIMethodDesc* getMethodIDForJNI(thread::ExecEnv* ee, uint64_t clazz, const char* name,
                                          const char* signature, bool isStatic) noexcept;
};

}  // namespace qkrn::jni

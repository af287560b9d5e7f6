// The few JNI functions the zip library's natives call, reached through the
// JNIEnv table by slot number. The slot numbers come from the kernel's own
// list of the table (runtime/jni/JNIFunctions.inc); references, member IDs
// and the environment are plain words on this side.
#pragma once

#include <cstdint>

namespace zipjni {

using jobject = void*;
using jfieldID = void*;
using jboolean = uint8_t;
using jint = int32_t;
using jlong = int64_t;

enum Slot : int {
#define QVM_JNI_SLOT(slot, name, kind) k##name = slot,
#include "runtime/jni/JNIFunctions.inc"
#undef QVM_JNI_SLOT
};

// A thread's JNIEnv: its first word is the function table.
class Env {
 public:
  template <typename Fn>
  Fn slot(Slot index) const {
    return reinterpret_cast<Fn>((*reinterpret_cast<void* const* const*>(this))[index]);
  }

  jobject findClass(const char* name) {
    return slot<jobject (*)(Env*, const char*)>(kFindClass)(this, name);
  }
  jint throwNew(jobject cls, const char* message) {
    return slot<jint (*)(Env*, jobject, const char*)>(kThrowNew)(this, cls, message);
  }
  jboolean exceptionCheck() { return slot<jboolean (*)(Env*)>(kExceptionCheck)(this); }
  void deleteLocalRef(jobject ref) { slot<void (*)(Env*, jobject)>(kDeleteLocalRef)(this, ref); }
  jfieldID fieldID(jobject cls, const char* name, const char* signature) {
    return slot<jfieldID (*)(Env*, jobject, const char*, const char*)>(kGetFieldID)(this, cls, name,
                                                                                    signature);
  }
  jobject objectField(jobject o, jfieldID f) {
    return slot<jobject (*)(Env*, jobject, jfieldID)>(kGetObjectField)(this, o, f);
  }
  jboolean booleanField(jobject o, jfieldID f) {
    return slot<jboolean (*)(Env*, jobject, jfieldID)>(kGetBooleanField)(this, o, f);
  }
  jint intField(jobject o, jfieldID f) {
    return slot<jint (*)(Env*, jobject, jfieldID)>(kGetIntField)(this, o, f);
  }
  void setBooleanField(jobject o, jfieldID f, jboolean v) {
    slot<void (*)(Env*, jobject, jfieldID, jboolean)>(kSetBooleanField)(this, o, f, v);
  }
  void setIntField(jobject o, jfieldID f, jint v) {
    slot<void (*)(Env*, jobject, jfieldID, jint)>(kSetIntField)(this, o, f, v);
  }
  jint arrayLength(jobject array) {
    return slot<jint (*)(Env*, jobject)>(kGetArrayLength)(this, array);
  }
  jobject newByteArray(jint length) {
    return slot<jobject (*)(Env*, jint)>(kNewByteArray)(this, length);
  }
  void getByteArrayRegion(jobject array, jint start, jint length, void* out) {
    slot<void (*)(Env*, jobject, jint, jint, void*)>(kGetByteArrayRegion)(this, array, start,
                                                                          length, out);
  }
  void setByteArrayRegion(jobject array, jint start, jint length, const void* bytes) {
    slot<void (*)(Env*, jobject, jint, jint, const void*)>(kSetByteArrayRegion)(this, array, start,
                                                                                length, bytes);
  }
  void* critical(jobject array) {
    return slot<void* (*)(Env*, jobject, jboolean*)>(kGetPrimitiveArrayCritical)(this, array,
                                                                                 nullptr);
  }
  // Mode 0: copy back (nothing to copy: the elements are handed out in place)
  // and end the access.
  void releaseCritical(jobject array, void* elements) {
    slot<void (*)(Env*, jobject, void*, jint)>(kReleasePrimitiveArrayCritical)(this, array,
                                                                               elements, 0);
  }
  jobject newStringUTF(const char* text) {
    return slot<jobject (*)(Env*, const char*)>(kNewStringUTF)(this, text);
  }
  const char* stringUTFChars(jobject s) {
    return slot<const char* (*)(Env*, jobject, jboolean*)>(kGetStringUTFChars)(this, s, nullptr);
  }
  void releaseStringUTFChars(jobject s, const char* chars) {
    slot<void (*)(Env*, jobject, const char*)>(kReleaseStringUTFChars)(this, s, chars);
  }

  // Raises a new exception of the named class with the message.
  void raise(const char* className, const char* message) {
    jobject cls = findClass(className);
    if (cls != nullptr) throwNew(cls, message);
  }
};

}  // namespace zipjni

/* The JNI test library's functions, declared without jni.h: the
 * environment and the references are plain words on the C++ side. */
#ifndef QVM_TESTS_JNI_TEST_LIBRARY_H
#define QVM_TESTS_JNI_TEST_LIBRARY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
// The C++ side sees these stand-alone types and the C side the real ones, for the same functions.
// This works because extern "C" names carry no parameter types and each pair has the same size
// where pointers are 8 bytes; a change to one branch must be matched in the other.
#define QVM_JNIENV void
#define QVM_JREF uint64_t
// Method IDs are pointers here while field IDs are words, so the two cannot be swapped unnoticed
// in C++.
#define QVM_JMID void*
#define QVM_JFID uint64_t
// A jvalue is an 8-byte union, so an argument array is one word for each argument, whatever its
// type.
#define QVM_JVALUES const uint64_t*
#else
// These names come from jni.h, which this header does not include, so a C source must include it
// first.
#define QVM_JNIENV JNIEnv
// One type is enough for classes, strings, arrays and throwables, because in C jni.h makes them
// all plain aliases of jobject; the definitions can therefore use the narrower names.
#define QVM_JREF jobject
#define QVM_JMID jmethodID
#define QVM_JFID jfieldID
#define QVM_JVALUES const jvalue*
#endif

/* A registration entry, laid out as jni.h's JNINativeMethod. */
typedef struct {
  // The three fields must keep this order and size, since jnitest_registerNatives casts an array
  // of them straight to the JNI type.
  const char* name;
  // The JNI descriptor, such as "(II)I" for two ints giving an int.
  const char* signature;
  void* fnPtr;
} JniNativeMethod;

// Needs no environment: it compares offsets and calls nothing in the table.
int jnitest_firstMisplacedSlot(void);
int jnitest_version(QVM_JNIENV* env);
int jnitest_makeLocals(QVM_JNIENV* env, QVM_JREF object, int count);
// Answers how many references it made, or -1 without a frame; after success the caller has a frame
// to pop.
int jnitest_pushFrameAndLeave(QVM_JNIENV* env, QVM_JREF object);
QVM_JREF jnitest_popFrame(QVM_JNIENV* env, QVM_JREF result);
int jnitest_pushFrame(QVM_JNIENV* env, int capacity);
int jnitest_ensureLocalCapacity(QVM_JNIENV* env, int capacity);
QVM_JREF jnitest_newLocalRef(QVM_JNIENV* env, QVM_JREF ref);
void jnitest_deleteLocalRef(QVM_JNIENV* env, QVM_JREF ref);
QVM_JREF jnitest_newGlobalRef(QVM_JNIENV* env, QVM_JREF ref);
void jnitest_deleteGlobalRef(QVM_JNIENV* env, QVM_JREF ref);
QVM_JREF jnitest_newWeakGlobalRef(QVM_JNIENV* env, QVM_JREF ref);
void jnitest_deleteWeakGlobalRef(QVM_JNIENV* env, QVM_JREF ref);
int jnitest_refType(QVM_JNIENV* env, QVM_JREF ref);
int jnitest_isSameObject(QVM_JNIENV* env, QVM_JREF a, QVM_JREF b);
int jnitest_throw(QVM_JNIENV* env, QVM_JREF t);
QVM_JREF jnitest_exceptionOccurred(QVM_JNIENV* env);
int jnitest_exceptionCheck(QVM_JNIENV* env);
void jnitest_exceptionClear(QVM_JNIENV* env);
void jnitest_fatalError(QVM_JNIENV* env, const char* message);
int jnitest_arrayLength(QVM_JNIENV* env, QVM_JREF array);
// The VM travels as an untyped pointer, to be handed back unchanged to the four functions below.
int jnitest_getJavaVM(QVM_JNIENV* env, void** vm);
// Takes no environment because the calling thread may not have one yet; on success env receives
// it.
int jnitest_getEnv(void* vm, void** env, int version);
// daemon chooses between the two attach calls; name may be NULL for an unnamed thread.
int jnitest_attach(void* vm, void** env, int version, const char* name, int daemon);
int jnitest_detach(void* vm);
int jnitest_destroy(void* vm);
QVM_JREF jnitest_newStringUTF(QVM_JNIENV* env, const char* utf);
int jnitest_stringLength(QVM_JNIENV* env, QVM_JREF s);
int jnitest_stringUTFLength(QVM_JNIENV* env, QVM_JREF s);
// The answer is the isCopy flag, 0 or 1, so a negative value means failure and out is then
// untouched.
int jnitest_stringUTFChars(QVM_JNIENV* env, QVM_JREF s, char* out, int size);
QVM_JREF jnitest_objectClass(QVM_JNIENV* env, QVM_JREF o);
QVM_JREF jnitest_newObjectArray(QVM_JNIENV* env, int length, QVM_JREF element, QVM_JREF initial);
QVM_JREF jnitest_getElement(QVM_JNIENV* env, QVM_JREF array, int index);
void jnitest_setElement(QVM_JNIENV* env, QVM_JREF array, int index, QVM_JREF value);
QVM_JREF jnitest_findClass(QVM_JNIENV* env, const char* name);
// uint16_t stands for jchar, which is also an unsigned 16-bit type.
QVM_JREF jnitest_newString(QVM_JNIENV* env, const uint16_t* chars, int length);
int jnitest_stringChars(QVM_JNIENV* env, QVM_JREF s, uint16_t* out, int size);
void jnitest_stringRegion(QVM_JNIENV* env, QVM_JREF s, int start, int length, uint16_t* out);
void jnitest_stringUTFRegion(QVM_JNIENV* env, QVM_JREF s, int start, int length, char* out);
// isCopy is an int on both sides and is widened from the one-byte jboolean.
const uint16_t* jnitest_stringCritical(QVM_JNIENV* env, QVM_JREF s, int* isCopy);
int jnitest_monitorEnter(QVM_JNIENV* env, QVM_JREF o);
int jnitest_monitorExit(QVM_JNIENV* env, QVM_JREF o);
// n is the number of entries in methods; cls is the class whose native methods they bind.
int jnitest_registerNatives(QVM_JNIENV* env, QVM_JREF cls, const JniNativeMethod* methods, int n);
int jnitest_unregisterNatives(QVM_JNIENV* env, QVM_JREF cls);
int jnitest_primitiveArrays(QVM_JNIENV* env);
// A nonzero set writes to the array and 0 reads from it. The answer is 1 when an exception is
// pending, which is left for the caller to clear.
int jnitest_intRegion(QVM_JNIENV* env, QVM_JREF array, int start, int length, int set);
QVM_JREF jnitest_newIntArray(QVM_JNIENV* env, int length);
// Get/ReleaseIntArrayElements and the critical pair.
void* jnitest_getIntElements(QVM_JNIENV* env, QVM_JREF array);
// elements must be the pointer that the matching get answered, and array the same array.
void jnitest_releaseIntElements(QVM_JNIENV* env, QVM_JREF array, void* elements, int mode);
void* jnitest_getCritical(QVM_JNIENV* env, QVM_JREF array);
void jnitest_releaseCritical(QVM_JNIENV* env, QVM_JREF array, void* elements, int mode);
// Leaves the string's critical region open, unlike jnitest_stringCritical, so it must be paired
// with the release below.
const uint16_t* jnitest_getStringCritical(QVM_JNIENV* env, QVM_JREF s);
void jnitest_releaseStringCritical(QVM_JNIENV* env, QVM_JREF s, const uint16_t* chars);
QVM_JREF jnitest_allocObject(QVM_JNIENV* env, QVM_JREF cls);
int jnitest_isInstanceOf(QVM_JNIENV* env, QVM_JREF o, QVM_JREF cls);
int jnitest_isAssignableFrom(QVM_JNIENV* env, QVM_JREF a, QVM_JREF b);
QVM_JREF jnitest_superclass(QVM_JNIENV* env, QVM_JREF cls);
/* JniCallsScript.c: the call script over p.JniTarget; the number of bytes
 * written to out, or -1 when the classes or constructors are not found. */
int jnitest_runCalls(QVM_JNIENV* env, char* out, int size, int withThrows);
QVM_JMID jnitest_getMethodID(QVM_JNIENV* env, QVM_JREF cls, const char* name, const char* sig,
                             int isStatic);
QVM_JFID jnitest_getFieldID(QVM_JNIENV* env, QVM_JREF cls, const char* name, const char* sig,
                            int isStatic);
int jnitest_callIntA(QVM_JNIENV* env, QVM_JREF obj, QVM_JMID mid, QVM_JVALUES args);
QVM_JREF jnitest_newObjectA(QVM_JNIENV* env, QVM_JREF cls, QVM_JMID ctor);
int jnitest_throwNew(QVM_JNIENV* env, QVM_JREF cls, const char* message);
QVM_JREF jnitest_callObjectA(QVM_JNIENV* env, QVM_JREF obj, QVM_JMID mid);
void jnitest_exceptionDescribe(QVM_JNIENV* env);
int jnitest_callStaticInt(QVM_JNIENV* env, QVM_JREF cls, QVM_JMID mid);
void jnitest_callStaticVoidInt(QVM_JNIENV* env, QVM_JREF cls, QVM_JMID mid, int value);
/* JniReflectScript.c: the reflective calls of the case table (its text);
 * the number of bytes written to out, -1 without memory. */
int jnitest_runReflection(QVM_JNIENV* env, const char* cases, char* out, int size);

#ifdef __cplusplus
}
#endif

#endif

/* Native code of the JNI tests: plain C against the platform's jni.h, so
 * every call goes through the kernel's function table as an application's
 * JNI library's calls do. */
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "JniTestLibrary.h"

/* 0 when every slot of the kernel's list sits where jni.h puts the function
 * of that name; otherwise the first slot that does not. */
int jnitest_firstMisplacedSlot(void) {
/* Each entry of the included list expands to one comparison with the platform's struct. Slot 4,
   for example, must lie 4 pointers in, at byte 32 with 8-byte pointers; the first entry that
   differs returns its slot. */
#define QVM_JNI_SLOT(slot, name, kind) \
  if (offsetof(struct JNINativeInterface_, name) != (size_t)(slot) * sizeof(void*)) return slot;
#include "runtime/jni/JNIFunctions.inc"
#undef QVM_JNI_SLOT
  /* This reserved slot is compared by hand, at three pointers from the start. */
  if (offsetof(struct JNINativeInterface_, reserved3) != 3 * sizeof(void*)) return 3;
  return 0;
}

/* The major version is in the upper 16 bits and the minor in the lower: 0x00010008 is 1.8. */
int jnitest_version(JNIEnv* env) {
  return (*env)->GetVersion(env);
}

/* Makes `count` local references to `object` and deletes none. */
int jnitest_makeLocals(JNIEnv* env, jobject object, int count) {
  int made = 0;
  for (int i = 0; i < count; ++i) {
    /* Compares the reference words, not the objects, so a new reference counts only when its value
       equals the one passed in. A result below count means that some were NULL or had another
       value. */
    if ((*env)->NewLocalRef(env, object) == object) ++made;
  }
  return made;
}

/* Pushes a frame and leaves it, with references in it. */
int jnitest_pushFrameAndLeave(JNIEnv* env, jobject object) {
  /* -1 cannot be confused with a count, which lies between 0 and 5. On success the frame is still
     open when the function returns. */
  if ((*env)->PushLocalFrame(env, 16) != 0) return -1;
  return jnitest_makeLocals(env, object, 5);
}

/* Frees the local references of the newest frame and answers a reference to result's object that
   is valid in the frame before it; a null result gives null. */
jobject jnitest_popFrame(JNIEnv* env, jobject result) {
  return (*env)->PopLocalFrame(env, result);
}

/* Answers 0, or a negative value with an OutOfMemoryError pending. A successful push needs a
   matching pop. */
int jnitest_pushFrame(JNIEnv* env, int capacity) {
  return (*env)->PushLocalFrame(env, capacity);
}

/* Asks for room in the current frame without opening a new one, so there is nothing to pop. */
int jnitest_ensureLocalCapacity(JNIEnv* env, int capacity) {
  return (*env)->EnsureLocalCapacity(env, capacity);
}

jobject jnitest_newLocalRef(JNIEnv* env, jobject ref) {
  return (*env)->NewLocalRef(env, ref);
}

/* ref must not be used again afterwards, even if its word still looks valid. */
void jnitest_deleteLocalRef(JNIEnv* env, jobject ref) {
  (*env)->DeleteLocalRef(env, ref);
}

/* The new reference stays valid across native calls and threads until it is deleted, and keeps its
   object alive until then. */
jobject jnitest_newGlobalRef(JNIEnv* env, jobject ref) {
  return (*env)->NewGlobalRef(env, ref);
}

void jnitest_deleteGlobalRef(JNIEnv* env, jobject ref) {
  (*env)->DeleteGlobalRef(env, ref);
}

/* A weak reference does not keep its object alive. After collection it acts as null, which
   IsSameObject against NULL can tell. */
jweak jnitest_newWeakGlobalRef(JNIEnv* env, jobject ref) {
  return (*env)->NewWeakGlobalRef(env, ref);
}

void jnitest_deleteWeakGlobalRef(JNIEnv* env, jweak ref) {
  (*env)->DeleteWeakGlobalRef(env, ref);
}

/* Answers jobjectRefType as a number: 0 invalid, 1 local, 2 global, 3 weak global. */
int jnitest_refType(JNIEnv* env, jobject ref) {
  return (int)(*env)->GetObjectRefType(env, ref);
}

/* Compares the objects referred to, so a local and a global reference to one object are the same
   here. */
int jnitest_isSameObject(JNIEnv* env, jobject a, jobject b) {
  return (*env)->IsSameObject(env, a, b);
}

/* 0 means the throwable is now pending; it is not cleared here, so the caller finds it after the
   return. */
int jnitest_throw(JNIEnv* env, jthrowable t) {
  return (*env)->Throw(env, t);
}

/* Answers a new local reference and leaves the exception pending; clearing is a separate call. */
jthrowable jnitest_exceptionOccurred(JNIEnv* env) {
  return (*env)->ExceptionOccurred(env);
}

/* Asks the same question without making a local reference. */
int jnitest_exceptionCheck(JNIEnv* env) {
  return (*env)->ExceptionCheck(env);
}

void jnitest_exceptionClear(JNIEnv* env) {
  (*env)->ExceptionClear(env);
}

/* Does not return: the VM ends the process. */
void jnitest_fatalError(JNIEnv* env, const char* message) {
  (*env)->FatalError(env, message);
}

int jnitest_arrayLength(JNIEnv* env, jarray array) {
  return (*env)->GetArrayLength(env, array);
}

int jnitest_getJavaVM(JNIEnv* env, void** vm) {
  /* A typed variable is needed because GetJavaVM wants a JavaVM**, while the caller has a void**.
     It starts as NULL, so the caller gets NULL if the call stores nothing. */
  JavaVM* javaVM = NULL;
  int rc = (*env)->GetJavaVM(env, &javaVM);
  *vm = javaVM;
  return rc;
}

/* The invocation interface through a JavaVM. */
int jnitest_getEnv(void* vm, void** env, int version) {
  JavaVM* javaVM = (JavaVM*)vm;
  /* Answers JNI_OK, or JNI_EDETACHED for a thread that is not attached and JNI_EVERSION for an
     unsupported version. */
  return (*javaVM)->GetEnv(javaVM, env, version);
}

int jnitest_attach(void* vm, void** env, int version, const char* name, int daemon) {
  JavaVM* javaVM = (JavaVM*)vm;
  /* The cast drops const because the struct's field is a plain char*. The NULL is the thread
     group, which leaves the choice to the VM. */
  JavaVMAttachArgs args = {version, (char*)name, NULL};
  /* A daemon thread does not hold up DestroyJavaVM, an ordinary attached one does. */
  return daemon ? (*javaVM)->AttachCurrentThreadAsDaemon(javaVM, env, &args)
                : (*javaVM)->AttachCurrentThread(javaVM, env, &args);
}

int jnitest_detach(void* vm) {
  JavaVM* javaVM = (JavaVM*)vm;
  return (*javaVM)->DetachCurrentThread(javaVM);
}

/* Waits until the calling thread is the last one that is not a daemon. */
int jnitest_destroy(void* vm) {
  JavaVM* javaVM = (JavaVM*)vm;
  return (*javaVM)->DestroyJavaVM(javaVM);
}

/* The launcher's subset over strings and object arrays. */
jstring jnitest_newStringUTF(JNIEnv* env, const char* utf) {
  return (*env)->NewStringUTF(env, utf);
}

/* Counts UTF-16 units, while the next function counts bytes of modified UTF-8 without the
   terminator: a lone é is 1 here and 2 there. */
int jnitest_stringLength(JNIEnv* env, jstring s) {
  return (*env)->GetStringLength(env, s);
}

int jnitest_stringUTFLength(JNIEnv* env, jstring s) {
  return (*env)->GetStringUTFLength(env, s);
}

/* Copies the string's modified UTF-8 into out (at most size bytes with the
 * terminator); answers isCopy, or -1 when no copy was had. */
int jnitest_stringUTFChars(JNIEnv* env, jstring s, char* out, int size) {
  /* 7 is neither JNI_FALSE nor JNI_TRUE, so an answer of 7 shows that the flag was not written. */
  jboolean isCopy = 7;
  const char* utf = (*env)->GetStringUTFChars(env, s, &isCopy);
  if (utf == NULL) return -1;
  int i = 0;
  /* One byte is kept for the terminator: with size 5, "text" fits whole; with size 4, "tex" is
     stored. size must be at least 1. */
  for (; i + 1 < size && utf[i] != 0; ++i) out[i] = utf[i];
  out[i] = 0;
  (*env)->ReleaseStringUTFChars(env, s, utf);
  return isCopy;
}

jclass jnitest_objectClass(JNIEnv* env, jobject o) {
  return (*env)->GetObjectClass(env, o);
}

/* The slots all start out as initial, which may be null. */
jobjectArray jnitest_newObjectArray(JNIEnv* env, int length, jclass element, jobject initial) {
  return (*env)->NewObjectArray(env, length, element, initial);
}

/* An index outside the array leaves an ArrayIndexOutOfBoundsException pending. */
jobject jnitest_getElement(JNIEnv* env, jobjectArray array, int index) {
  return (*env)->GetObjectArrayElement(env, array, index);
}

/* Besides a bad index, a value that does not fit the element type raises ArrayStoreException. */
void jnitest_setElement(JNIEnv* env, jobjectArray array, int index, jobject value) {
  (*env)->SetObjectArrayElement(env, array, index, value);
}

jclass jnitest_findClass(JNIEnv* env, const char* name) {
  return (*env)->FindClass(env, name);
}

/* length counts UTF-16 units, so chars needs no terminator and may contain zeros. */
jstring jnitest_newString(JNIEnv* env, const jchar* chars, int length) {
  return (*env)->NewString(env, chars, length);
}

/* Copies the characters (and the terminator) into out; answers isCopy. */
int jnitest_stringChars(JNIEnv* env, jstring s, jchar* out, int size) {
  jboolean isCopy = 7;
  const jchar* chars = (*env)->GetStringChars(env, s, &isCopy);
  if (chars == NULL) return -1;
  /* Copies exactly size units and does not stop at a zero, so size may be at most the string's
     length plus one for the terminator. */
  for (int i = 0; i < size; ++i) out[i] = chars[i];
  (*env)->ReleaseStringChars(env, s, chars);
  return isCopy;
}

void jnitest_stringRegion(JNIEnv* env, jstring s, int start, int length, jchar* out) {
  (*env)->GetStringRegion(env, s, start, length, out);
}

/* start and length count UTF-16 units, not bytes. One unit can take three bytes, so out needs more
   room than length suggests. */
void jnitest_stringUTFRegion(JNIEnv* env, jstring s, int start, int length, char* out) {
  (*env)->GetStringUTFRegion(env, s, start, length, out);
}

const jchar* jnitest_stringCritical(JNIEnv* env, jstring s, int* isCopy) {
  jboolean copy = 7;
  /* No JNI call may stand between this and the release. The pointer is returned after the release,
     so it serves as an address to compare and must not be read through. */
  const jchar* chars = (*env)->GetStringCritical(env, s, &copy);
  (*env)->ReleaseStringCritical(env, s, chars);
  *isCopy = copy;
  return chars;
}

/* Entering is counted per thread, so each successful enter needs its own exit. */
int jnitest_monitorEnter(JNIEnv* env, jobject o) {
  return (*env)->MonitorEnter(env, o);
}

/* A thread that does not own the monitor gets a negative answer and an
   IllegalMonitorStateException. */
int jnitest_monitorExit(JNIEnv* env, jobject o) {
  return (*env)->MonitorExit(env, o);
}

int jnitest_registerNatives(JNIEnv* env, jclass cls, const JniNativeMethod* methods, int n) {
  /* The same 24-byte layout as jni.h's JNINativeMethod. */
  return (*env)->RegisterNatives(env, cls, (const JNINativeMethod*)methods, n);
}

int jnitest_unregisterNatives(JNIEnv* env, jclass cls) {
  return (*env)->UnregisterNatives(env, cls);
}

/* Primitive arrays: one of each width through every access path. Answers
 * 0, or the number of the first check that failed. */
int jnitest_primitiveArrays(JNIEnv* env) {
  jintArray ints = (*env)->NewIntArray(env, 4);
  jbyteArray bytes = (*env)->NewByteArray(env, 3);
  jcharArray chars = (*env)->NewCharArray(env, 2);
  jdoubleArray doubles = (*env)->NewDoubleArray(env, 2);
  jbooleanArray flags = (*env)->NewBooleanArray(env, 1);
  /* From here on a failing check returns at once with its own number; the arrays are local
     references and need no freeing. */
  if (!ints || !bytes || !chars || !doubles || !flags) return 1;
  if ((*env)->GetArrayLength(env, ints) != 4 || (*env)->GetArrayLength(env, bytes) != 3) return 2;
  jint in[4] = {1, -2, 3, 0x7fffffff};
  (*env)->SetIntArrayRegion(env, ints, 0, 4, in);
  jboolean isCopy = 7;
  jint* e = (*env)->GetIntArrayElements(env, ints, &isCopy);
  /* Stricter than the JNI rules, which allow a copy: the check demands a pointer into the array
     itself. */
  if (e == NULL || isCopy != 0 || e[1] != -2 || e[3] != 0x7fffffff) return 3;
  e[2] = 42; /* written straight into the array */
  (*env)->ReleaseIntArrayElements(env, ints, e, JNI_ABORT);
  jint out[4] = {0};
  (*env)->GetIntArrayRegion(env, ints, 1, 3, out);
  /* The elements were released with JNI_ABORT, which would discard the changes of a copy, so
     reading 42 proves that the write reached the array. Three elements from index 1 land in out[0]
     to out[2], and out[3] must keep its 0. */
  if (out[0] != -2 || out[1] != 42 || out[2] != 0x7fffffff || out[3] != 0) return 4;
  jbyte b[3] = {-1, 2, -3};
  (*env)->SetByteArrayRegion(env, bytes, 0, 3, b);
  jbyte* be = (*env)->GetByteArrayElements(env, bytes, NULL);
  if (be[0] != -1 || be[2] != -3) return 5;
  (*env)->ReleaseByteArrayElements(env, bytes, be, 0);
  /* Both values have a high bit set in their low byte, so a narrowing or a sign extension on the
     way would change them. */
  jchar c[2] = {0xe9, 0xffff};
  (*env)->SetCharArrayRegion(env, chars, 0, 2, c);
  jchar cc[2] = {0};
  (*env)->GetCharArrayRegion(env, chars, 0, 2, cc);
  if (cc[0] != 0xe9 || cc[1] != 0xffff) return 6;
  jdouble d[2] = {0.5, -1e300};
  (*env)->SetDoubleArrayRegion(env, doubles, 0, 2, d);
  /* Between the critical get and its release no other JNI call may be made, so only the memory is
     compared here. */
  jdouble* crit = (jdouble*)(*env)->GetPrimitiveArrayCritical(env, doubles, &isCopy);
  if (isCopy != 0 || crit[0] != 0.5 || crit[1] != -1e300) return 7;
  (*env)->ReleasePrimitiveArrayCritical(env, doubles, crit, 0);
  jboolean t = 1;
  (*env)->SetBooleanArrayRegion(env, flags, 0, 1, &t);
  jboolean* fe = (*env)->GetBooleanArrayElements(env, flags, NULL);
  if (fe[0] != 1) return 8;
  (*env)->ReleaseBooleanArrayElements(env, flags, fe, 0);
  /* An exception left by one of the calls above fails the test even though the values matched. */
  if ((*env)->ExceptionCheck(env)) return 9;
  return 0;
}

/* A region access; answers whether an exception is pending after it. */
int jnitest_intRegion(JNIEnv* env, jintArray array, int start, int length, int set) {
  /* Holds 8 elements, so a range the array accepts may not be longer. A range outside the array
     raises an exception instead of copying, and setting writes zeros. */
  jint buffer[8] = {0};
  if (set) {
    (*env)->SetIntArrayRegion(env, array, start, length, buffer);
  } else {
    (*env)->GetIntArrayRegion(env, array, start, length, buffer);
  }
  return (*env)->ExceptionCheck(env);
}

jintArray jnitest_newIntArray(JNIEnv* env, int length) {
  return (*env)->NewIntArray(env, length);
}

/* The pointer stays valid until it is given to the matching release. */
void* jnitest_getIntElements(JNIEnv* env, jintArray array) {
  return (*env)->GetIntArrayElements(env, array, NULL);
}

/* Mode 0 copies back and frees, JNI_COMMIT copies back without freeing, and JNI_ABORT frees
   without copying back; without a copy there is nothing to bring back. */
void jnitest_releaseIntElements(JNIEnv* env, jintArray array, void* elements, int mode) {
  (*env)->ReleaseIntArrayElements(env, array, (jint*)elements, mode);
}

/* Returns inside the critical region, so until the release the caller must not block or make other
   JNI calls. */
void* jnitest_getCritical(JNIEnv* env, jarray array) {
  return (*env)->GetPrimitiveArrayCritical(env, array, NULL);
}

void jnitest_releaseCritical(JNIEnv* env, jarray array, void* elements, int mode) {
  (*env)->ReleasePrimitiveArrayCritical(env, array, elements, mode);
}

const jchar* jnitest_getStringCritical(JNIEnv* env, jstring s) {
  return (*env)->GetStringCritical(env, s, NULL);
}

void jnitest_releaseStringCritical(JNIEnv* env, jstring s, const jchar* chars) {
  (*env)->ReleaseStringCritical(env, s, chars);
}

/* Makes the object without running a constructor, so its fields hold their default values. */
jobject jnitest_allocObject(JNIEnv* env, jclass cls) {
  return (*env)->AllocObject(env, cls);
}

/* A null reference counts as an instance of every class in JNI. */
int jnitest_isInstanceOf(JNIEnv* env, jobject o, jclass cls) {
  return (*env)->IsInstanceOf(env, o, cls);
}

/* Asks whether a value of class a can be cast to b, so the subclass comes first. */
int jnitest_isAssignableFrom(JNIEnv* env, jclass a, jclass b) {
  return (*env)->IsAssignableFrom(env, a, b);
}

/* Answers NULL for java.lang.Object and for an interface. */
jclass jnitest_superclass(JNIEnv* env, jclass cls) {
  return (*env)->GetSuperclass(env, cls);
}

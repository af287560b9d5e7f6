/* A JNI library whose JNI_OnLoad calls LibraryLoads.onLoad (FindClass from
 * JNI_OnLoad uses the loader of the class loading the library) and binds
 * LibraryLoads.twice with RegisterNatives. */
#include <jni.h>

static jint twice(JNIEnv* env, jclass cls, jint x) {
  (void)env;
  (void)cls;
  return 2 * x;
}

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env = NULL;
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return -1;
  jclass cls = (*env)->FindClass(env, "LibraryLoads");
  if (cls == NULL) return -1;
  jmethodID onLoad = (*env)->GetStaticMethodID(env, cls, "onLoad", "(Ljava/lang/String;)V");
  if (onLoad == NULL) return -1;
  jvalue from;
  from.l = (*env)->NewStringUTF(env, "JNI_OnLoad");
  (*env)->CallStaticVoidMethodA(env, cls, onLoad, &from);
  JNINativeMethod methods[] = {{"twice", "(I)I", (void*)&twice}};
  if ((*env)->RegisterNatives(env, cls, methods, 1) != 0) return -1;
  return JNI_VERSION_1_6;
}

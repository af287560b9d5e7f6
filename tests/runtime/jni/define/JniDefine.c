/* The native side of JniDefine.java: DefineClass over a copy of the Java
 * bytes in C memory, with the name as given (or null) and the loader. */
#include <jni.h>
#include <stdlib.h>
#include <string.h>

static jclass JNICALL define(JNIEnv* env, jclass cls, jstring name, jobject loader,
                             jbyteArray bytes, jint length) {
  (void)cls;
  jsize n = (*env)->GetArrayLength(env, bytes);
  jbyte* copy = malloc(n > 0 ? (size_t)n : 1);
  (*env)->GetByteArrayRegion(env, bytes, 0, n, copy);
  const char* text = name == NULL ? NULL : (*env)->GetStringUTFChars(env, name, NULL);
  jclass result = (*env)->DefineClass(env, text, loader, copy, length);
  if (text != NULL) (*env)->ReleaseStringUTFChars(env, name, text);
  free(copy);
  return result;
}

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env;
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  jclass driver = (*env)->FindClass(env, "JniDefine");
  JNINativeMethod methods[] = {
      {"define", "(Ljava/lang/String;Ljava/lang/ClassLoader;[BI)Ljava/lang/Class;", (void*)define},
  };
  if ((*env)->RegisterNatives(env, driver, methods, 1) != 0) return JNI_ERR;
  return JNI_VERSION_1_6;
}

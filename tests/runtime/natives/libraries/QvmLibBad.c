/* A JNI library that asks for a JNI version no runtime offers. */
#include <jni.h>

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)vm;
  (void)reserved;
  return 0x7fff0000;
}

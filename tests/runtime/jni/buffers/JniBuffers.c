/* The native side of JniBuffers.java: direct buffers over C memory that the
 * library owns, and the address and capacity of buffers Java made. */
#include <jni.h>
#include <stdlib.h>
#include <string.h>

static unsigned char block[64];

static jobject JNICALL wrap(JNIEnv* env, jclass cls, jint length) {
  (void)cls;
  for (int i = 0; i < (int)sizeof block; i++) block[i] = (unsigned char)(i * 3);
  return (*env)->NewDirectByteBuffer(env, block, length);
}

static jobject JNICALL wrapHuge(JNIEnv* env, jclass cls) {
  (void)cls;
  return (*env)->NewDirectByteBuffer(env, block, (jlong)1 << 40);
}

/* The buffer's capacity, and the sum of its bytes read through its address
 * (-1 when it has none). */
static jlong JNICALL inspect(JNIEnv* env, jclass cls, jobject buffer) {
  (void)cls;
  unsigned char* at = (*env)->GetDirectBufferAddress(env, buffer);
  jlong capacity = (*env)->GetDirectBufferCapacity(env, buffer);
  if (at == NULL) return capacity * 1000000;
  jlong sum = 0;
  for (jlong i = 0; i < capacity; i++) sum += at[i];
  return capacity * 1000000 + sum;
}

/* Writes value at index through the buffer's address. */
static void JNICALL poke(JNIEnv* env, jclass cls, jobject buffer, jint index, jbyte value) {
  (void)cls;
  unsigned char* at = (*env)->GetDirectBufferAddress(env, buffer);
  at[index] = (unsigned char)value;
}

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env;
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  jclass driver = (*env)->FindClass(env, "JniBuffers");
  JNINativeMethod methods[] = {
      {"wrap", "(I)Ljava/nio/ByteBuffer;", (void*)wrap},
      {"wrapHuge", "()Ljava/nio/ByteBuffer;", (void*)wrapHuge},
      {"inspect", "(Ljava/lang/Object;)J", (void*)inspect},
      {"poke", "(Ljava/nio/ByteBuffer;IB)V", (void*)poke},
  };
  if ((*env)->RegisterNatives(env, driver, methods, 4) != 0) return JNI_ERR;
  return JNI_VERSION_1_6;
}

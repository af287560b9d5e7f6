/* A JNI library built from the header javac -h writes for a.b.U, with the
 * load hook and two counters the test reads. */
#include "a_b_U.h"

static int onLoadCalls;
static void* onLoadVm;

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  ++onLoadCalls;
  onLoadVm = vm;
  return JNI_VERSION_1_8;
}

JNIEXPORT int qvmtest_onLoadCalls(void) {
  return onLoadCalls;
}
JNIEXPORT void* qvmtest_onLoadVm(void) {
  return onLoadVm;
}

JNIEXPORT void JNICALL Java_a_b_U_get_1x(JNIEnv* env, jobject self) {
  (void)env;
  (void)self;
}

/* Only the long name of arr: the linker falls back to it. */
JNIEXPORT void JNICALL Java_a_b_U_arr___3_3IJ_3Ljava_lang_Object_2(JNIEnv* env, jobject self,
                                                                   jobjectArray a, jlong j,
                                                                   jobjectArray o) {
  (void)env;
  (void)self;
  (void)a;
  (void)j;
  (void)o;
}

JNIEXPORT void JNICALL Java_a_b_U_plain(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
}

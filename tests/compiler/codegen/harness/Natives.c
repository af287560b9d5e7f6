// The bodies of cg.Natives's native methods. Built twice: as a JNI library
// that java loads, and into cg_run (CG_HARNESS), where each body first reports
// its entry so the harness can check the thread's state in native code, and
// throws through the harness's fake thread record.
#include <jni.h>

#ifdef CG_HARNESS
// Checks the environment, the class, the thread's state and the class's lock
// count (`locked`) at the entry of a native body.
void cg_native_entered(JNIEnv* env, jclass cls, int locked);
// Makes the named exception pending.
void cg_native_throw(JNIEnv* env, const char* name);
#define ENTER(env, cls, locked) cg_native_entered(env, cls, locked)
#define THROW(env, name) cg_native_throw(env, name)
#else
#define ENTER(env, cls, locked) ((void)(env), (void)(cls))
#define THROW(env, name) (*(env))->ThrowNew(env, (*(env))->FindClass(env, name), "/ by zero")
#endif

#define EXPORT __attribute__((visibility("default")))

EXPORT jint Java_cg_Natives_add(JNIEnv* env, jclass cls, jint a, jint b) {
  ENTER(env, cls, 0);
  return (jint)((unsigned)a + (unsigned)b);
}

EXPORT jlong Java_cg_Natives_mix(JNIEnv* env, jclass cls, jlong a, jint b, jlong c, jint d, jlong e,
                                 jint f, jlong g, jint h) {
  ENTER(env, cls, 0);
  unsigned long long r = (unsigned long long)a;
  r = r * 31 + (unsigned)b;
  r = r * 31 + (unsigned long long)c;
  r = r * 31 + (unsigned)d;
  r = r * 31 + (unsigned long long)e;
  r = r * 31 + (unsigned)f;
  r = r * 31 + (unsigned long long)g;
  r = r * 31 + (unsigned)h;
  return (jlong)r;
}

EXPORT jdouble Java_cg_Natives_scale(JNIEnv* env, jclass cls, jdouble x, jfloat y, jint n) {
  ENTER(env, cls, 0);
  return x * y + n;
}

EXPORT jdouble Java_cg_Natives_sumDoubles(JNIEnv* env, jclass cls, jdouble a, jdouble b, jdouble c,
                                          jdouble d, jdouble e, jdouble f, jdouble g, jdouble h,
                                          jdouble i, jdouble j) {
  ENTER(env, cls, 0);
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

EXPORT jfloat Java_cg_Natives_half(JNIEnv* env, jclass cls, jfloat x) {
  ENTER(env, cls, 0);
  return x / 2;
}

// The narrow results come back in the low bits of a full register.
EXPORT jbyte Java_cg_Natives_toByte(JNIEnv* env, jclass cls, jint v) {
  ENTER(env, cls, 0);
  return (jbyte)v;
}

EXPORT jshort Java_cg_Natives_toShort(JNIEnv* env, jclass cls, jint v) {
  ENTER(env, cls, 0);
  return (jshort)v;
}

EXPORT jchar Java_cg_Natives_toChar(JNIEnv* env, jclass cls, jint v) {
  ENTER(env, cls, 0);
  return (jchar)v;
}

EXPORT jboolean Java_cg_Natives_isPositive(JNIEnv* env, jclass cls, jint v) {
  ENTER(env, cls, 0);
  return v > 0 ? JNI_TRUE : JNI_FALSE;
}

EXPORT void Java_cg_Natives_touch(JNIEnv* env, jclass cls, jint v) {
  ENTER(env, cls, 0);
  (void)v;
}

EXPORT jint Java_cg_Natives_divide(JNIEnv* env, jclass cls, jint a, jint b) {
  ENTER(env, cls, 0);
  if (b == 0) {
    THROW(env, "java/lang/ArithmeticException");
    return 0;
  }
  return b == -1 ? (jint)(0u - (unsigned)a) : a / b;
}

EXPORT jint Java_cg_Natives_locked(JNIEnv* env, jclass cls, jint a) {
  ENTER(env, cls, 1);
  return a * 3;
}

EXPORT jint Java_cg_Natives_lockedDivide(JNIEnv* env, jclass cls, jint a, jint b) {
  ENTER(env, cls, 1);
  if (b == 0) {
    THROW(env, "java/lang/ArithmeticException");
    return 0;
  }
  return b == -1 ? (jint)(0u - (unsigned)a) : a / b;
}

EXPORT jdouble Java_cg_Natives_link6i8d(JNIEnv* env, jclass cls, jint a, jint b, jint c, jint d,
                                        jint e, jint f, jdouble g, jdouble h, jdouble i, jdouble j,
                                        jdouble k, jdouble l, jdouble m, jdouble n) {
  ENTER(env, cls, 0);
  return ((((a * 3.0 + b) * 3 + c) * 3 + d) * 3 + e) * 3 + f + g + 2 * h + 4 * i + 8 * j + 16 * k +
         32 * l + 64 * m + 128 * n;
}

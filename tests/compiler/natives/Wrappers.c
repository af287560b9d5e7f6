/* The C side of the native-wrapper test (cgn.Wrappers and cgn.Arity): JNI
   functions built by gcc, loaded by java 17 and by qrun alike. Every body
   checks what JNI promises on both (the class argument of a static native,
   the receiver of an instance native, the monitor of a synchronized one)
   and records the first failure, which the program prints at its end.
   With CGN_KERNEL_CHECKS set (qrun's run only) each entry also checks the
   thread record that our wrappers pass as the environment: the record is
   this thread's (its stack bounds hold this frame, the saved r15 is the
   record), the thread is GC-safe with its registers dumped first, the
   frame of the transition is recorded, and the local-reference index is
   the one of the first call (each wrapper restores it; every body takes a
   local reference to move it). */
#include <jni.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The thread record's offsets: only the constants half of the layout
   header, which the kernel's assembly sources include the same way. */
#define __ASSEMBLER__ 1
#include "runtime/jobject/declared/ThreadLayout.h"
#undef __ASSEMBLER__

#define EXPORT __attribute__((visibility("default")))

static jclass gWrappers, gArity, gThread;
static jmethodID gHoldsLock;
static int gKernelChecks;
static JNIEnv* gMainEnv;
static int gHaveIndex;
static uint32_t gIndex;
static int gFailures;
static char gFirst[512];
static int gLinkCalls;

static void fail(const char* format, ...) {
  if (gFailures++ == 0) {
    va_list args;
    va_start(args, format);
    vsnprintf(gFirst, sizeof gFirst, format, args);
    va_end(args);
  }
}

static uint64_t word(JNIEnv* env, int offset) {
  uint64_t v;
  memcpy(&v, (const char*)env + offset, sizeof v);
  return v;
}

static void kernel_checks(JNIEnv* env, const char* name) {
  const uint64_t here = (uint64_t)(uintptr_t)__builtin_frame_address(0);
  /* The record's stack top lies above this frame, within a thread stack's
     reach: it is this thread's record. */
  const uint64_t top = word(env, EXECENV_stackStart);
  if (!(here < top && top - here < (64u << 20))) {
    fail("%s: the environment is not this thread's record", name);
    return;
  }
  if (word(env, EXECENV_regDump_r15) != (uint64_t)(uintptr_t)env) {
    fail("%s: the dumped thread register is not the environment", name);
  }
  if (((const unsigned char*)env)[EXECENV_gcSafetyState] != GC_SAFETY_SAFE) {
    fail("%s: the thread is not GC-safe in native code", name);
  }
  /* The context was saved (registers and stack end, the caller's stack
     pointer) before the thread was marked safe. */
  uint32_t dumpSize;
  memcpy(&dumpSize, (const char*)env + EXECENV_regDumpSize, sizeof dumpSize);
  const uint64_t rsp = word(env, EXECENV_regDump_rsp);
  if (dumpSize != 128 || rsp != word(env, EXECENV_stackEnd) || !(here < rsp && rsp < top)) {
    fail("%s: no register dump of the caller (size %u, rsp %#llx)", name, dumpSize,
         (unsigned long long)rsp);
  }
  const uint64_t frame = word(env, EXECENV_rtCallList + RTCALL_frameAddr);
  if (!(here < frame && frame < top)) {
    fail("%s: the transition's frame is not recorded (%#llx)", name, (unsigned long long)frame);
  }
  if (env == gMainEnv) {
    uint32_t index;
    memcpy(&index, (const char*)env + EXECENV_localRefsPool + 12, sizeof index);
    if (!gHaveIndex) {
      gHaveIndex = 1;
      gIndex = index;
    } else if (index != gIndex) {
      fail("%s: local-reference index %u at entry, %u at the first call", name, index, gIndex);
    }
  }
}

static void enter(JNIEnv* env, const char* name) {
  if (gKernelChecks) kernel_checks(env, name);
  /* A local reference the wrapper must drop again. */
  if ((*env)->NewStringUTF(env, name) == NULL) fail("%s: no local reference", name);
}

static void enter_static(JNIEnv* env, jclass cls, const char* name) {
  if (!(*env)->IsSameObject(env, cls, gArity)) fail("%s: the class is not cgn.Arity", name);
  enter(env, name);
}

static void enter_instance(JNIEnv* env, jobject self, const char* name) {
  if (self == NULL || !(*env)->IsInstanceOf(env, self, gArity)) {
    fail("%s: the receiver is not a cgn.Arity", name);
  }
  enter(env, name);
}

static jint instance_tag(JNIEnv* env, jobject self) {
  jclass c = (*env)->GetObjectClass(env, self);
  return (*env)->CallIntMethod(env, self, (*env)->GetMethodID(env, c, "tag", "()I"));
}

static unsigned long long mix(unsigned long long h, unsigned long long v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 0x100000001b3ull;
}
static unsigned long long mix_z(unsigned long long h, jboolean v) {
  return mix(h, v);
}
static unsigned long long mix_b(unsigned long long h, jbyte v) {
  return mix(h, (uint64_t)(int64_t)v);
}
static unsigned long long mix_c(unsigned long long h, jchar v) {
  return mix(h, v);
}
static unsigned long long mix_s(unsigned long long h, jshort v) {
  return mix(h, (uint64_t)(int64_t)v);
}
static unsigned long long mix_i(unsigned long long h, jint v) {
  return mix(h, (uint64_t)(int64_t)v);
}
static unsigned long long mix_j(unsigned long long h, jlong v) {
  return mix(h, (uint64_t)v);
}
static unsigned long long mix_f(unsigned long long h, jfloat v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  return mix(h, bits);
}
static unsigned long long mix_d(unsigned long long h, jdouble v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return mix(h, bits);
}
static unsigned long long mix_str(unsigned long long h, JNIEnv* env, jstring s) {
  if (s == NULL) return mix(h, 0xdead);
  const jsize n = (*env)->GetStringLength(env, s);
  const jchar* chars = (*env)->GetStringChars(env, s, NULL);
  h = mix(h, (uint64_t)n);
  for (jsize i = 0; i < n; ++i) h = mix(h, chars[i]);
  (*env)->ReleaseStringChars(env, s, chars);
  return h;
}
static unsigned long long mix_arr(unsigned long long h, JNIEnv* env, jintArray a) {
  if (a == NULL) return mix(h, 0xbeef);
  const jsize n = (*env)->GetArrayLength(env, a);
  h = mix(h, (uint64_t)n);
  for (jsize i = 0; i < n; ++i) {
    jint v;
    (*env)->GetIntArrayRegion(env, a, i, 1, &v);
    h = mix_i(h, v);
  }
  return h;
}

#include "arity.inc"

/* ---- cgn.Wrappers ---- */

EXPORT void Java_cgn_Wrappers_init(JNIEnv* env, jclass cls) {
  gWrappers = (jclass)(*env)->NewGlobalRef(env, cls);
  gArity = (jclass)(*env)->NewGlobalRef(env, (*env)->FindClass(env, "cgn/Arity"));
  gThread = (jclass)(*env)->NewGlobalRef(env, (*env)->FindClass(env, "java/lang/Thread"));
  gHoldsLock = (*env)->GetStaticMethodID(env, gThread, "holdsLock", "(Ljava/lang/Object;)Z");
  gKernelChecks = getenv("CGN_KERNEL_CHECKS") != NULL;
  gMainEnv = env;
}

EXPORT jstring Java_cgn_Wrappers_failures(JNIEnv* env, jclass cls) {
  (void)cls;
  char text[600];
  if (gFailures == 0) return (*env)->NewStringUTF(env, "none");
  snprintf(text, sizeof text, "%d, the first: %s", gFailures, gFirst);
  return (*env)->NewStringUTF(env, text);
}

static void enter_wrappers(JNIEnv* env, jclass cls, const char* name) {
  if (!(*env)->IsSameObject(env, cls, gWrappers)) fail("%s: the class is not cgn.Wrappers", name);
  enter(env, name);
}

/* Results of every kind; the narrow ones come back in the low bits of a
   register whose upper bits hold garbage the wrapper must not keep. */
#define NARROW(kind, jtype, body)                                          \
  EXPORT jtype Java_cgn_Wrappers_##kind(JNIEnv* env, jclass cls, jint v) { \
    enter_wrappers(env, cls, #kind);                                       \
    body;                                                                  \
  }
NARROW(retZ, jboolean, return (jboolean)(v != 0))
NARROW(retB, jbyte, return (jbyte)v)
NARROW(retC, jchar, return (jchar)v)
NARROW(retS, jshort, return (jshort)v)
NARROW(retI, jint, return v ^ 0x55555555)

/* The same, declared to return int: the register's upper bits are set
   beyond the narrow value (as code not built by a C compiler may leave
   them); the wrapper narrows by the Java result type. */
EXPORT jint Java_cgn_Wrappers_dirtyB(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "dirtyB");
  return (jint)(0x7A7A7A00u | ((unsigned)v & 0xFF));
}
EXPORT jint Java_cgn_Wrappers_dirtyC(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "dirtyC");
  return (jint)(0xA5A50000u | ((unsigned)v & 0xFFFF));
}
EXPORT jint Java_cgn_Wrappers_dirtyS(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "dirtyS");
  return (jint)(0x12340000u | ((unsigned)v & 0xFFFF));
}

EXPORT jlong Java_cgn_Wrappers_retJ(JNIEnv* env, jclass cls, jlong v) {
  enter_wrappers(env, cls, "retJ");
  return (jlong)((uint64_t)v * 3u);
}
EXPORT jfloat Java_cgn_Wrappers_retF(JNIEnv* env, jclass cls, jint bits) {
  enter_wrappers(env, cls, "retF");
  jfloat f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
EXPORT jdouble Java_cgn_Wrappers_retD(JNIEnv* env, jclass cls, jlong bits) {
  enter_wrappers(env, cls, "retD");
  jdouble d;
  memcpy(&d, &bits, sizeof d);
  return d;
}
EXPORT void Java_cgn_Wrappers_retV(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "retV");
  (void)v;
}

/* Reference results: a new local reference, the argument itself, a global
   reference, null, a new array. */
EXPORT jstring Java_cgn_Wrappers_retNew(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "retNew");
  char text[32];
  snprintf(text, sizeof text, "made %d", v);
  return (*env)->NewStringUTF(env, text);
}
EXPORT jobject Java_cgn_Wrappers_retArg(JNIEnv* env, jclass cls, jobject o) {
  enter_wrappers(env, cls, "retArg");
  return o;
}
EXPORT jobject Java_cgn_Wrappers_retGlobal(JNIEnv* env, jclass cls, jobject o) {
  enter_wrappers(env, cls, "retGlobal");
  return o == NULL ? NULL : (*env)->NewGlobalRef(env, o);
}
EXPORT jobject Java_cgn_Wrappers_retNull(JNIEnv* env, jclass cls) {
  enter_wrappers(env, cls, "retNull");
  return NULL;
}
EXPORT jintArray Java_cgn_Wrappers_retArray(JNIEnv* env, jclass cls, jint n) {
  enter_wrappers(env, cls, "retArray");
  jintArray a = (*env)->NewIntArray(env, n);
  for (jint i = 0; i < n; ++i) {
    jint v = i * i - 7;
    (*env)->SetIntArrayRegion(env, a, i, 1, &v);
  }
  return a;
}
EXPORT jobject Java_cgn_Wrappers_self(JNIEnv* env, jobject self) {
  if (self == NULL || !(*env)->IsInstanceOf(env, self, gWrappers)) {
    fail("self: the receiver is not a cgn.Wrappers");
  }
  enter(env, "self");
  return self;
}

/* Narrow arguments read as int: the wrapper passes them extended to 32
   bits, as a C compiler's caller does. */
EXPORT jlong Java_cgn_Wrappers_widened(JNIEnv* env, jclass cls, jint b, jint s, jint c, jint z) {
  enter_wrappers(env, cls, "widened");
  return (jlong)(((uint64_t)(uint32_t)b * 31 + (uint32_t)s) * 31 + (uint32_t)c) * 31 + (uint32_t)z;
}

/* Pending exceptions: made by the body, or left by a Java method it
   called. */
static void throw_new(JNIEnv* env, const char* cls, jstring message) {
  const char* text = (*env)->GetStringUTFChars(env, message, NULL);
  (*env)->ThrowNew(env, (*env)->FindClass(env, cls), text);
  (*env)->ReleaseStringUTFChars(env, message, text);
}
EXPORT jint Java_cgn_Wrappers_throwInt(JNIEnv* env, jclass cls, jstring message) {
  enter_wrappers(env, cls, "throwInt");
  throw_new(env, "java/lang/IllegalStateException", message);
  return 7;
}
EXPORT jobject Java_cgn_Wrappers_throwObj(JNIEnv* env, jclass cls, jstring message) {
  enter_wrappers(env, cls, "throwObj");
  throw_new(env, "java/lang/IllegalArgumentException", message);
  return (*env)->NewStringUTF(env, "not a result");
}
EXPORT jdouble Java_cgn_Wrappers_throwD(JNIEnv* env, jobject self, jstring message) {
  enter(env, "throwD");
  (void)self;
  throw_new(env, "java/lang/ArithmeticException", message);
  return 1.5;
}
EXPORT void Java_cgn_Wrappers_callbackThrows(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "callbackThrows");
  (*env)->CallStaticVoidMethod(env, cls, (*env)->GetStaticMethodID(env, cls, "thrower", "(I)V"), v);
}
EXPORT jint Java_cgn_Wrappers_callbackCleared(JNIEnv* env, jclass cls, jint v) {
  enter_wrappers(env, cls, "callbackCleared");
  (*env)->CallStaticVoidMethod(env, cls, (*env)->GetStaticMethodID(env, cls, "thrower", "(I)V"), v);
  const jboolean pending = (*env)->ExceptionCheck(env);
  (*env)->ExceptionClear(env);
  return pending ? v + 1 : -1;
}

/* Synchronized natives: the body runs holding the monitor (of the class,
   or of the receiver), and the caller finds it released, also after a
   pending exception. */
static jint holds(JNIEnv* env, jobject o) {
  return (*env)->CallStaticBooleanMethod(env, gThread, gHoldsLock, o) ? 1 : 0;
}
EXPORT jint Java_cgn_Wrappers_staticLocked(JNIEnv* env, jclass cls, jboolean raise) {
  enter_wrappers(env, cls, "staticLocked");
  const jint held = holds(env, cls);
  if (raise) throw_new(env, "java/lang/IllegalStateException", (*env)->NewStringUTF(env, "static"));
  return held;
}
EXPORT jint Java_cgn_Wrappers_instanceLocked(JNIEnv* env, jobject self, jboolean raise) {
  enter(env, "instanceLocked");
  const jint held = holds(env, self);
  if (raise) {
    throw_new(env, "java/lang/IllegalStateException", (*env)->NewStringUTF(env, "instance"));
  }
  return held;
}

/* Six int and eight double arguments: every argument register of the C
   call is taken (two ints on the stack), so the first call, which links
   the method through the kernel, must keep them all. */
EXPORT jlong Java_cgn_Wrappers_link6i8d(JNIEnv* env, jclass cls, jint a, jint b, jint c, jint d,
                                        jint e, jint f, jdouble g, jdouble h, jdouble i, jdouble j,
                                        jdouble k, jdouble l, jdouble m, jdouble n) {
  enter_wrappers(env, cls, "link6i8d");
  ++gLinkCalls;
  unsigned long long r = 6;
  r = mix_i(mix_i(mix_i(mix_i(mix_i(mix_i(r, a), b), c), d), e), f);
  r = mix_d(mix_d(mix_d(mix_d(mix_d(mix_d(mix_d(mix_d(r, g), h), i), j), k), l), m), n);
  return (jlong)r;
}

/* Every native but link6i8d is registered here (RegisterNatives fills the
   same slot the wrapper calls through); link6i8d is left to the linking
   of its first call, by its JNI name. */
#define M(name, sig) \
  { #name, sig, (void*)Java_cgn_Wrappers_##name }
static const JNINativeMethod kWrapperMethods[] = {
    M(init, "()V"),
    M(failures, "()Ljava/lang/String;"),
    M(retZ, "(I)Z"),
    M(retB, "(I)B"),
    M(retC, "(I)C"),
    M(retS, "(I)S"),
    M(retI, "(I)I"),
    M(dirtyB, "(I)B"),
    M(dirtyC, "(I)C"),
    M(dirtyS, "(I)S"),
    M(retJ, "(J)J"),
    M(retF, "(I)F"),
    M(retD, "(J)D"),
    M(retV, "(I)V"),
    M(retNew, "(I)Ljava/lang/String;"),
    M(retArg, "(Ljava/lang/Object;)Ljava/lang/Object;"),
    M(retGlobal, "(Ljava/lang/Object;)Ljava/lang/Object;"),
    M(retNull, "()Ljava/lang/Object;"),
    M(retArray, "(I)[I"),
    M(self, "()Ljava/lang/Object;"),
    M(widened, "(BSCZ)J"),
    M(throwInt, "(Ljava/lang/String;)I"),
    M(throwObj, "(Ljava/lang/String;)Ljava/lang/Object;"),
    M(throwD, "(Ljava/lang/String;)D"),
    M(callbackThrows, "(I)V"),
    M(callbackCleared, "(I)I"),
    M(staticLocked, "(Z)I"),
    M(instanceLocked, "(Z)I"),
};
#undef M

EXPORT jint JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env;
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return -1;
  jclass wrappers = (*env)->FindClass(env, "cgn/Wrappers");
  jclass arity = (*env)->FindClass(env, "cgn/Arity");
  if (wrappers == NULL || arity == NULL) return -1;
  if ((*env)->RegisterNatives(env, wrappers, kWrapperMethods,
                              sizeof kWrapperMethods / sizeof kWrapperMethods[0]) != 0 ||
      (*env)->RegisterNatives(env, arity, kArityMethods,
                              sizeof kArityMethods / sizeof kArityMethods[0]) != 0) {
    return -1;
  }
  return JNI_VERSION_1_6;
}

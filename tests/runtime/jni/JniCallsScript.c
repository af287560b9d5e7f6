/* The JNI call script: plain C against the platform's jni.h, as a C host
 * does it. It finds p.JniTarget by name, looks its methods up, constructs
 * objects and calls every method through the A forms, printing one line per
 * call; each call is made again through the V form and the variadic form,
 * and a differing answer prints a "mismatch" line. JniTargetOracle prints
 * the same lines on java. With `withThrows` 0 the calls whose Java code
 * throws are left out. */
#include <jni.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "JniTestLibrary.h"

/* Runs a fixed sequence of JNI calls and writes their answers as text lines into a buffer the
   caller supplies. jnitest_runCalls points these three statics at that buffer, and emit appends
   through them, so a run must set them up first and two runs must not overlap. The CALL macros
   make each call in three forms, compare the answers byte for byte and print the one from the A
   form. Object and void results are handled outside the macros. The jnitest_ functions after the
   script are thin wrappers that use none of this state and leave exceptions pending for their
   caller. */
static char* out_;
static int size_;
static int used_;

/* Appends one formatted piece. used_ grows by the length vsnprintf wanted, not by what fitted:
   with size_ 10 and used_ 8, a five-character line stores one character and the terminator, and
   used_ becomes 13. From then on the size test drops further output, so the text stays terminated
   inside the buffer. */
static void emit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (used_ < size_) {
    int n = vsnprintf(out_ + used_, (size_t)(size_ - used_), format, args);
    /* A negative result is a formatting error; used_ then stays put and the next piece starts at
       the same place. */
    if (n > 0) used_ += n;
  }
  va_end(args);
}

/* Copies the bit pattern instead of converting the value, so 1.0f gives 3f800000. Printed in hex,
   two answers agree only if they are identical to the last bit, with no decimal rounding in
   between. */
static uint32_t floatBits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

/* The 64-bit counterpart of floatBits: 1.0 gives 3ff0000000000000. */
static uint64_t doubleBits(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

/* V-form helpers: a variadic C function handing its list to the V form. */
#define QVM_V_HELPERS(Type, R)                                                                    \
  __attribute__((unused)) static R call##Type##V(JNIEnv* env, jobject o, jmethodID m, ...) {      \
    va_list ap;                                                                                   \
    va_start(ap, m);                                                                              \
    R r = (*env)->Call##Type##MethodV(env, o, m, ap);                                             \
    va_end(ap);                                                                                   \
    return r;                                                                                     \
  }                                                                                               \
  __attribute__((unused)) static R callStatic##Type##V(JNIEnv* env, jclass c, jmethodID m, ...) { \
    va_list ap;                                                                                   \
    va_start(ap, m);                                                                              \
    R r = (*env)->CallStatic##Type##MethodV(env, c, m, ap);                                       \
    va_end(ap);                                                                                   \
    return r;                                                                                     \
  }                                                                                               \
  __attribute__((unused)) static R callNonvirtual##Type##V(JNIEnv* env, jobject o, jclass c,      \
                                                           jmethodID m, ...) {                    \
    va_list ap;                                                                                   \
    va_start(ap, m);                                                                              \
    R r = (*env)->CallNonvirtual##Type##MethodV(env, o, c, m, ap);                                \
    va_end(ap);                                                                                   \
    return r;                                                                                     \
  }
/* Each line defines three functions, here callBooleanV, callStaticBooleanV and
   callNonvirtualBooleanV. The CALL macros build these names by token pasting, so the first
   argument must be spelled as in the JNI function names. Some helpers have no caller,
   callStaticObjectV for one, which is why they carry the unused attribute. */
QVM_V_HELPERS(Boolean, jboolean)
QVM_V_HELPERS(Byte, jbyte)
QVM_V_HELPERS(Char, jchar)
QVM_V_HELPERS(Short, jshort)
QVM_V_HELPERS(Int, jint)
QVM_V_HELPERS(Long, jlong)
QVM_V_HELPERS(Float, jfloat)
QVM_V_HELPERS(Double, jdouble)
QVM_V_HELPERS(Object, jobject)
#undef QVM_V_HELPERS

static void callVoidV(JNIEnv* env, jobject o, jmethodID m, ...) {
  /* Void needs helpers of its own because the macro stores the result in a variable, which a void
     call does not have. */
  va_list ap;
  va_start(ap, m);
  (*env)->CallVoidMethodV(env, o, m, ap);
  va_end(ap);
}

/* Static counterpart of callVoidV, taking the class in place of the receiver. */
static void callStaticVoidV(JNIEnv* env, jclass c, jmethodID m, ...) {
  va_list ap;
  va_start(ap, m);
  (*env)->CallStaticVoidMethodV(env, c, m, ap);
  va_end(ap);
}

/* Constructs through the V form. The ID must be that of a constructor of c, and the result is NULL
   if construction fails. */
static jobject newObjectV(JNIEnv* env, jclass c, jmethodID m, ...) {
  va_list ap;
  va_start(ap, m);
  jobject r = (*env)->NewObjectV(env, c, m, ap);
  va_end(ap);
  return r;
}

/* A pending exception: "threw" (and cleared), else nothing. */
static void reportThrow(JNIEnv* env, const char* label) {
  /* The clearing matters as much as the line printed: with an exception pending, JNI permits only
     a small set of functions, and the script goes on making ordinary calls afterwards. */
  if ((*env)->ExceptionCheck(env)) {
    (*env)->ExceptionClear(env);
    emit("%s threw\n", label);
  }
}

/* The three forms of an instance call with equal primitive answers. */
#define CALL3(Type, label, format, cast, obj, mid, jargs, ...)                  \
  do {                                                                          \
    __typeof__((*env)->Call##Type##MethodA(env, obj, mid, jargs)) a_ =          \
        (*env)->Call##Type##MethodA(env, obj, mid, jargs);                      \
    __typeof__(a_) v_ = call##Type##V(env, obj, mid, __VA_ARGS__);              \
    __typeof__(a_) r_ = (*env)->Call##Type##Method(env, obj, mid, __VA_ARGS__); \
    if (memcmp(&a_, &v_, sizeof a_) != 0 || memcmp(&a_, &r_, sizeof a_) != 0)   \
      emit("mismatch %s\n", label);                                             \
    emit("%s " format "\n", label, cast(a_));                                   \
  } while (0)

/* The arguments are given twice, in jargs and as the trailing list, and both must hold the same
   values or a mismatch is printed. __typeof__ does not evaluate its operand, so the method runs
   three times, not four; its side effects also happen three times. The format must be a string
   literal, since it is joined to its neighbours. */
#define CALLSTATIC3(Type, label, format, cast, cls, mid, jargs, ...)                  \
  do {                                                                                \
    __typeof__((*env)->CallStatic##Type##MethodA(env, cls, mid, jargs)) a_ =          \
        (*env)->CallStatic##Type##MethodA(env, cls, mid, jargs);                      \
    __typeof__(a_) v_ = callStatic##Type##V(env, cls, mid, __VA_ARGS__);              \
    __typeof__(a_) r_ = (*env)->CallStatic##Type##Method(env, cls, mid, __VA_ARGS__); \
    if (memcmp(&a_, &v_, sizeof a_) != 0 || memcmp(&a_, &r_, sizeof a_) != 0)         \
      emit("mismatch %s\n", label);                                                   \
    emit("%s " format "\n", label, cast(a_));                                         \
  } while (0)

/* Takes both a receiver and a class. The method is chosen by the ID rather than by the receiver's
   own class, so an overriding method in a subclass is bypassed. */
#define CALLNV3(Type, label, format, cast, obj, cls, mid, jargs, ...)                          \
  do {                                                                                         \
    __typeof__((*env)->CallNonvirtual##Type##MethodA(env, obj, cls, mid, jargs)) a_ =          \
        (*env)->CallNonvirtual##Type##MethodA(env, obj, cls, mid, jargs);                      \
    __typeof__(a_) v_ = callNonvirtual##Type##V(env, obj, cls, mid, __VA_ARGS__);              \
    __typeof__(a_) r_ = (*env)->CallNonvirtual##Type##Method(env, obj, cls, mid, __VA_ARGS__); \
    if (memcmp(&a_, &v_, sizeof a_) != 0 || memcmp(&a_, &r_, sizeof a_) != 0)                  \
      emit("mismatch %s\n", label);                                                            \
    emit("%s " format "\n", label, cast(a_));                                                  \
  } while (0)

#define NONE
/* The macros write cast(a_), so this becomes (unsigned)floatBits(a_): a function call whose result
   has the type %08x expects. NONE leaves just (a_). */
#define FBITS (unsigned)floatBits
/* The cast fits %016llx even where uint64_t is an unsigned long. */
#define DBITS (unsigned long long)doubleBits

/* Returns the used_ count, or -1 if a class, a method ID of the construction part or one of the
   first three objects is missing. The size must be at least 1, because out[0] is written
   unconditionally. The buffer keeps the lines printed before an early return. */
int jnitest_runCalls(JNIEnv* env, char* out, int size, int withThrows) {
  out_ = out;
  size_ = size;
  used_ = 0;
  out[0] = 0;
  jclass cls = (*env)->FindClass(env, "p/JniTarget");
  jclass sub = (*env)->FindClass(env, "p/JniTargetSub");
  jclass shape = (*env)->FindClass(env, "p/JniShape");
  jclass object = (*env)->FindClass(env, "java/lang/Object");
  if (cls == NULL || sub == NULL || shape == NULL || object == NULL) {
    reportThrow(env, "FindClass");
    return -1;
  }
  /* Eight slots are enough for the longest signature, that of mix. The array is reused throughout:
     the A form reads only as many slots as the signature has parameters, so old contents do no
     harm and calls without parameters can pass it too. */
  jvalue a[8];

  /* ---- Construction ---- */
  jmethodID ctor = (*env)->GetMethodID(env, cls, "<init>", "(I)V");
  jmethodID ctor4 = (*env)->GetMethodID(env, cls, "<init>", "(IJFD)V");
  jmethodID ctorFail = (*env)->GetMethodID(env, cls, "<init>", "(Z)V");
  /* Constructors are not inherited, so the subclass needs an ID looked up on itself. */
  jmethodID subCtor = (*env)->GetMethodID(env, sub, "<init>", "(I)V");
  jmethodID sGet = (*env)->GetStaticMethodID(env, cls, "sGet", "()I");
  if (ctor == NULL || ctor4 == NULL || ctorFail == NULL || subCtor == NULL || sGet == NULL) {
    reportThrow(env, "GetMethodID");
    return -1;
  }
  /* The three objects are built through the A, variadic and V forms in turn, so each way of
     constructing is used. */
  a[0].i = 5;
  jobject t = (*env)->NewObjectA(env, cls, ctor, a);
  jobject s = (*env)->NewObject(env, sub, subCtor, 7);
  /* The jlong cast is needed: a plain 100 would be passed as an int while the signature makes the
     callee read 64 bits. The float travels as a double under C's promotion rules and is narrowed
     on the other side. */
  jobject t4 = newObjectV(env, cls, ctor4, 2, (jlong)100, 3.5f, 4.75);
  emit("created %d\n", (*env)->CallStaticIntMethodA(env, cls, sGet, a));
  if (withThrows) {
    /* The signature is (Z)V, so the z member of the union is the one to set. emit may run before
       reportThrow because it makes no JNI call. */
    a[0].z = JNI_TRUE;
    jobject failed = (*env)->NewObjectA(env, cls, ctorFail, a);
    emit("ctorFail null %d\n", failed == NULL);
    reportThrow(env, "ctorFail");
  }
  /* The same query as before the failing constructor, so the two lines show whether that attempt
     changed its answer. */
  emit("created %d\n", (*env)->CallStaticIntMethod(env, cls, sGet));
  if (t == NULL || s == NULL || t4 == NULL) return -1;
  emit("isInstance %d %d\n", (*env)->IsInstanceOf(env, s, cls), (*env)->IsInstanceOf(env, t, sub));

  /* ---- Instance methods of every return type ---- */
  jmethodID m;
  m = (*env)->GetMethodID(env, cls, "positive", "(I)Z");
  a[0].i = -5;
  CALL3(Boolean, "positive-5", "%d", (int), t, m, a, -5);
  a[0].i = 3;
  CALL3(Boolean, "positive3", "%d", (int), t, m, a, 3);
  m = (*env)->GetMethodID(env, cls, "narrow", "(I)B");
  /* 200 is outside jbyte's range of -128 to 127, so the answer cannot be 200. A Java cast of 200
     to byte gives -56, and the (int) cast keeps that sign when printing. */
  a[0].i = 200;
  CALL3(Byte, "narrow", "%d", (int), t, m, a, 200);
  m = (*env)->GetMethodID(env, cls, "letter", "(I)C");
  a[0].i = 2;
  CALL3(Char, "letter", "%d", (int), t, m, a, 2);
  m = (*env)->GetMethodID(env, cls, "scaled", "(S)S");
  /* The A form takes the value from the s member, while the variadic forms receive it as an int
     and must narrow it back to a short. */
  a[0].s = 7000;
  CALL3(Short, "scaled", "%d", (int), t, m, a, 7000);
  m = (*env)->GetMethodID(env, cls, "mix", "(IJFDZBCS)I");
  a[0].i = 1;
  /* The value is 8589934601, whose low 32 bits are just 9, so losing the upper half would change
     the argument. Each slot's member follows the signature letter in the same position: I, J, F,
     D, Z, B, C, S. */
  a[1].j = ((jlong)1 << 33) + 9;
  a[2].f = 1.5f;
  a[3].d = 2.25;
  a[4].z = JNI_TRUE;
  a[5].b = -3;
  a[6].c = 'z';
  a[7].s = -7;
  CALL3(Int, "mix", "%d", NONE, t, m, a, 1, ((jlong)1 << 33) + 9, 1.5f, 2.25, JNI_TRUE, -3, 'z',
        -7);
  m = (*env)->GetMethodID(env, cls, "lmul", "(JJ)J");
  a[0].j = 123456789;
  a[1].j = -1000003;
  CALL3(Long, "lmul", "%lld", (long long), t, m, a, (jlong)123456789, (jlong)-1000003);
  /* The same ID and arguments on the object built by the four-argument constructor, so a different
     answer can only come from the object. */
  CALL3(Long, "lmul4", "%lld", (long long), t4, m, a, (jlong)123456789, (jlong)-1000003);
  m = (*env)->GetMethodID(env, cls, "fdiv", "(FF)F");
  a[0].f = 1.0f;
  a[1].f = 3.0f;
  CALL3(Float, "fdiv", "%08x", FBITS, t, m, a, 1.0f, 3.0f);
  m = (*env)->GetMethodID(env, cls, "dsum", "(DDDDDD)D");
  /* Fills in 0.5, 1.75, 3.0, 4.25, 5.5 and 6.75, which must equal the literals in the call below.
     All six are exact in binary. */
  for (int i = 0; i < 6; ++i) a[i].d = 0.5 + i * 1.25;
  CALL3(Double, "dsum", "%016llx", DBITS, t, m, a, 0.5, 1.75, 3.0, 4.25, 5.5, 6.75);

  m = (*env)->GetMethodID(env, cls, "self", "()Ljava/lang/Object;");
  /* Object answers are compared with IsSameObject instead of CALL3, because two references to one
     object need not have equal bits and memcmp could report a false mismatch. */
  jobject self = (*env)->CallObjectMethodA(env, t, m, a);
  emit("self %d %d %d\n", (*env)->IsSameObject(env, self, t),
       (*env)->IsSameObject(env, callObjectV(env, t, m), t),
       (*env)->IsSameObject(env, (*env)->CallObjectMethod(env, t, m), t));
  m = (*env)->GetMethodID(env, cls, "nothing", "()Ljava/lang/Object;");
  emit("nothing %d\n", (*env)->CallObjectMethodA(env, t, m, a) == NULL);
  m = (*env)->GetMethodID(env, cls, "squares", "(I)[I");
  a[0].i = 4;
  jintArray squares = (jintArray)(*env)->CallObjectMethodA(env, t, m, a);
  /* Starts at zero so that a region copy that stores nothing shows in the output. The copy asks
     for four elements, so the returned array must have at least that many. */
  jint sq[4] = {0, 0, 0, 0};
  (*env)->GetIntArrayRegion(env, squares, 0, 4, sq);
  emit("squares %d: %d %d %d %d\n", (*env)->GetArrayLength(env, squares), sq[0], sq[1], sq[2],
       sq[3]);

  /* Void: three forms, one sum. */
  m = (*env)->GetMethodID(env, cls, "bump", "(I)V");
  /* With no return value there is nothing to compare or print here. The arguments passed are 4, 3
     and 3, 10 in all, and only later calls on t could show their effect. */
  a[0].i = 4;
  (*env)->CallVoidMethodA(env, t, m, a);
  callVoidV(env, t, m, 3);
  (*env)->CallVoidMethod(env, t, m, 3);

  /* Dispatch: the interface's ID and the class's ID on a subclass. */
  jmethodID sides = (*env)->GetMethodID(env, shape, "sides", "()I");
  /* sides takes no arguments; the trailing 0 is there because the macro puts a comma before its
     variable arguments and an empty list would not compile. The callee reads nothing, so the extra
     value is ignored. */
  CALL3(Int, "sides", "%d", NONE, t, sides, a, 0);
  CALL3(Int, "sidesSub", "%d", NONE, s, sides, a, 0);
  jmethodID kind = (*env)->GetMethodID(env, cls, "kind", "()I");
  CALL3(Int, "kind", "%d", NONE, t, kind, a, 0);
  CALL3(Int, "kindSub", "%d", NONE, s, kind, a, 0);
  {
    /* s is a JniTargetSub, but the ID came from cls, so the method of cls must run rather than an
       override. This is written out by hand because a fourth call, with another class argument,
       joins the comparison. */
    jint na = (*env)->CallNonvirtualIntMethodA(env, s, cls, kind, a);
    jint nv = callNonvirtualIntV(env, s, cls, kind);
    jint nr = (*env)->CallNonvirtualIntMethod(env, s, cls, kind);
    /* The class argument is not consulted: the ID alone selects. */
    jint nu = (*env)->CallNonvirtualIntMethodA(env, s, object, kind, a);
    if (na != nv || na != nr || na != nu) emit("mismatch kindNonvirtual\n");
    emit("kindNonvirtual %d\n", na);
  }
  /* Non-virtual calls of the other return types, in their three forms. */
  m = (*env)->GetMethodID(env, cls, "positive", "(I)Z");
  /* These calls repeat the inputs of the virtual section. t was created as exactly cls, so both
     kinds of call select the same method and the answers should match the earlier lines. */
  a[0].i = 3;
  CALLNV3(Boolean, "nvPositive", "%d", (int), t, cls, m, a, 3);
  m = (*env)->GetMethodID(env, cls, "narrow", "(I)B");
  a[0].i = 200;
  CALLNV3(Byte, "nvNarrow", "%d", (int), t, cls, m, a, 200);
  m = (*env)->GetMethodID(env, cls, "letter", "(I)C");
  a[0].i = 2;
  CALLNV3(Char, "nvLetter", "%d", (int), t, cls, m, a, 2);
  m = (*env)->GetMethodID(env, cls, "scaled", "(S)S");
  a[0].s = 7000;
  CALLNV3(Short, "nvScaled", "%d", (int), t, cls, m, a, 7000);
  m = (*env)->GetMethodID(env, cls, "lmul", "(JJ)J");
  a[0].j = 123456789;
  a[1].j = -1000003;
  CALLNV3(Long, "nvLmul", "%lld", (long long), t, cls, m, a, (jlong)123456789, (jlong)-1000003);
  m = (*env)->GetMethodID(env, cls, "fdiv", "(FF)F");
  a[0].f = 1.0f;
  a[1].f = 3.0f;
  CALLNV3(Float, "nvFdiv", "%08x", FBITS, t, cls, m, a, 1.0f, 3.0f);
  m = (*env)->GetMethodID(env, cls, "dsum", "(DDDDDD)D");
  for (int i = 0; i < 6; ++i) a[i].d = 0.5 + i * 1.25;
  CALLNV3(Double, "nvDsum", "%016llx", DBITS, t, cls, m, a, 0.5, 1.75, 3.0, 4.25, 5.5, 6.75);
  m = (*env)->GetMethodID(env, cls, "self", "()Ljava/lang/Object;");
  emit("nvSelf %d %d %d\n",
       (*env)->IsSameObject(env, (*env)->CallNonvirtualObjectMethodA(env, t, cls, m, a), t),
       (*env)->IsSameObject(env, callNonvirtualObjectV(env, t, cls, m), t),
       (*env)->IsSameObject(env, (*env)->CallNonvirtualObjectMethod(env, t, cls, m), t));

  /* A method that throws: 0, the exception pending. */
  m = (*env)->GetMethodID(env, cls, "check", "(I)I");
  a[0].i = 4;
  CALL3(Int, "check4", "%d", NONE, t, m, a, 4);
  if (withThrows) {
    /* CALL3 cannot be used for a call that throws, since its second and third calls would run with
       the exception still pending. Each form is therefore called alone and followed by
       reportThrow. */
    a[0].i = -1;
    emit("check-1 %d\n", (*env)->CallIntMethodA(env, t, m, a));
    reportThrow(env, "check-1");
    emit("check-1 %d\n", (*env)->CallIntMethod(env, t, m, -1));
    reportThrow(env, "check-1");
  }
  /* A null receiver: NullPointerException before any code runs. */
  emit("nullReceiver %d\n", (*env)->CallIntMethodA(env, NULL, kind, a));
  /* This pair runs even with withThrows at 0, because the exception does not come from Java code. */
  reportThrow(env, "nullReceiver");

  /* A byte method through CallBooleanMethodA: the byte, not normalised. */
  m = (*env)->GetMethodID(env, cls, "minusTwo", "()B");
  /* jboolean is unsigned, so a byte of -2 comes out as 254 here, while the int form on the next
     line gives -2. */
  emit("minusTwoAsBoolean %d\n", (int)(*env)->CallBooleanMethodA(env, t, m, a));
  emit("minusTwoAsInt %d\n", (int)(*env)->CallIntMethod(env, t, m));
  /* A boolean method through CallIntMethod: its accessor answers 0 or 1. */
  m = (*env)->GetMethodID(env, cls, "positive", "(I)Z");
  emit("positiveAsInt %d %d\n", (*env)->CallIntMethod(env, t, m, 3),
       (*env)->CallIntMethod(env, t, m, -100));

  /* ---- Static methods of every return type ---- */
  m = (*env)->GetStaticMethodID(env, cls, "sIsZero", "(I)Z");
  a[0].i = 0;
  CALLSTATIC3(Boolean, "sIsZero0", "%d", (int), cls, m, a, 0);
  a[0].i = 9;
  CALLSTATIC3(Boolean, "sIsZero9", "%d", (int), cls, m, a, 9);
  m = (*env)->GetStaticMethodID(env, cls, "sByte", "(I)B");
  a[0].i = 100;
  CALLSTATIC3(Byte, "sByte", "%d", (int), cls, m, a, 100);
  m = (*env)->GetStaticMethodID(env, cls, "sChar", "(CI)C");
  a[0].c = 'x';
  a[1].i = 2;
  CALLSTATIC3(Char, "sChar", "%d", (int), cls, m, a, 'x', 2);
  m = (*env)->GetStaticMethodID(env, cls, "sShort", "(SS)S");
  a[0].s = -30000;
  a[1].s = 10000;
  CALLSTATIC3(Short, "sShort", "%d", (int), cls, m, a, -30000, 10000);
  m = (*env)->GetStaticMethodID(env, cls, "sInt", "(IIIIIII)I");
  /* Gives 997, 1997 and so on up to 6997, the same seven values as the literals below. */
  for (int i = 0; i < 7; ++i) a[i].i = 1000 * (i + 1) - 3;
  CALLSTATIC3(Int, "sInt", "%d", NONE, cls, m, a, 997, 1997, 2997, 3997, 4997, 5997, 6997);
  m = (*env)->GetStaticMethodID(env, cls, "sLong", "(JIJ)J");
  /* 2 to the 40th has only zeros in its low 32 bits, so a truncated argument would arrive as 0.
     The int between the two longs checks that mixed widths stay in step. */
  a[0].j = (jlong)1 << 40;
  a[1].i = -3;
  a[2].j = 7;
  CALLSTATIC3(Long, "sLong", "%lld", (long long), cls, m, a, (jlong)1 << 40, -3, (jlong)7);
  m = (*env)->GetStaticMethodID(env, cls, "sFloat", "(FFFFFF)F");
  for (int i = 0; i < 6; ++i) a[i].f = 0.25f + (float)i;
  CALLSTATIC3(Float, "sFloat", "%08x", FBITS, cls, m, a, 0.25f, 1.25f, 2.25f, 3.25f, 4.25f, 5.25f);
  m = (*env)->GetStaticMethodID(env, cls, "sDouble", "(DID)D");
  a[0].d = 1.5;
  a[1].i = 3;
  /* 0.1 has no exact binary form, so the printed bits reveal any rounding along the way. */
  a[2].d = 0.1;
  CALLSTATIC3(Double, "sDouble", "%016llx", DBITS, cls, m, a, 1.5, 3, 0.1);
  m = (*env)->GetStaticMethodID(env, cls, "sPick",
                                "(Ljava/lang/Object;Ljava/lang/Object;Z)Ljava/lang/Object;");
  /* The A call passes false and is compared with s; the variadic call passes true and is compared
     with t. Each flag value thus has its own expected object. */
  a[0].l = t;
  a[1].l = s;
  a[2].z = JNI_FALSE;
  emit("sPick %d %d\n",
       (*env)->IsSameObject(env, (*env)->CallStaticObjectMethodA(env, cls, m, a), s),
       (*env)->IsSameObject(env, (*env)->CallStaticObjectMethod(env, cls, m, t, s, JNI_TRUE), t));
  m = (*env)->GetStaticMethodID(env, cls, "sSet", "(I)V");
  /* The values 70, 71 and 77 differ so that the sGet line can tell which of the three calls took
     effect last. */
  a[0].i = 70;
  (*env)->CallStaticVoidMethodA(env, cls, m, a);
  callStaticVoidV(env, cls, m, 71);
  /* The class argument of a static call is not consulted. */
  (*env)->CallStaticVoidMethod(env, object, m, 77);
  emit("sGet %d\n", (*env)->CallStaticIntMethodA(env, cls, sGet, a));

  /* An argument array, as a launcher passes main's. */
  jobjectArray args = (*env)->NewObjectArray(env, 3, object, NULL);
  /* NewStringUTF makes a Java string from the characters, so the text buffer can be reused on each
     pass. Its 16 bytes are ample for the four characters and terminator of "arg0" to "arg2". */
  for (int i = 0; i < 3; ++i) {
    char text[16];
    snprintf(text, sizeof text, "arg%d", i);
    (*env)->SetObjectArrayElement(env, args, i, (*env)->NewStringUTF(env, text));
  }
  m = (*env)->GetStaticMethodID(env, cls, "sCount", "([Ljava/lang/Object;)I");
  a[0].l = args;
  CALLSTATIC3(Int, "sCount", "%d", NONE, cls, m, a, args);
  m = (*env)->GetStaticMethodID(env, cls, "sSecond", "([Ljava/lang/Object;)Ljava/lang/Object;");
  /* a[0] still holds the array from the sCount calls. The result is compared with element 1,
     counting from zero, which is "arg1". */
  jobject second = (*env)->CallStaticObjectMethodA(env, cls, m, a);
  emit("sSecond %d\n",
       (*env)->IsSameObject(env, second, (*env)->GetObjectArrayElement(env, args, 1)));
  /* The count leaves out the terminator, so a value of size or more means the text was cut off. */
  return used_;
}

/* ---- Single functions for the edge cases ---- */

jmethodID jnitest_getMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig,
                              int isStatic) {
  /* Static and instance methods are looked up by different functions, and asking the wrong one
     fails. A failed lookup returns NULL with the exception still pending for the caller. */
  return isStatic ? (*env)->GetStaticMethodID(env, cls, name, sig)
                  : (*env)->GetMethodID(env, cls, name, sig);
}

/* Makes the same choice for fields, with the same result on failure. */
jfieldID jnitest_getFieldID(JNIEnv* env, jclass cls, const char* name, const char* sig,
                            int isStatic) {
  return isStatic ? (*env)->GetStaticFieldID(env, cls, name, sig)
                  : (*env)->GetFieldID(env, cls, name, sig);
}

/* args must hold one value per parameter of mid, in order. An exception thrown by the method stays
   pending, so the returned number means nothing until the caller has checked for one. */
int jnitest_callIntA(JNIEnv* env, jobject obj, jmethodID mid, const jvalue* args) {
  return (*env)->CallIntMethodA(env, obj, mid, args);
}

/* Passes no arguments, so mid must be a static method without parameters that returns an int. */
int jnitest_callStaticInt(JNIEnv* env, jclass cls, jmethodID mid) {
  return (*env)->CallStaticIntMethod(env, cls, mid);
}

/* The method must take exactly one int, the only argument handed on. */
void jnitest_callStaticVoidInt(JNIEnv* env, jclass cls, jmethodID mid, int value) {
  (*env)->CallStaticVoidMethod(env, cls, mid, value);
}

/* For constructors without parameters. The single zeroed slot gives the A form a valid pointer to
   receive, although nothing is read from it. */
jobject jnitest_newObjectA(JNIEnv* env, jclass cls, jmethodID ctor) {
  jvalue none[1];
  none[0].j = 0;
  return (*env)->NewObjectA(env, cls, ctor, none);
}

/* Returns 0 when the exception was raised and a negative value otherwise. On success it is pending
   on return, so the caller must clear it or let it propagate. */
int jnitest_throwNew(JNIEnv* env, jclass cls, const char* message) {
  return (*env)->ThrowNew(env, cls, message);
}

/* For methods without parameters that return an object; NULL can be a genuine answer or the sign
   of a pending exception. */
jobject jnitest_callObjectA(JNIEnv* env, jobject obj, jmethodID mid) {
  jvalue none[1];
  none[0].j = 0;
  return (*env)->CallObjectMethodA(env, obj, mid, none);
}

/* Describing also clears the pending exception, so a caller that still needs it must fetch it
   first. */
void jnitest_exceptionDescribe(JNIEnv* env) {
  (*env)->ExceptionDescribe(env);
}

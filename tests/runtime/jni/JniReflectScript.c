/* The reflection script: plain C against the platform's jni.h. For each
 * case of the table (java/reflect-cases.txt) it finds the member by name,
 * turns its ID into a Method or Constructor (ToReflectedMethod) and calls
 * Method.invoke or Constructor.newInstance with the boxed arguments,
 * printing the result or the exception; then two calls that compare their
 * boxes, and the reflection objects of some members through their getters.
 * Every ID taken through ToReflected* must come back through
 * FromReflected*: a "roundtrip-mismatch" line says when one does not.
 * p.JniReflectOracle prints the same lines on java. */
#include <jni.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "JniTestLibrary.h"

/* Runs reflective calls through the JNI function table and writes their transcript as text into
   the caller's buffer. jnitest_runReflection cuts the case text into lines, and runCase turns a
   line into a member, a receiver, an argument array and one call, whose outcome show or showThrown
   prints. The output goes through remit, which appends at the position kept in these three
   statics, so they must be set before anything prints and two runs must not overlap. An exception
   has to be taken and cleared before it is printed, because the printers make JNI calls
   themselves. */
static char* rout_;
static int rsize_;
static int rused_;

static void remit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (rused_ < rsize_) {
    /* The space left counts the terminator, so a text that does not fit is cut and still ends in
       0. */
    int n = vsnprintf(rout_ + rused_, (size_t)(rsize_ - rused_), format, args);
    /* vsnprintf answers the full length it wanted, not what it stored: with 10 bytes, 8 used and a
       5-character text, one character is stored and rused_ becomes 13. From then on the test above
       drops further output. */
    if (n > 0) rused_ += n;
  }
  va_end(args);
}

/* A Java string's modified UTF-8 text into buf ("null" for null). */
static const char* text(JNIEnv* env, jobject s, char* buf, int size) {
  /* GetStringUTFChars may not be given null, so null is answered first; a null getMessage takes
     this way. */
  if (s == NULL) {
    snprintf(buf, (size_t)size, "null");
    return buf;
  }
  const char* utf = (*env)->GetStringUTFChars(env, s, NULL);
  /* The characters are copied before they are released, so the result lives as long as buf does
     and is cut to size. */
  snprintf(buf, (size_t)size, "%s", utf == NULL ? "?" : utf);
  if (utf != NULL) (*env)->ReleaseStringUTFChars(env, s, utf);
  return buf;
}

/* Declared early because the helpers call in a circle: callObject uses findClass, which on failure
   uses showThrown, which again uses callObject. */
static jclass findClass(JNIEnv* env, const char* name);

/* Calls an object-returning instance method on o. The method is looked up in the named class but
   dispatched on o's own class, so toString found in Object runs the override. args may be NULL for
   a method without parameters; an exception of the call stays pending for the caller. */
static jobject callObject(JNIEnv* env, jobject o, const char* cls, const char* name,
                          const char* sig, const jvalue* args) {
  jclass c = findClass(env, cls);
  if (c == NULL) return NULL;
  jmethodID m = (*env)->GetMethodID(env, c, name, sig);
  return (*env)->CallObjectMethodA(env, o, m, args);
}

static const char* classNameOf(JNIEnv* env, jobject o, char* buf, int size) {
  /* The class is itself a Java object, so Class.getName can be called on it. The name comes with
     dots ("java.lang.String") or as an array form ("[I"), unlike the slashes FindClass takes; the
     comparisons in show and showThrown rely on that. */
  jobject cls = (*env)->GetObjectClass(env, o);
  return text(env, callObject(env, cls, "java/lang/Class", "getName", "()Ljava/lang/String;", NULL),
              buf, size);
}

static void showThrown(JNIEnv* env, jthrowable t);

/* A class by name; a failure prints what was thrown. */
static jclass findClass(JNIEnv* env, const char* name) {
  jclass c = (*env)->FindClass(env, name);
  if (c == NULL) {
    /* The throwable is fetched before the clear, which would drop it, and the clear comes before
       showThrown, whose JNI calls must not run with an exception pending. */
    jthrowable t = (*env)->ExceptionOccurred(env);
    (*env)->ExceptionClear(env);
    remit("[no class %s: ", name);
    if (t != NULL) showThrown(env, t);
    remit("]");
  }
  return c;
}

/* Makes a new object through the constructor rather than valueOf, so no cached box is handed out.
   v is passed as an argument array of one, and the union member the caller filled must be the one
   sig names. */
static jobject box(JNIEnv* env, const char* cls, const char* sig, jvalue v) {
  jclass c = findClass(env, cls);
  if (c == NULL) return NULL;
  jmethodID init = (*env)->GetMethodID(env, c, "<init>", sig);
  return init == NULL ? NULL : (*env)->NewObjectA(env, c, init, &v);
}

/* Serves for a class with an (int) constructor: the test classes here and java/lang/Integer for
   the two calls that compare boxes. */
static jobject newWithInt(JNIEnv* env, const char* cls, int n) {
  jvalue v;
  v.i = n;
  return box(env, cls, "(I)V", v);
}

/* A value of the table's notation. */
static jobject value(JNIEnv* env, const char* spec) {
  jvalue v;
  /* The first letter picks the type and the rest is its number: "I5" becomes an Integer of 5. */
  const char* rest = spec + 1;
  switch (spec[0]) {
    case 'I':
      v.i = (jint)strtol(rest, NULL, 10);
      return box(env, "java/lang/Integer", "(I)V", v);
    case 'S':
      v.s = (jshort)strtol(rest, NULL, 10);
      return box(env, "java/lang/Short", "(S)V", v);
    case 'B':
      v.b = (jbyte)strtol(rest, NULL, 10);
      return box(env, "java/lang/Byte", "(B)V", v);
    case 'C':
      /* A character is written as its decimal code, so "C65" is the letter A. */
      v.c = (jchar)strtol(rest, NULL, 10);
      return box(env, "java/lang/Character", "(C)V", v);
    case 'J':
      v.j = (jlong)strtoll(rest, NULL, 10);
      return box(env, "java/lang/Long", "(J)V", v);
    case 'F':
      v.f = strtof(rest, NULL);
      return box(env, "java/lang/Float", "(F)V", v);
    case 'D':
      v.d = strtod(rest, NULL);
      return box(env, "java/lang/Double", "(D)V", v);
    case 'Z':
      /* A leading 1 means true; other text is false. */
      v.z = (jboolean)(rest[0] == '1');
      return box(env, "java/lang/Boolean", "(Z)V", v);
    case 'T':
      /* Letters T and G ignore what follows them and give a fixed object. */
      return (*env)->NewStringUTF(env, "text");
    case 'R':
      return newWithInt(env, "p/JniReflect", (int)strtol(rest, NULL, 10));
    case 'U':
      return newWithInt(env, "p/JniReflectSub", (int)strtol(rest, NULL, 10));
    case 'G':
      return newWithInt(env, "p/JniTarget", 2);
    default:
      return NULL;
  }
}

static void show(JNIEnv* env, jobject r) {
  char name[256];
  if (r == NULL) {
    remit("null");
    return;
  }
  /* The class name is fetched first, since both the choice of format and the printed line need it. */
  classNameOf(env, r, name, sizeof name);
  if (strcmp(name, "[I") == 0) {
    jint n = (*env)->GetArrayLength(env, r);
    jint values[16];
    /* values holds 16 elements, so a longer array is printed up to its sixteenth; without the cap
       the region copy would overrun the buffer. */
    if (n > 16) n = 16;
    (*env)->GetIntArrayRegion(env, r, 0, n, values);
    remit("[I");
    for (jint i = 0; i < n; i++) remit(" %d", (int)values[i]);
    return;
  }
  jclass reflect = (*env)->FindClass(env, "p/JniReflect");
  /* IsInstanceOf also accepts subclasses, so the printed name can differ from p.JniReflect. */
  if ((*env)->IsInstanceOf(env, r, reflect)) {
    jmethodID baseOf = (*env)->GetStaticMethodID(env, reflect, "baseOf", "(Lp/JniReflect;)I");
    jvalue a;
    a.l = r;
    remit("%s base %d", name, (int)(*env)->CallStaticIntMethodA(env, reflect, baseOf, &a));
    return;
  }
  char s[256];
  /* A string is read directly; the objects left over go through toString, so an Integer of 3
     prints "java.lang.Integer 3". */
  if (strcmp(name, "java.lang.String") == 0) {
    remit("%s %s", name, text(env, r, s, sizeof s));
    return;
  }
  remit("%s %s", name,
        text(env, callObject(env, r, "java/lang/Object", "toString", "()Ljava/lang/String;", NULL),
             s, sizeof s));
}

/* Prints "class: message". No exception may be pending on entry, which is why the callers clear it
   first. */
static void showThrown(JNIEnv* env, jthrowable t) {
  char name[256], message[256];
  classNameOf(env, t, name, sizeof name);
  remit("%s: %s", name,
        text(env,
             callObject(env, t, "java/lang/Throwable", "getMessage", "()Ljava/lang/String;", NULL),
             message, sizeof message));
  /* Reflection wraps what the invoked member threw in this exception, so the wrapper alone would
     not tell which one it was; the cause's class is added. */
  if (strcmp(name, "java.lang.reflect.InvocationTargetException") == 0) {
    jobject cause =
        callObject(env, t, "java/lang/Throwable", "getCause", "()Ljava/lang/Throwable;", NULL);
    /* name can be reused here because its old text has already been written out. */
    remit(" <- %s", cause == NULL ? "null" : classNameOf(env, cause, name, sizeof name));
  }
}

/* The member's ID (instance first, then static) and its reflection object;
 * the object's ID must be the same. */
static jobject reflected(JNIEnv* env, const char* cls, const char* name, const char* sig) {
  /* Uses FindClass itself, not findClass: a missing class prints nothing and its exception stays
     pending. The callers clear it when they get NULL. */
  jclass c = (*env)->FindClass(env, cls);
  if (c == NULL) return NULL;
  jboolean isStatic = JNI_FALSE;
  /* GetMethodID finds instance methods and constructors but not static methods. Its failure leaves
     an exception that must be cleared before the second lookup may be made. */
  jmethodID mid = (*env)->GetMethodID(env, c, name, sig);
  if (mid == NULL) {
    (*env)->ExceptionClear(env);
    isStatic = JNI_TRUE;
    mid = (*env)->GetStaticMethodID(env, c, name, sig);
    /* The second failure's exception is left pending, as for a missing class. */
    if (mid == NULL) return NULL;
  }
  /* isStatic must tell the kind of mid, so it is set by whichever lookup succeeded. */
  jobject m = (*env)->ToReflectedMethod(env, c, mid, isStatic);
  if (m != NULL && (*env)->FromReflectedMethod(env, m) != mid) {
    remit("roundtrip-mismatch %s.%s%s\n", cls, name, sig);
  }
  return m;
}

/* Calls Method.invoke, whose parameters are the receiver and then the argument array. The receiver
   is ignored for a static method. The result comes back boxed, and an exception is left pending. */
static jobject invoke(JNIEnv* env, jobject m, jobject receiver, jobjectArray args) {
  jvalue a[2];
  a[0].l = receiver;
  a[1].l = args;
  return callObject(env, m, "java/lang/reflect/Method", "invoke",
                    "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;", a);
}

/* Runs one case, cutting line up in place. The fields are label, kind, class, member name,
   signature, receiver and arguments; "a M p/JniReflect add (II)I - I1,I2" looks up add and invokes
   it with a null receiver and two Integers. */
static void runCase(JNIEnv* env, char* line) {
  char* f[8];
  int n = 0;
  /* f has room for one field more than a case has, so that a line with eight or more gives n = 8
     and is refused rather than silently shortened. */
  for (char* p = strtok(line, " "); p != NULL && n < 8; p = strtok(NULL, " ")) f[n++] = p;
  if (n != 7) {
    remit("bad case line\n");
    return;
  }
  jobject m = reflected(env, f[2], f[3], f[4]);
  if (m == NULL) {
    (*env)->ExceptionClear(env);
    remit("%s no member\n", f[0]);
    return;
  }
  /* "-" stands for a null receiver; other text is read by value. */
  jobject receiver = strcmp(f[5], "-") == 0 ? NULL : value(env, f[5]);
  jobjectArray args = NULL;
  /* Two empty forms are kept apart: "-" passes a null array, "()" an array of length 0. */
  if (strcmp(f[6], "-") != 0) {
    jobject parts[16];
    int count = 0;
    if (strcmp(f[6], "()") != 0) {
      /* strtok keeps one hidden position, so this second use is possible because the loop over the
         fields has ended. Arguments past the sixteenth are dropped. */
      for (char* p = strtok(f[6], ","); p != NULL && count < 16; p = strtok(NULL, ",")) {
        parts[count++] = p[0] == 'N' ? NULL : value(env, p);
      }
    }
    args = (*env)->NewObjectArray(env, count, (*env)->FindClass(env, "java/lang/Object"), NULL);
    for (int i = 0; i < count; i++) (*env)->SetObjectArrayElement(env, args, i, parts[i]);
  }
  jobject r;
  /* newInstance takes just the argument array, so a constructor case does not use its receiver
     field. */
  if (f[1][0] == 'C') {
    jvalue a;
    a.l = args;
    r = callObject(env, m, "java/lang/reflect/Constructor", "newInstance",
                   "([Ljava/lang/Object;)Ljava/lang/Object;", &a);
  } else {
    r = invoke(env, m, receiver, args);
  }
  remit("%s ", f[0]);
  /* The outcome is decided by the pending exception, not by r: a method may return null normally,
     and r means nothing after a throw. */
  jthrowable t = (*env)->ExceptionOccurred(env);
  if (t != NULL) {
    (*env)->ExceptionClear(env);
    remit("! ");
    showThrown(env, t);
  } else {
    remit("= ");
    show(env, r);
  }
  remit("\n");
}

/* A member's reflection object through its getters: its class, modifiers,
 * declaring class, name, type or return type, parameter count. */
static void memberText(JNIEnv* env, jobject member) {
  /* name must stay unchanged while kind is in use, because kind points into it; the later texts
     share s. */
  char name[256], s[256];
  /* A NULL member means the lookup failed, perhaps with its exception still pending, so that is
     cleared before the next member is tried. */
  if (member == NULL) {
    (*env)->ExceptionClear(env);
    remit("text missing\n");
    return;
  }
  const char* kind = classNameOf(env, member, name, sizeof name);
  remit("text %s", kind);
  const int isField = strcmp(kind, "java.lang.reflect.Field") == 0;
  const int isConstructor = strcmp(kind, "java.lang.reflect.Constructor") == 0;
  jclass memberClass = (*env)->GetObjectClass(env, member);
  /* The getter is looked up on the member's own class, since Field, Method and Constructor all
     have getModifiers. */
  jint modifiers = (*env)->CallIntMethodA(
      env, member, (*env)->GetMethodID(env, memberClass, "getModifiers", "()I"), NULL);
  remit(" 0x%x", (unsigned)modifiers);
  const char* own = isField         ? "java/lang/reflect/Field"
                    : isConstructor ? "java/lang/reflect/Constructor"
                                    : "java/lang/reflect/Method";
  jobject declaring =
      callObject(env, member, own, "getDeclaringClass", "()Ljava/lang/Class;", NULL);
  remit(" %s",
        text(env,
             callObject(env, declaring, "java/lang/Class", "getName", "()Ljava/lang/String;", NULL),
             s, sizeof s));
  remit(" %s", text(env, callObject(env, member, own, "getName", "()Ljava/lang/String;", NULL), s,
                    sizeof s));
  /* A constructor has no return type, so its line is one column shorter here; a field's line lacks
     the parameter count below. */
  if (isField || !isConstructor) {
    jobject type =
        callObject(env, member, isField ? "java/lang/reflect/Field" : "java/lang/reflect/Method",
                   isField ? "getType" : "getReturnType", "()Ljava/lang/Class;", NULL);
    remit(
        " %s",
        text(env, callObject(env, type, "java/lang/Class", "getName", "()Ljava/lang/String;", NULL),
             s, sizeof s));
  }
  if (!isField) {
    /* The types themselves: the C++ test reads the arrays (an array's
     * clone, which getParameterTypes makes, needs start-up's array class). */
    remit(" %d", (int)(*env)->CallIntMethodA(
                     env, member, (*env)->GetMethodID(env, memberClass, "getParameterCount", "()I"),
                     NULL));
  }
  /* One check at the end reports an exception left by the getters on the same line and keeps it
     from reaching the next member. */
  jthrowable t = (*env)->ExceptionOccurred(env);
  if (t != NULL) {
    (*env)->ExceptionClear(env);
    remit(" ! ");
    showThrown(env, t);
  }
  remit("\n");
}

int jnitest_runReflection(JNIEnv* env, const char* cases, char* out, int size) {
  rout_ = out;
  rsize_ = size;
  rused_ = 0;
  out[0] = 0;
  /* The lines and fields are cut by writing zeros into the text, which cases, being const, does
     not allow. */
  char* copy = strdup(cases);
  if (copy == NULL) return -1;
  /* Lines first (strtok is used again inside each case). */
  char* lines[256];
  int count = 0;
  /* A last line without a newline makes strchr answer NULL, which becomes p and ends the loop. The
     walk also stops once 256 cases are collected. */
  for (char *p = copy, *end; p != NULL && *p != 0 && count < 256; p = end) {
    end = strchr(p, '\n');
    if (end != NULL) *end++ = 0;
    /* Blank lines and lines starting with # are skipped and take no place in lines. */
    if (*p != 0 && *p != '#') lines[count++] = p;
  }
  for (int i = 0; i < count; i++) {
    /* A frame for each case frees its local references at the pop, so they do not pile up over the
       table. If a frame cannot be pushed, the remaining cases are left out. */
    if ((*env)->PushLocalFrame(env, 64) != 0) break;
    runCase(env, lines[i]);
    (*env)->PopLocalFrame(env, NULL);
  }
  /* lines points into copy, so it may be freed only after the last case. */
  free(copy);

  jobject add = reflected(env, "p/JniReflect", "add", "(II)I");
  jobjectArray args =
      (*env)->NewObjectArray(env, 2, (*env)->FindClass(env, "java/lang/Object"), NULL);
  (*env)->SetObjectArrayElement(env, args, 0, newWithInt(env, "java/lang/Integer", 1));
  (*env)->SetObjectArrayElement(env, args, 1, newWithInt(env, "java/lang/Integer", 2));
  /* The same method and argument array are used twice, so the two results differ in nothing but
     their boxes. */
  jobject first = invoke(env, add, NULL, args);
  jobject second = invoke(env, add, NULL, args);
  jclass objectClass = (*env)->FindClass(env, "java/lang/Object");
  jvalue other;
  other.l = second;
  jboolean equal = (*env)->CallBooleanMethodA(
      env, first, (*env)->GetMethodID(env, objectClass, "equals", "(Ljava/lang/Object;)Z"), &other);
  /* The first word is equality by value. The second is turned round: true means the two results
     are distinct objects. */
  remit("boxes %s %s\n", equal ? "true" : "false",
        (*env)->IsSameObject(env, first, second) ? "false" : "true");
  jclass reflect = (*env)->FindClass(env, "p/JniReflect");
  remit("total %lld\n",
        (long long)(*env)->CallStaticLongMethodA(
            env, reflect, (*env)->GetStaticMethodID(env, reflect, "stored", "()J"), NULL));

  /* Class, name and signature; no static mark is needed, as reflected tries both lookups. */
  static const char* const members[][3] = {
      {"p/JniReflect", "add", "(II)I"},
      {"p/JniReflect", "squares", "(I)[I"},
      {"p/JniReflect", "plus", "(I)I"},
      {"p/JniReflect", "<init>", "(IZ)V"},
      {"p/JniReflectAbstract", "value", "()I"},
      {"p/JniReflectAbstract", "names", "([[Ljava/lang/String;[I)[Ljava/lang/String;"},
      {"p/JniReflectAbstract", "<init>", "()V"},
      {"p/JniShape", "sides", "()I"},
  };
  for (size_t i = 0; i < sizeof members / sizeof members[0]; i++) {
    memberText(env, reflected(env, members[i][0], members[i][1], members[i][2]));
  }
  /* The third column is "1" for a static field, because the field lookup below is chosen by it
     rather than tried both ways. */
  static const char* const fields[][3] = {
      {"base", "I", "0"}, {"total", "J", "1"}, {"NONE", "[I", "1"}};
  for (size_t i = 0; i < sizeof fields / sizeof fields[0]; i++) {
    const jboolean isStatic = fields[i][2][0] == '1';
    jfieldID fid = isStatic ? (*env)->GetStaticFieldID(env, reflect, fields[i][0], fields[i][1])
                            : (*env)->GetFieldID(env, reflect, fields[i][0], fields[i][1]);
    /* After a failed lookup f is NULL, and memberText clears the exception that the lookup left. */
    jobject f = fid == NULL ? NULL : (*env)->ToReflectedField(env, reflect, fid, isStatic);
    if (f != NULL && (*env)->FromReflectedField(env, f) != fid) {
      remit("roundtrip-mismatch %s\n", fields[i][0]);
    }
    memberText(env, f);
  }
  return rused_;
}

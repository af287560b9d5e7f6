/* The native side of JniEdges.java: a JNI library as an application builds
 * it (plain C against the JDK's jni.h, loaded by System.loadLibrary), whose
 * JNI_OnLoad registers every native. Each function answers what it saw as a
 * string or a number for the Java side to print. */
#include <dlfcn.h>
#include <jni.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

/* ---- Local references and frames ---- */

static jint JNICALL makeLocals(JNIEnv* env, jclass cls, jint count) {
  (void)cls;
  /* Counts successes only, so a string that could not be made shows as a result below count. A
     count of zero or less skips the loop and answers 0. */
  jint made = 0;
  char text[96];
  for (jint i = 0; i < count; ++i) {
    snprintf(text, sizeof text, "local string %d, long enough to weigh on a small heap", i);
    /* The new reference is neither kept nor deleted, so each string stays reachable as a local
       reference until the native returns to Java. With a count of 1000, up to 1000 references are
       live at once. */
    if ((*env)->NewStringUTF(env, text) != NULL) ++made;
  }
  return made;
}

static jobject JNICALL unpoppedFrame(JNIEnv* env, jclass cls, jobject kept) {
  (void)cls;
  /* A nonzero answer means the frame was not pushed and an OutOfMemoryError is pending, which the
     NULL result lets through to Java. */
  if ((*env)->PushLocalFrame(env, 16) != 0) return NULL;
  /* Twenty references go into a frame that asked for room for 16, so the frame has to grow past
     its stated capacity. */
  for (int i = 0; i < 20; ++i) (*env)->NewStringUTF(env, "inside an unpopped frame");
  /* The result is a local reference made inside the frame, and no PopLocalFrame follows. The VM
     must therefore turn the handle into the object before it drops the frame left open, or kept
     would be lost on the way back. */
  return (*env)->NewLocalRef(env, kept);
}

static jobject JNICALL asGlobal(JNIEnv* env, jclass cls, jobject o) {
  (void)cls;
  /* The native's result is a global handle instead of the usual local one, so the return path has
     to resolve that kind too. A null o gives NULL. */
  return (*env)->NewGlobalRef(env, o);
}

/* The UTF-8 text of a String, or "(null)". */
static void textOf(JNIEnv* env, jstring s, char* out, size_t size) {
  /* A null String and a failed GetStringUTFChars both leave chars NULL and so end in the same
     "(null)" text. */
  const char* chars = s != NULL ? (*env)->GetStringUTFChars(env, s, NULL) : NULL;
  /* The copy has to come before the release, because chars is valid only until then. Text that
     does not fit is cut to size - 1 bytes and still ends with a NUL. */
  snprintf(out, size, "%s", chars != NULL ? chars : "(null)");
  if (chars != NULL) (*env)->ReleaseStringUTFChars(env, s, chars);
}

/* With env and cls this takes seven integer-class arguments. The x86-64 System V convention has
   six registers for those, so there e travels on the stack while the others arrive in registers. */
static jstring JNICALL seven(JNIEnv* env, jclass cls, jint a, jobject b, jlong c, jstring d,
                             jint e) {
  (void)cls;
  char bText[64], dText[64], out[256];
  /* b is declared as a plain Object but read as a String, so the Java side must pass a String or
     null. */
  textOf(env, (jstring)b, bText, sizeof bText);
  textOf(env, d, dText, sizeof dText);
  snprintf(out, sizeof out, "seven: %d %s %lld %s %d", (int)a, bText, (long long)c, dText, (int)e);
  return (*env)->NewStringUTF(env, out);
}

/* Mixes enough arguments to run out of both register kinds. On x86-64 System V the eleven
   integer-class ones fill six registers with env, cls, i1, l2, o3 and i4, and the ten floating
   ones fill eight with d1 to d8. That leaves b5, c6, s7, z8, l9, d9 and f10 for the stack, so
   narrow types and a float are read from stack slots as well. */
static jstring JNICALL spill(JNIEnv* env, jclass cls, jint i1, jdouble d1, jlong l2, jfloat f2,
                             jobject o3, jdouble d3, jint i4, jdouble d4, jbyte b5, jdouble d5,
                             jchar c6, jdouble d6, jshort s7, jdouble d7, jboolean z8, jdouble d8,
                             jlong l9, jdouble d9, jfloat f10) {
  (void)cls;
  char oText[64], out[512];
  textOf(env, (jstring)o3, oText, sizeof oText);
  /* The arguments are printed in declaration order, so one taken from the wrong place shows up at
     its own position. c6 is narrowed to a char for %c, so it should be an ASCII character. */
  snprintf(out, sizeof out,
           "spill: %d %.2f %lld %.2f %s %.2f %d %.2f %d %.2f %c %.2f %d %.2f %d %.2f %lld %.2f "
           "%.2f",
           (int)i1, d1, (long long)l2, (double)f2, oText, d3, (int)i4, d4, (int)b5, d5, (char)c6,
           d6, (int)s7, d7, (int)z8, d8, (long long)l9, d9, (double)f10);
  return (*env)->NewStringUTF(env, out);
}

/* ---- Exceptions ---- */

static jint JNICALL throwNew(JNIEnv* env, jclass cls, jstring className, jstring message) {
  (void)cls;
  char name[128], text[128];
  /* FindClass wants the slash form, such as java/lang/String, and a name over 127 bytes would be
     cut here. */
  textOf(env, className, name, sizeof name);
  jclass thrown = (*env)->FindClass(env, name);
  /* FindClass has left its own exception pending, and that is what the Java caller meets. */
  if (thrown == NULL) return -2;
  /* A null message goes on as NULL; sent through textOf it would become the literal text "(null)". */
  if (message == NULL) return (*env)->ThrowNew(env, thrown, NULL);
  textOf(env, message, text, sizeof text);
  return (*env)->ThrowNew(env, thrown, text);
}

static jstring JNICALL callThrower(JNIEnv* env, jclass cls) {
  /* cls is the class that declares this native, so thrower must be a static method there with no
     arguments and no result. */
  jmethodID thrower = (*env)->GetStaticMethodID(env, cls, "thrower", "()V");
  (*env)->CallStaticVoidMethodA(env, cls, thrower, NULL);
  /* Returning with the exception still pending is what carries it on to the Java caller, which
     then never sees the NULL. */
  if ((*env)->ExceptionCheck(env)) return NULL;
  return (*env)->NewStringUTF(env, "no exception");
}

static jboolean JNICALL describe(JNIEnv* env, jclass cls, jthrowable t) {
  (void)cls;
  /* Throw only marks t as pending; control stays in this function, so ExceptionDescribe below has
     something to print. With a null t it runs with nothing pending. */
  if (t != NULL) (*env)->Throw(env, t);
  (*env)->ExceptionDescribe(env);
  /* Asks whether the describe left the exception pending. If it did, the exception is thrown on
     return and Java does not see the boolean, so a normal return goes with false. */
  return (*env)->ExceptionCheck(env);
}

/* Bound in JNI_OnLoad to the Java method "value" of JniEdges$Lazy, so its C name does not have to
   match. */
static jint JNICALL lazyValue(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
  return 7;
}

/* ---- Objects made fresh on every call ---- */

static jstring JNICALL fresh(JNIEnv* env, jclass cls, jint i) {
  (void)cls;
  char text[32];
  snprintf(text, sizeof text, "fresh %d", (int)i);
  return (*env)->NewStringUTF(env, text);
}

static jintArray JNICALL freshArray(JNIEnv* env, jclass cls, jint i) {
  (void)cls;
  jintArray a = (*env)->NewIntArray(env, 3);
  if (a == NULL) return NULL;
  /* An i of 5 gives {5, 0, -5}, so the contents tell one call's array from another's. */
  const jint values[3] = {i, 0, -i};
  (*env)->SetIntArrayRegion(env, a, 0, 3, values);
  return a;
}

/* ---- The kernel's own answers ---- */

/* The class name of the pending exception (cleared), or "none". */
static void pendingName(JNIEnv* env, char* out, size_t size) {
  /* The local reference t keeps the throwable reachable after ExceptionClear. The clear must come
     first, since the lookups and the call below are not permitted while an exception is pending. */
  jthrowable t = (*env)->ExceptionOccurred(env);
  if (t == NULL) {
    snprintf(out, size, "none");
    return;
  }
  (*env)->ExceptionClear(env);
  jclass classClass = (*env)->FindClass(env, "java/lang/Class");
  jmethodID getName = (*env)->GetMethodID(env, classClass, "getName", "()Ljava/lang/String;");
  /* getName belongs to java.lang.Class, so it is invoked on the throwable's class object and not
     on the throwable. The answer uses dots, as in java.lang.OutOfMemoryError. */
  jstring name =
      (jstring)(*env)->CallObjectMethodA(env, (*env)->GetObjectClass(env, t), getName, NULL);
  textOf(env, name, out, size);
}

/* The pending exception's class name and message ("none" when nothing is pending), cleared. */
static void pendingWithMessage(JNIEnv* env, char* out, size_t size) {
  jthrowable t = (*env)->ExceptionOccurred(env);
  /* Stays as it is when getMessage returns null, because textOf would otherwise replace it with
     "(null)". */
  char message[256] = "(no message)";
  if (t != NULL) {
    (*env)->ExceptionClear(env);
    jclass throwable = (*env)->FindClass(env, "java/lang/Throwable");
    jmethodID getMessage =
        (*env)->GetMethodID(env, throwable, "getMessage", "()Ljava/lang/String;");
    /* The method ID comes from Throwable, but the call is virtual, so a subclass that overrides
       getMessage answers with its own text. */
    jstring text = (jstring)(*env)->CallObjectMethodA(env, t, getMessage, NULL);
    if (text != NULL) textOf(env, text, message, sizeof message);
    (*env)->Throw(env, t);
  }
  /* The exception was thrown again just above so that pendingName can find it, name it and clear
     it for good. */
  char name[128];
  pendingName(env, name, sizeof name);
  /* With nothing pending the format is a lone "%s", which prints "none" and ignores the extra
     message argument, as C allows. */
  snprintf(out, size, t != NULL ? "%s, %s" : "%s", name, message);
}

/* A null where a class name or an object must be: FindClass, MonitorEnter and MonitorExit
 * each answer with an exception pending. */
static jstring JNICALL nullMisuse(JNIEnv* env, jclass cls) {
  (void)cls;
  char out[1024] = "";
  /* Holds a 127-byte name, the comma and space, and a 255-byte message: 384 bytes and the NUL. */
  char pending[400];
  const jclass found = (*env)->FindClass(env, NULL);
  /* Clears as well as reports, so that the next JNI call starts with nothing pending. The same
     holds after each step below. */
  pendingWithMessage(env, pending, sizeof pending);
  size_t used = strlen(out);
  snprintf(out + used, sizeof out - used, "FindClass(NULL): null %d, pending %s\n", found == NULL,
           pending);
  const jint entered = (*env)->MonitorEnter(env, NULL);
  pendingWithMessage(env, pending, sizeof pending);
  used = strlen(out);
  snprintf(out + used, sizeof out - used, "MonitorEnter(NULL): %d, pending %s\n", (int)entered,
           pending);
  const jint left = (*env)->MonitorExit(env, NULL);
  pendingWithMessage(env, pending, sizeof pending);
  used = strlen(out);
  snprintf(out + used, sizeof out - used, "MonitorExit(NULL): %d, pending %s", (int)left, pending);
  return (*env)->NewStringUTF(env, out);
}

static jstring JNICALL localCapacity(JNIEnv* env, jclass cls) {
  (void)cls;
  /* Covers a negative count, the two values around 2^20 and zero. The pushes below likewise run
     from negative and the largest jint down to zero. */
  static const jint ensures[] = {-1, 1048577, 1048576, 0};
  static const jint pushes[] = {-1, 0x7fffffff, 268435456, 0};
  char out[1024] = "";
  for (size_t i = 0; i < sizeof ensures / sizeof ensures[0]; ++i) {
    char pending[96];
    const jint answer = (*env)->EnsureLocalCapacity(env, ensures[i]);
    pendingName(env, pending, sizeof pending);
    const size_t used = strlen(out);
    snprintf(out + used, sizeof out - used, "EnsureLocalCapacity(%d): %d, pending %s\n",
             (int)ensures[i], (int)answer, pending);
  }
  for (size_t i = 0; i < sizeof pushes / sizeof pushes[0]; ++i) {
    char pending[96];
    const jint answer = (*env)->PushLocalFrame(env, pushes[i]);
    pendingName(env, pending, sizeof pending);
    /* Pops only a frame that was really pushed; popping after a failed push would take away a
       frame that belongs to the caller. */
    if (answer == 0) (*env)->PopLocalFrame(env, NULL);
    const size_t used = strlen(out);
    snprintf(out + used, sizeof out - used, "PushLocalFrame(%d): %d, pending %s\n", (int)pushes[i],
             (int)answer, pending);
  }
  /* Drops the final newline. Both loops have appended by now, so out is not empty and the index
     cannot fall below zero. */
  out[strlen(out) - 1] = '\0';
  return (*env)->NewStringUTF(env, out);
}

static jstring JNICALL globalRefs(JNIEnv* env, jclass cls, jobject a, jobject b, jobject c) {
  (void)cls;
  jobject g = (*env)->NewGlobalRef(env, a);
  (*env)->DeleteGlobalRef(env, g);
  (*env)->DeleteGlobalRef(env, g); /* a second delete of the same handle */
  /* If the second delete had put the same slot on a free list twice, these two calls would get one
     handle between them. Then g1 would equal g2 and could not designate both b and c. */
  jobject g1 = (*env)->NewGlobalRef(env, b);
  jobject g2 = (*env)->NewGlobalRef(env, c);
  char out[256];
  snprintf(out, sizeof out,
           "after a double delete: distinct handles %d, first holds b %d, second holds c %d, "
           "both global %d",
           g1 != g2, (*env)->IsSameObject(env, g1, b), (*env)->IsSameObject(env, g2, c),
           (*env)->GetObjectRefType(env, g1) == JNIGlobalRefType &&
               (*env)->GetObjectRefType(env, g2) == JNIGlobalRefType);
  (*env)->DeleteGlobalRef(env, g1);
  (*env)->DeleteGlobalRef(env, g2);
  return (*env)->NewStringUTF(env, out);
}

static void JNICALL fatal(JNIEnv* env, jclass cls, jstring message) {
  (void)cls;
  char text[128];
  /* FatalError does not return, so nothing after it would run. It takes a C string, hence the
     copy, cut at 127 bytes. */
  textOf(env, message, text, sizeof text);
  (*env)->FatalError(env, text);
}

static void JNICALL deleteGlobalAsLocal(JNIEnv* env, jclass cls, jobject o) {
  (void)cls;
  (*env)->DeleteLocalRef(env, (*env)->NewGlobalRef(env, o));
}

/* The shim's table of fourteen services, each called once or twice. */
typedef void* (*TableFn)(void);
static jstring JNICALL jvmInterface(JNIEnv* env, jclass cls, jstring shimPath, jobject descriptor) {
  char path[512], out[2048] = "", line[256];
  textOf(env, shimPath, path, sizeof path);
  /* RTLD_NOLOAD yields a handle only when the library is already in the process, so this inspects
     the running VM's own copy and never brings in a second one. */
  void* shim = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  void* kernel = dlopen("libqkrn.so", RTLD_NOW | RTLD_NOLOAD);
  if (shim == NULL || kernel == NULL) return (*env)->NewStringUTF(env, "shim or kernel not loaded");
  void* const* (*tableOf)(void) = (void* const* (*)(void))dlsym(shim, "JVM_InterfaceTable");
  void* const* table = tableOf != NULL ? tableOf() : NULL;
  if (table == NULL) return (*env)->NewStringUTF(env, "no table");
/* Formats one piece into line and appends it to out. The bound is the space left less one for the
   NUL, so a long report is cut short and does not overrun. */
#define ADD(...)                                      \
  do {                                                \
    snprintf(line, sizeof line, __VA_ARGS__);         \
    strncat(out, line, sizeof out - strlen(out) - 1); \
  } while (0)
  int present = 0;
  /* Each comparison adds 0 or 1, so a full table gives 14. Entries 0 to 10 are called below and
     must be non-null. */
  for (int i = 0; i < 14; ++i) present += table[i] != NULL;
  ADD("entries present: %d\n", present);

  jlong (*millis)(JNIEnv*, jclass) = (jlong(*)(JNIEnv*, jclass))table[0];
  struct timeval now;
  gettimeofday(&now, NULL);
  const jlong difference = millis(env, NULL) - ((jlong)now.tv_sec * 1000 + now.tv_usec / 1000);
  ADD("0 current millis within 2 s: %d\n", difference > -2000 && difference < 2000);

  void (*raise)(jint) = (void (*)(jint))table[1];
  /* The entry returns nothing, so reaching the next line with the process still running is the
     whole check. */
  raise(3);
  ADD("1 signal 3 ignored\n");

  jclass string = (*env)->FindClass(env, "java/lang/String");
  jstring (*className)(JNIEnv*, jclass) = (jstring(*)(JNIEnv*, jclass))table[2];
  char name[128];
  textOf(env, className(env, string), name, sizeof name);
  ADD("2 class name: %s\n", name);

  void (*sleepFor)(JNIEnv*, jclass, jlong) = (void (*)(JNIEnv*, jclass, jlong))table[3];
  struct timeval before, after;
  gettimeofday(&before, NULL);
  sleepFor(env, NULL, 30);
  gettimeofday(&after, NULL);
  /* The microsecond part may be negative and the seconds make up for it: from 1.990 s to 2.020 s
     is 1000 + (20000 - 990000) / 1000 = 30 ms. */
  const long slept =
      (after.tv_sec - before.tv_sec) * 1000 + (after.tv_usec - before.tv_usec) / 1000;
  ADD("3 slept at least 25 ms: %d\n", slept >= 25);

  void* (*findEntry)(void*, const char*) = (void* (*)(void*, const char*))table[4];
  ADD("4 library entry found %d, unknown null %d\n",
      findEntry(shim, "JVM_Initialize") == dlsym(shim, "JVM_Initialize"),
      findEntry(shim, "JVM_NoSuchEntry") == NULL);

  jclass classClass = (*env)->FindClass(env, "java/lang/Class");
  jmethodID getLoader =
      (*env)->GetMethodID(env, classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
  /* Asking Java's own getClassLoader gives an independent answer to compare entries 5 and 7 with. */
  jobject ours = (*env)->CallObjectMethodA(env, cls, getLoader, NULL);
  jobject (*latest)(JNIEnv*) = (jobject(*)(JNIEnv*))table[5];
  /* The null test is needed because IsSameObject calls two nulls the same, which would pass
     without any loader. */
  ADD("5 latest user-defined loader is JniEdges's: %d\n",
      ours != NULL && (*env)->IsSameObject(env, latest(env), ours));

  jclass (*caller)(JNIEnv*, jint) = (jclass(*)(JNIEnv*, jint))table[6];
  for (jint depth = 0; depth < 2; ++depth) {
    jclass c = caller(env, depth);
    /* name still holds the text of an earlier step, so it is filled, and printed, only when there
       is a caller class. */
    if (c != NULL) textOf(env, className(env, c), name, sizeof name);
    ADD("6 caller class at depth %d: %s\n", (int)depth, c != NULL ? name : "(none)");
  }

  jobject (*loaderOf)(JNIEnv*, jclass) = (jobject(*)(JNIEnv*, jclass))table[7];
  ADD("7 loader of JniEdges is its own %d, of String null %d\n",
      (*env)->IsSameObject(env, loaderOf(env, cls), ours), loaderOf(env, string) == NULL);

  jclass (*fromBoot)(JNIEnv*, const char*) = (jclass(*)(JNIEnv*, const char*))table[8];
  char pending[96];
  const int found = (*env)->IsSameObject(env, fromBoot(env, "java/lang/String"), string);
  jclass absent = fromBoot(env, "JniEdges");
  /* Also clears whatever the failed lookup raised, before the array calls that follow. */
  pendingName(env, pending, sizeof pending);
  ADD("8 boot loader finds String %d; JniEdges null %d, pending %s\n", found, absent == NULL,
      pending);

  void (*copy)(JNIEnv*, jclass, jobject, jint, jobject, jint, jint) =
      (void (*)(JNIEnv*, jclass, jobject, jint, jobject, jint, jint))table[9];
  jintArray source = (*env)->NewIntArray(env, 4);
  jintArray target = (*env)->NewIntArray(env, 5);
  const jint values[4] = {1, 2, 3, 4};
  (*env)->SetIntArrayRegion(env, source, 0, 4, values);
  /* Java arrays start out zeroed, so moving 1, 2, 3 to index 1 gives 0 1 2 3 0; the outer zeros
     show that nothing spilled over. */
  copy(env, NULL, source, 0, target, 1, 3);
  jint copied[5];
  (*env)->GetIntArrayRegion(env, target, 0, 5, copied);
  copy(env, NULL, source, 0, target, 0, -1);
  pendingName(env, pending, sizeof pending);
  ADD("9 array copy %d %d %d %d %d; negative length: %s\n", (int)copied[0], (int)copied[1],
      (int)copied[2], (int)copied[3], (int)copied[4], pending);

  void (*setFile)(JNIEnv*, jobject, jint) = (void (*)(JNIEnv*, jobject, jint))table[10];
  /* The descriptor gets a duplicate of standard output, so closing it later leaves descriptor 1
     open. */
  setFile(env, descriptor, dup(1));
  pendingName(env, pending, sizeof pending);
  ADD("10 OS file set, pending %s\n", pending);

  ADD("11-13 the kernel's invocation functions %d %d %d",
      table[11] == dlsym(kernel, "JNI_GetDefaultJavaVMInitArgs"),
      table[12] == dlsym(kernel, "JNI_CreateJavaVM"),
      table[13] == dlsym(kernel, "JNI_GetCreatedJavaVMs"));
#undef ADD
  /* Gives back the counts the two dlopen calls took; the VM's own use keeps both libraries loaded. */
  dlclose(shim);
  dlclose(kernel);
  return (*env)->NewStringUTF(env, out);
}

/* ---- Registration ---- */

#define NATIVE(name, signature) \
  { (char*)#name, (char*)signature, (void*)&name }

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env = NULL;
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return -1;
  /* Inside JNI_OnLoad, FindClass uses the loader of the class that called System.loadLibrary,
     which is how application classes are found here. */
  jclass cls = (*env)->FindClass(env, "JniEdges");
  jclass lazy = (*env)->FindClass(env, "JniEdges$Lazy");
  /* -1 is not a JNI version, so System.loadLibrary fails with an UnsatisfiedLinkError. */
  if (cls == NULL || lazy == NULL) return -1;
  /* The casts to void* hide the C parameter lists from the compiler, so each signature must be
     kept in step by hand. In spill, for example, "IDJF" stands for i1, d1, l2 and f2. */
  JNINativeMethod methods[] = {
      NATIVE(makeLocals, "(I)I"),
      NATIVE(unpoppedFrame, "(Ljava/lang/Object;)Ljava/lang/Object;"),
      NATIVE(asGlobal, "(Ljava/lang/Object;)Ljava/lang/Object;"),
      NATIVE(seven, "(ILjava/lang/Object;JLjava/lang/String;I)Ljava/lang/String;"),
      NATIVE(spill, "(IDJFLjava/lang/Object;DIDBDCDSDZDJDF)Ljava/lang/String;"),
      NATIVE(throwNew, "(Ljava/lang/String;Ljava/lang/String;)I"),
      NATIVE(callThrower, "()Ljava/lang/String;"),
      NATIVE(describe, "(Ljava/lang/Throwable;)Z"),
      NATIVE(fresh, "(I)Ljava/lang/String;"),
      NATIVE(freshArray, "(I)[I"),
      NATIVE(localCapacity, "()Ljava/lang/String;"),
      NATIVE(nullMisuse, "()Ljava/lang/String;"),
      NATIVE(globalRefs,
             "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/String;"),
      NATIVE(fatal, "(Ljava/lang/String;)V"),
      NATIVE(deleteGlobalAsLocal, "(Ljava/lang/Object;)V"),
      NATIVE(jvmInterface, "(Ljava/lang/String;Ljava/io/FileDescriptor;)Ljava/lang/String;"),
  };
  /* Fails when a name and signature pair does not match a native method of the class, so adding an
     entry needs its Java declaration too. */
  if ((*env)->RegisterNatives(env, cls, methods, sizeof methods / sizeof methods[0]) != 0) {
    return -1;
  }
  JNINativeMethod lazyMethods[] = {{(char*)"value", (char*)"()I", (void*)&lazyValue}};
  if ((*env)->RegisterNatives(env, lazy, lazyMethods, 1) != 0) return -1;
  return JNI_VERSION_1_6;
}

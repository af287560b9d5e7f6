/* A host program of the invocation interface, plain C against the JDK's
 * jni.h, as an application that embeds the machine is written: it finds the
 * installation through the marker file in a directory on PATH, loads the
 * kernel (or the run-time compiler, whose three invocation functions
 * forward to the kernel) from the installation's profile, creates the
 * machine and drives HostMain. Each step prints one line on standard output
 * (unbuffered, so the lines interleave with the program's own in order);
 * the machine's own messages go to standard error.
 *
 *   jnihost [--kernel FILE] [--via-compiler] SCENARIO CLASSES [ARGUMENTS...]
 *
 * SCENARIO "main": the whole life of one machine (below); "destroy-elsewhere"
 * the same, but the creating thread detaches and a new native thread
 * destroys the machine. "create": only the creation's answer (for a missing
 * installation). --kernel names the library
 * to load instead of finding it through the marker. */
#include <dlfcn.h>
#include <jni.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef JNIHOST_MARKER
#error "JNIHOST_MARKER (the installation's marker file name) must be defined"
#endif
#ifndef JNIHOST_PROFILE
#error "JNIHOST_PROFILE (the installation profile's name) must be defined"
#endif
#ifndef JNIHOST_COMPILER
#error "JNIHOST_COMPILER (the run-time compiler's file name) must be defined"
#endif

typedef jint (*CreateFn)(JavaVM**, void**, void*);
typedef jint (*CreatedFn)(JavaVM**, jsize, jsize*);
typedef jint (*DefaultsFn)(void*);

static CreateFn create;
static CreatedFn created;
static DefaultsFn defaults;
static JavaVM* vm;

/* The installation's home: the parent of the PATH directory that holds the
 * marker file; 0 when no entry of PATH has it. */
static int findHome(char* home, size_t size) {
  const char* path = getenv("PATH");
  if (path == NULL) return 0;
  for (const char* entry = path;;) {
    const char* end = strchr(entry, ':');
    const size_t length = end != NULL ? (size_t)(end - entry) : strlen(entry);
    char candidate[4096];
    if (length + sizeof JNIHOST_MARKER + 2 < sizeof candidate) {
      snprintf(candidate, sizeof candidate, "%.*s/%s", (int)length, length == 0 ? "." : entry,
               JNIHOST_MARKER);
      if (access(candidate, F_OK) == 0) {
        *strrchr(candidate, '/') = '\0'; /* the marker */
        char* bin = strrchr(candidate, '/');
        if (bin == NULL || bin == candidate) return 0;
        *bin = '\0'; /* its directory */
        if (strlen(candidate) + 1 > size) return 0;
        strcpy(home, candidate);
        return 1;
      }
    }
    if (end == NULL) return 0;
    entry = end + 1;
  }
}

static void* need(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == NULL) {
    printf("missing %s: %s\n", name, dlerror());
    exit(1);
  }
  return symbol;
}

/* ---- The native method that HostMain declares ---- */

/* HostMain.detachHere: a native method tries to detach its own thread. */
static jint JNICALL detachHere(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
  return (*vm)->DetachCurrentThread(vm);
}

/* ---- Threads the host makes ---- */

struct Attached {
  const char* name; /* the attach arguments' name, or NULL */
  jobject group;    /* the attach arguments' group (a global reference), or NULL */
  jint version;     /* the attach arguments' version */
  int daemon;       /* attach through AttachCurrentThreadAsDaemon first */
  char lines[1024]; /* what the thread saw, printed by the main thread */
};

static void append(struct Attached* a, const char* format, long value) {
  const size_t used = strlen(a->lines);
  snprintf(a->lines + used, sizeof a->lines - used, format, value);
}

/* A native thread that was never attached: GetEnv answers -2; then it
 * attaches (as a daemon or not), attaches again (the same environment, the
 * daemon status kept), asks Java who it is, detaches, detaches again. */
static void* attachedThread(void* p) {
  struct Attached* a = (struct Attached*)p;
  void* env = (void*)1;
  append(a, "  GetEnv before attaching: %ld", (*vm)->GetEnv(vm, &env, JNI_VERSION_1_8));
  append(a, ", env null %ld\n", (long)(env == NULL));
  JavaVMAttachArgs args = {a->version, (char*)a->name, a->group};
  JNIEnv* first = NULL;
  const jint attached = a->daemon ? (*vm)->AttachCurrentThreadAsDaemon(vm, (void**)&first, &args)
                                  : (*vm)->AttachCurrentThread(vm, (void**)&first, &args);
  append(a, "  attach: %ld\n", attached);
  if (attached != JNI_OK) return NULL;
  JNIEnv* second = NULL;
  append(a, "  attach again: %ld", (*vm)->AttachCurrentThread(vm, (void**)&second, NULL));
  append(a, ", same env %ld\n", (long)(first == second && first != NULL));
  void* current = NULL;
  append(a, "  GetEnv attached: %ld", (*vm)->GetEnv(vm, &current, JNI_VERSION_1_6));
  append(a, ", same env %ld\n", (long)(current == (void*)first));
  JNIEnv* e = first;
  jclass cls = (*e)->FindClass(e, "HostMain");
  jmethodID describe =
      cls != NULL ? (*e)->GetStaticMethodID(e, cls, "describeCurrent", "()Ljava/lang/String;")
                  : NULL;
  if (describe != NULL) {
    jstring who = (jstring)(*e)->CallStaticObjectMethodA(e, cls, describe, NULL);
    const char* text = who != NULL ? (*e)->GetStringUTFChars(e, who, NULL) : NULL;
    const size_t used = strlen(a->lines);
    snprintf(a->lines + used, sizeof a->lines - used, "  Java sees: %s\n",
             text != NULL ? text : "(nothing)");
    if (text != NULL) (*e)->ReleaseStringUTFChars(e, who, text);
  }
  if ((*e)->ExceptionCheck(e)) {
    append(a, "  exception pending %ld\n", 1);
    (*e)->ExceptionClear(e);
  }
  append(a, "  detach: %ld\n", (*vm)->DetachCurrentThread(vm));
  append(a, "  detach again: %ld\n", (*vm)->DetachCurrentThread(vm));
  return NULL;
}

static void runThread(const char* title, const char* name, jobject group, jint version,
                      int daemon) {
  struct Attached a;
  memset(&a, 0, sizeof a);
  a.name = name;
  a.group = group;
  a.version = version;
  a.daemon = daemon;
  pthread_t t;
  pthread_create(&t, NULL, attachedThread, &a);
  pthread_join(t, NULL);
  printf("%s\n%s", title, a.lines);
}

/* ---- Scenarios ---- */

static jint createWith(const char* classes, JNIEnv** env) {
  char classPath[4200];
  snprintf(classPath, sizeof classPath, "-Djava.class.path=%s", classes);
  JavaVMOption options[2] = {{classPath, NULL}, {(char*)"-Xmx64m", NULL}};
  JavaVMInitArgs args = {0x10008, 2, options, JNI_FALSE};
  return create(&vm, (void**)env, &args);
}

/* HostMain.tick: each call of the program's daemon ticker. */
static volatile int ticks;
static void JNICALL tick(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
  __atomic_add_fetch(&ticks, 1, __ATOMIC_RELAXED);
}

static int ticksNow(void) {
  return __atomic_load_n(&ticks, __ATOMIC_RELAXED);
}

/* A daemon Java thread keeps calling tick; DestroyJavaVM with
 * "-Dvex.kill.threads.on.exit=<kill>" either cancels it or leaves it
 * running. */
static int killScenario(const char* classes, const char* kill) {
  char classPath[4200];
  char killOption[64];
  snprintf(classPath, sizeof classPath, "-Djava.class.path=%s", classes);
  snprintf(killOption, sizeof killOption, "-Dvex.kill.threads.on.exit=%s", kill);
  JavaVMOption options[2] = {{classPath, NULL}, {killOption, NULL}};
  JavaVMInitArgs args = {0x10008, 2, options, JNI_FALSE};
  JNIEnv* env = NULL;
  const jint made = create(&vm, (void**)&env, &args);
  printf("create: %d\n", (int)made);
  if (made != 0 || env == NULL) return 1;
  jclass cls = (*env)->FindClass(env, "HostMain");
  if (cls == NULL) return 1;
  JNINativeMethod natives[] = {{(char*)"tick", (char*)"()V", (void*)&tick}};
  (*env)->RegisterNatives(env, cls, natives, 1);
  jmethodID start = (*env)->GetStaticMethodID(env, cls, "startTicker", "()V");
  (*env)->CallStaticVoidMethodA(env, cls, start, NULL);
  for (int i = 0; i < 20000 && ticksNow() == 0; ++i) usleep(1000);
  printf("ticking %d\n", ticksNow() > 0);
  printf("DestroyJavaVM: %d\n", (int)(*vm)->DestroyJavaVM(vm));
  const int before = ticksNow();
  usleep(300000);
  printf("ticks after destroy: %s\n", ticksNow() == before ? "none" : "some");
  return 0;
}

/* DestroyJavaVM from a thread that was never attached. */
static void* destroyer(void* answer) {
  *(jint*)answer = (*vm)->DestroyJavaVM(vm);
  return NULL;
}

/* The whole life of one machine; with `elsewhere` the creating thread
 * detaches after main and a new native thread destroys the machine. */
static int mainScenario(const char* classes, int argc, char** argv, int elsewhere) {
  JavaVMInitArgs probe = {0x10008, 0, NULL, JNI_FALSE};
  printf("default arguments 0x10008: %d\n", (int)defaults(&probe));

  /* A version the machine does not know: refused, nothing written, no text. */
  JavaVM* refusedVm = (JavaVM*)1;
  void* refusedEnv = (void*)1;
  JavaVMInitArgs newer = {0x20000, 0, NULL, JNI_FALSE};
  const jint refused = create(&refusedVm, &refusedEnv, &newer);
  printf("create 0x20000: %d, untouched %d\n", (int)refused,
         refusedVm == (JavaVM*)1 && refusedEnv == (void*)1);
  jsize count = -1;
  printf("machines before: %d", (int)created(NULL, 0, &count));
  printf(", count %d\n", (int)count);

  JNIEnv* env = NULL;
  const jint made = createWith(classes, &env);
  printf("create: %d\n", (int)made);
  if (made != 0 || env == NULL) return 1;
  JavaVM* listed[2] = {NULL, NULL};
  printf("machines: %d", (int)created(listed, 2, &count));
  printf(", count %d, the same %d\n", (int)count, listed[0] == vm && listed[1] == NULL);

  JNIEnv* again = NULL;
  JavaVM* againVm = NULL;
  JavaVMInitArgs second = {0x10008, 0, NULL, JNI_FALSE};
  printf("second create: %d\n", (int)create(&againVm, (void**)&again, &second));

  void* current = (void*)1;
  printf("GetEnv 0x20000: %d", (int)(*vm)->GetEnv(vm, &current, 0x20000));
  printf(", env null %d\n", current == NULL);
  printf("GetEnv 1.8: %d", (int)(*vm)->GetEnv(vm, &current, JNI_VERSION_1_8));
  printf(", the creator's %d\n", current == (void*)env);

  jclass cls = (*env)->FindClass(env, "HostMain");
  if (cls == NULL) {
    printf("no HostMain\n");
    (*env)->ExceptionDescribe(env);
    return 1;
  }
  JNINativeMethod natives[] = {{(char*)"detachHere", (char*)"()I", (void*)&detachHere}};
  printf("RegisterNatives: %d\n", (int)(*env)->RegisterNatives(env, cls, natives, 1));

  jmethodID add = (*env)->GetStaticMethodID(env, cls, "add", "(II)I");
  jvalue operands[2];
  operands[0].i = 2;
  operands[1].i = 40;
  printf("add(2, 40): %d\n", (int)(*env)->CallStaticIntMethodA(env, cls, add, operands));
  operands[0].i = 0x7fffffff;
  operands[1].i = 1;
  printf("add(MAX, 1): %d\n", (int)(*env)->CallStaticIntMethodA(env, cls, add, operands));

  jclass string = (*env)->FindClass(env, "java/lang/String");
  jobjectArray arguments = (*env)->NewObjectArray(env, argc, string, NULL);
  for (int i = 0; i < argc; ++i) {
    jstring s = (*env)->NewStringUTF(env, argv[i]);
    (*env)->SetObjectArrayElement(env, arguments, i, s);
    (*env)->DeleteLocalRef(env, s);
  }
  jmethodID mainMethod = (*env)->GetStaticMethodID(env, cls, "main", "([Ljava/lang/String;)V");
  jvalue mainArgument;
  mainArgument.l = arguments;
  (*env)->CallStaticVoidMethodA(env, cls, mainMethod, &mainArgument);
  printf("main returned, exception %d\n", (int)(*env)->ExceptionCheck(env));

  /* A throw: seen through ExceptionCheck, printed by ExceptionDescribe. */
  jmethodID fail = (*env)->GetStaticMethodID(env, cls, "fail", "(Ljava/lang/String;)I");
  jvalue what;
  what.l = (*env)->NewStringUTF(env, "from the host");
  const jint failed = (*env)->CallStaticIntMethodA(env, cls, fail, &what);
  const jboolean pending = (*env)->ExceptionCheck(env);
  printf("fail: %d, exception %d\n", (int)failed, (int)pending);
  fflush(stdout);
  if (pending) (*env)->ExceptionDescribe(env);
  printf("after ExceptionDescribe, exception %d\n", (int)(*env)->ExceptionCheck(env));

  runThread("a named thread:", "host-worker", NULL, JNI_VERSION_1_8, 0);
  runThread("a daemon thread:", "host-daemon", NULL, JNI_VERSION_1_2, 1);
  runThread("arguments of version 0x20000:", "ignored", NULL, 0x20000, 0);
  /* A thread group of the program's, handed over as a global reference. */
  jmethodID newGroup = (*env)->GetStaticMethodID(env, cls, "newGroup", "()Ljava/lang/ThreadGroup;");
  jobject groupRef = (*env)->CallStaticObjectMethodA(env, cls, newGroup, NULL);
  jobject group = groupRef != NULL ? (*env)->NewGlobalRef(env, groupRef) : NULL;
  runThread("a thread of the program's group:", "grouped", group, JNI_VERSION_1_6, 0);
  if (group != NULL) (*env)->DeleteGlobalRef(env, group);

  /* Let the program's worker go: DestroyJavaVM waits until it has ended. */
  jmethodID release = (*env)->GetStaticMethodID(env, cls, "release", "()V");
  (*env)->CallStaticVoidMethodA(env, cls, release, NULL);
  if (elsewhere) {
    printf("the creator detaches: %d\n", (int)(*vm)->DetachCurrentThread(vm));
    jint answer = 1;
    pthread_t t;
    pthread_create(&t, NULL, destroyer, &answer);
    pthread_join(t, NULL);
    printf("DestroyJavaVM from a new thread: %d\n", (int)answer);
  } else {
    printf("DestroyJavaVM: %d\n", (int)(*vm)->DestroyJavaVM(vm));
  }
  printf("create after destroy: %d\n", (int)createWith(classes, &again));
  count = -1;
  printf("machines after destroy: %d", (int)created(listed, 2, &count));
  printf(", count %d\n", (int)count);
  return 0;
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IONBF, 0);
  const char* kernelFile = NULL;
  int viaCompiler = 0;
  int i = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--kernel") == 0 && i + 1 < argc) {
      kernelFile = argv[++i];
    } else if (strcmp(argv[i], "--via-compiler") == 0) {
      viaCompiler = 1;
    } else {
      fprintf(stderr, "jnihost: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc - i < 2) {
    fprintf(stderr,
            "usage: jnihost [--kernel FILE] [--via-compiler] SCENARIO CLASSES [ARGUMENTS...]\n");
    return 2;
  }
  const char* scenario = argv[i];
  const char* classes = argv[i + 1];

  char library[4200];
  if (kernelFile != NULL) {
    snprintf(library, sizeof library, "%s", kernelFile);
  } else {
    char home[4096];
    if (!findHome(home, sizeof home)) {
      printf("no installation on PATH\n");
      return 1;
    }
    snprintf(library, sizeof library, "%s/profile%s/jre/vexrt/%s", home, JNIHOST_PROFILE,
             viaCompiler ? JNIHOST_COMPILER : "libqkrn.so");
  }
  void* handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
  if (handle == NULL) {
    printf("cannot load %s: %s\n", library, dlerror());
    return 1;
  }
  create = (CreateFn)need(handle, "JNI_CreateJavaVM");
  created = (CreatedFn)need(handle, "JNI_GetCreatedJavaVMs");
  defaults = (DefaultsFn)need(handle, "JNI_GetDefaultJavaVMInitArgs");

  if (strcmp(scenario, "main") == 0 || strcmp(scenario, "destroy-elsewhere") == 0) {
    return mainScenario(classes, argc - i - 2, argv + i + 2, scenario[0] == 'd');
  }
  if (strcmp(scenario, "kill") == 0 && argc - i >= 3) {
    return killScenario(classes, argv[i + 2]);
  }
  if (strcmp(scenario, "create") == 0) {
    JNIEnv* env = (JNIEnv*)1;
    const jint made = createWith(classes, &env);
    printf("create: %d, env null %d\n", (int)made, env == NULL);
    return 0;
  }
  fprintf(stderr, "jnihost: unknown scenario %s\n", scenario);
  return 2;
}

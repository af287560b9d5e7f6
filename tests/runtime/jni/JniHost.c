/* A C host of the invocation interface: loads libqkrn.so and the shim
 * library by path, as a host program does, and checks the exported
 * functions' answers, the JVMI table handed to the shim, the once-only
 * creation of the machine under a race, and GetEnv/DetachCurrentThread on
 * threads that never attached. Prints each failed check; exits 1 after a
 * failure, 0 otherwise.
 *
 *   jni_host <libqkrn.so> <libjvm.so> */
#include <dlfcn.h>
#include <jni.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

typedef jint (*CreateFn)(JavaVM**, void**, void*);
typedef jint (*CreatedFn)(JavaVM**, jsize, jsize*);
typedef jint (*DefaultsFn)(void*);
typedef int (*InitFn)(int, void* const*);
typedef int (*InitInterfaceFn)(InitFn);

static int failures = 0;
static CreateFn create;

#define CHECK(cond)                                             \
  do {                                                          \
    if (!(cond)) {                                              \
      printf("%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                               \
    }                                                           \
  } while (0)

static void* need(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == NULL) {
    printf("missing %s: %s\n", name, dlerror());
    exit(1);
  }
  return symbol;
}

static JavaVMInitArgs argsOf(jint version) {
  JavaVMInitArgs args;
  memset(&args, 0, sizeof args);
  args.version = version;
  return args;
}

static pthread_barrier_t start;
static jint answers[8];

static void* racer(void* slot) {
  JavaVM* vm = NULL;
  void* env = NULL;
  JavaVMInitArgs args = argsOf(0x10008);
  pthread_barrier_wait(&start);
  *(jint*)slot = create(&vm, &env, &args);
  return NULL;
}

struct EnvAnswers {
  JavaVM* vm;
  jint wrongVersion, detached, detach;
  void* wrongVersionEnv;
  void* detachedEnv;
};

static void* neverAttached(void* p) {
  struct EnvAnswers* a = (struct EnvAnswers*)p;
  a->wrongVersionEnv = (void*)1;
  a->detachedEnv = (void*)1;
  a->wrongVersion = (*a->vm)->GetEnv(a->vm, &a->wrongVersionEnv, 0x20000);
  a->detached = (*a->vm)->GetEnv(a->vm, &a->detachedEnv, JNI_VERSION_1_6);
  a->detach = (*a->vm)->DetachCurrentThread(a->vm);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: jni_host <libqkrn.so> <libjvm.so>\n");
    return 2;
  }
  void* kernel = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  void* shim = dlopen(argv[2], RTLD_NOW);
  if (kernel == NULL || shim == NULL) {
    printf("cannot load: %s\n", dlerror());
    return 1;
  }
  create = (CreateFn)need(kernel, "JNI_CreateJavaVM");
  CreatedFn created = (CreatedFn)need(kernel, "JNI_GetCreatedJavaVMs");
  DefaultsFn defaults = (DefaultsFn)need(kernel, "JNI_GetDefaultJavaVMInitArgs");
  InitInterfaceFn initInterface = (InitInterfaceFn)need(kernel, "JVMI_InitJVMInterface");
  InitFn shimInit = (InitFn)need(shim, "JVM_Initialize");
  void* const* (*shimTable)(void) = (void* const* (*)(void))need(shim, "JVM_InterfaceTable");
  int (*shimVersion)(void) = (int (*)(void))need(shim, "JVM_InterfaceVersion");

  /* Versions: any 1.x passes, the record is never written. */
  static const struct {
    jint version;
    jint answer;
  } versions[] = {{0x10001, 0}, {0x10002, 0}, {0x10004, 0},  {0x10006, 0},  {0x10008, 0},
                  {0x100ff, 0}, {0x10000, 0}, {0x10100, -3}, {0x20000, -3}, {0x90000, -3}};
  for (size_t i = 0; i < sizeof versions / sizeof versions[0]; ++i) {
    JavaVMInitArgs args = argsOf(versions[i].version);
    JavaVMInitArgs copy = args;
    CHECK(defaults(&args) == versions[i].answer);
    CHECK(memcmp(&args, &copy, sizeof args) == 0);
  }

  /* Before the machine exists. */
  JavaVM* buffer[2] = {(JavaVM*)1, (JavaVM*)1};
  jsize count = 7;
  CHECK(created(NULL, 0, NULL) == 0);
  CHECK(created(buffer, 2, &count) == 0);
  CHECK(count == 0);
  CHECK(buffer[0] == (JavaVM*)1);

  /* A version the machine refuses writes nothing. */
  {
    JavaVM* vm = (JavaVM*)1;
    void* env = (void*)1;
    JavaVMInitArgs args = argsOf(0x20000);
    CHECK(create(&vm, &env, &args) == -3);
    CHECK(vm == (JavaVM*)1 && env == (void*)1);
    CHECK(created(NULL, 0, &count) == 0 && count == 0);
  }

  /* The JVMI table through the shim's own JVM_Initialize. */
  CHECK(initInterface(shimInit) == 0);
  CHECK(shimVersion() == 0x455);
  void* const* table = shimTable();
  CHECK(table != NULL);
  if (table != NULL) {
    CHECK(table[11] == (void*)defaults);
    CHECK(table[12] == (void*)create);
    CHECK(table[13] == (void*)created);
    for (int i = 0; i < 14; ++i) CHECK(table[i] != NULL);
    void* (*findEntry)(void*, const char*) = (void* (*)(void*, const char*))table[4];
    CHECK(findEntry(shim, "JVM_Initialize") == (void*)shimInit);
    CHECK(findEntry(shim, "JVM_NoSuchEntry") == NULL);
    jlong (*millis)(void*, void*) = (jlong(*)(void*, void*))table[0];
    struct timeval now;
    gettimeofday(&now, NULL);
    const jlong ours = millis(NULL, NULL);
    const jlong theirs = (jlong)now.tv_sec * 1000 + now.tv_usec / 1000;
    CHECK(ours - theirs > -2000 && ours - theirs < 2000);
    void (*raise)(jint) = (void (*)(jint))table[1];
    raise(3); /* not a raised signal: ignored */
    /* A second call hands the same table again. */
    CHECK(initInterface(shimInit) == 0);
    CHECK(shimTable() == table);
  }

  /* Eight threads race to create the machine: one of them does it (its
   * answer is start-up's own), the seven others are refused with -5. */
  pthread_t threads[8];
  pthread_barrier_init(&start, NULL, 8);
  for (int i = 0; i < 8; ++i) pthread_create(&threads[i], NULL, racer, &answers[i]);
  int refused = 0;
  for (int i = 0; i < 8; ++i) {
    pthread_join(threads[i], NULL);
    if (answers[i] == -5) ++refused;
    CHECK(answers[i] != -3);
  }
  CHECK(refused == 7);
  {
    JavaVM* vm = NULL;
    void* env = NULL;
    JavaVMInitArgs args = argsOf(0x10008);
    CHECK(create(&vm, &env, &args) == -5);
  }

  /* Once begun, exactly one machine, also with a null count. */
  count = 0;
  buffer[0] = NULL;
  CHECK(created(buffer, 2, &count) == 0);
  CHECK(count == 1);
  CHECK(buffer[0] != NULL && buffer[1] == (JavaVM*)1);
  CHECK(created(buffer, 0, NULL) == 0);

  if (buffer[0] != NULL) {
    struct EnvAnswers a;
    memset(&a, 0, sizeof a);
    a.vm = buffer[0];
    pthread_t t;
    pthread_create(&t, NULL, neverAttached, &a);
    pthread_join(t, NULL);
    CHECK(a.wrongVersion == -1 && a.wrongVersionEnv == NULL);
    CHECK(a.detached == -2 && a.detachedEnv == NULL);
    CHECK(a.detach == -2);
  }
  printf("%d failed checks\n", failures);
  return failures == 0 ? 0 : 1;
}

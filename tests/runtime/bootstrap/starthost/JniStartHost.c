/* A C host that creates the machine through the invocation interface of
 * the staged kernel (found by its path, the installation by the PATH
 * marker): JNI_CreateJavaVM runs the start entry's steps. It prints the
 * answers of the creation and of a second creation, "create=%d env=%s
 * again=%d", and ends with status 0; the start's own messages go to
 * standard error. Arguments: the kernel library, then the options. */
#include <dlfcn.h>
#include <jni.h>
#include <stdio.h>

typedef jint (*CreateFn)(JavaVM**, void**, void*);

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* kernel = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (kernel == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 2;
  }
  CreateFn create = (CreateFn)dlsym(kernel, "JNI_CreateJavaVM");
  if (create == NULL) return 2;
  JavaVMOption options[16];
  int n = 0;
  for (int i = 2; i < argc && n < 16; ++i, ++n) {
    options[n].optionString = argv[i];
    options[n].extraInfo = NULL;
  }
  JavaVMInitArgs args = {JNI_VERSION_1_8, n, options, JNI_FALSE};
  JavaVM* vm = NULL;
  void* env = NULL;
  const jint created = create(&vm, &env, &args);
  JavaVM* vm2 = NULL;
  void* env2 = NULL;
  const jint again = create(&vm2, &env2, &args);
  printf("create=%d env=%s again=%d\n", (int)created, env != NULL ? "set" : "null", (int)again);
  fflush(stdout);
  return 0;
}

/* Looks symbols up through one library's handle, as the kernel's native
 * linking does with the "java" library: reads one name a line on standard
 * input and prints "found NAME" or "missing NAME".
 *
 *     natives_lookup <library.so> */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: natives_lookup <library.so>\n");
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "cannot open %s: %s\n", argv[1], dlerror());
    return 1;
  }
  char line[4096];
  while (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0') continue;
    dlerror();
    void* address = dlsym(handle, line);
    const int found = dlerror() == NULL && address != NULL;
    printf("%s %s\n", found ? "found" : "missing", line);
  }
  return 0;
}

// The three invocation functions of the run-time compiler's library: a host
// that loads this library creates the machine as through the kernel's own
// exports. Each forwards to the kernel's function of the same name, looked
// up in the kernel (loaded before this library, which needs it) by its
// handle: the kernel's own references to these names may bind to these
// definitions when a host loads this library first, so a forwarder never
// goes through them. Without the kernel the answer is JNI_ERR. Built only
// into the shared library: the compiler's static library is linked into
// tests together with the kernel.
#include <dlfcn.h>

#include <cstdint>

#include "runtime/util/Export.h"

namespace {

constexpr int32_t kJniErr = -1;

template <typename Function>
Function kernelFunction(const char* name) noexcept {
  void* kernel = dlopen("libqkrn.so", RTLD_NOW | RTLD_NOLOAD);
  if (kernel == nullptr) return nullptr;
  void* address = dlsym(kernel, name);
  // The handle only counted one more reference to the loaded kernel.
  dlclose(kernel);
  return reinterpret_cast<Function>(address);
}

}  // namespace

extern "C" QJIT_EXPORT int32_t JNI_CreateJavaVM(void** vm, void** env, void* args) noexcept {
  using Create = int32_t (*)(void**, void**, void*) noexcept;
  const Create create = kernelFunction<Create>("JNI_CreateJavaVM");
  return create != nullptr && create != &JNI_CreateJavaVM ? create(vm, env, args) : kJniErr;
}

extern "C" QJIT_EXPORT int32_t JNI_GetCreatedJavaVMs(void** buffer, int32_t length,
                                                     int32_t* count) noexcept {
  using Created = int32_t (*)(void**, int32_t, int32_t*) noexcept;
  const Created created = kernelFunction<Created>("JNI_GetCreatedJavaVMs");
  return created != nullptr && created != &JNI_GetCreatedJavaVMs ? created(buffer, length, count)
                                                                 : kJniErr;
}

extern "C" QJIT_EXPORT int32_t JNI_GetDefaultJavaVMInitArgs(void* args) noexcept {
  using Defaults = int32_t (*)(void*) noexcept;
  const Defaults defaults = kernelFunction<Defaults>("JNI_GetDefaultJavaVMInitArgs");
  return defaults != nullptr && defaults != &JNI_GetDefaultJavaVMInitArgs ? defaults(args)
                                                                          : kJniErr;
}

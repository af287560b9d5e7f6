/*
 * Opens JNI libraries, runs their JNI_OnLoad and finds native symbols in them. loadJavaDLL goes
 * through loadNativeLibrary and then publishes the handle in javaLibrary, which findSymbol
 * consults before the zip library and the upcall to the loader. Built-in libraries share one
 * handle of the running program, kept in processHandle. BuiltInLibraries holds a table of
 * canonical paths that init must fill before contains can match.
 */
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jni/calls/NativeCall.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/natives/java/lang/StrictMathBinding.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/zip/ZipLibrary.h"

namespace qkrn::classload::nativelibs {

using memory::gc::sections::runGCSafe;
using memory::rtalloc::RuntimeAllocator;

namespace {

// The first dlerror clears an older error, so the second one reports on this dlsym alone.
void* lookUp(void* handle, const char* symbol) noexcept {
  return runGCSafe([&]() -> void* {
    dlerror();
    void* address = dlsym(handle, symbol);
    return dlerror() != nullptr ? nullptr : address;
  });
}

// The record NativeCall runs: JNI_OnLoad(vm, reserved) as a C function.
struct JNIOnloadHelper {
  using OnLoad = int32_t (*)(void* vm, void* reserved);
  OnLoad function;
  // The native call body returns nothing, so the version that JNI_OnLoad answers comes back
  // through this field.
  int32_t result;

  static void invokeJNIOnloadBody(void* argument) noexcept {
    auto* self = static_cast<JNIOnloadHelper*>(argument);
    self->result = self->function(jni::JavaVMSupport::javaVM(), nullptr);
  }
};

}  // namespace

// Matches exact values, not a range: 0x00010003 is refused although it lies between two accepted
// versions.
bool NativeLibrariesLoading::isSupportedJNIVersion(int32_t version) noexcept {
  switch (version) {
    case 0x00010001:
    case 0x00010002:
    case 0x00010004:
    case 0x00010006:
    case 0x00010008:
      return true;
    default:
      return false;
  }
}

void NativeLibrariesLoading::libraryPath(const char* name, util::BStringBuffer& out) noexcept {
  // With no directory set the path starts at the root, as in "/libjava.so".
  out.append(NativeLibrarySettings::directory != nullptr ? NativeLibrarySettings::directory : "");
  out.append("/lib");
  out.append(name);
  out.append(".so");
}

void NativeLibrariesLoading::loadJavaDLL(thread::ExecEnv* ee) noexcept {
  util::BStringBuffer path;
  libraryPath("java", path);
  void* handle = loadNativeLibrary(ee, 0, path.chars(), false);
  // The library also gives compiled code its strict sine, cosine and
  // tangent; without them it is not usable.
  if (handle == nullptr || !natives::lang::StrictMathBinding::init(handle, path.chars())) {
    // The message still needs the path, so the buffer is freed only after this check.
    QKRN_RUNTIME_ERROR("Unable to load %s", path.chars());
  }
  path.free();
  // Set last, so a symbol lookup made while the library's own JNI_OnLoad runs does not find it
  // here yet.
  javaLibrary = handle;
}

// Only looks the function up; loadNativeLibrary runs it. Null means the library has none.
void* NativeLibrariesLoading::callOnLoad(void* handle, const char* libraryName) noexcept {
  util::BStringBuffer symbol;
  symbol.append("JNI_OnLoad");
  if (libraryName != nullptr) {
    symbol.append('_');
    symbol.append(libraryName);
  }
  void* address = lookUp(handle, symbol.chars());
  symbol.free();
  return address;
}

void* NativeLibrariesLoading::loadNativeLibrary(thread::ExecEnv* ee, uint64_t, const char* name,
                                                bool isBuiltin) noexcept {
  void* handle;
  const char* onLoadName = nullptr;
  if (!isBuiltin) {
    util::BStringBuffer error;
    handle = os::DynamicLibs::load_gc_aware(name, &error);
    error.free();
    // The remote bundle file system is never configured here, so a library
    // that cannot be opened is simply absent.
    if (handle == nullptr) return nullptr;
  } else {
    if (processHandle == nullptr) {
      // A null name gives dlopen's handle for the program itself; it is opened once and kept for
      // later built-in libraries.
      processHandle = runGCSafe([] { return dlopen(nullptr, RTLD_LAZY); });
    }
    handle = processHandle;
    // All built-in libraries share that handle, so the library name must be part of the symbol:
    // "rmi" looks for JNI_OnLoad_rmi.
    onLoadName = name;
  }
  void* onLoad = callOnLoad(handle, onLoadName);
  // A library without JNI_OnLoad is accepted with no version check.
  if (onLoad != nullptr) {
    auto* env = ee;
    JNIOnloadHelper helper{reinterpret_cast<JNIOnloadHelper::OnLoad>(onLoad), 0};
    jni::NativeCallRecord call{&JNIOnloadHelper::invokeJNIOnloadBody, &helper, 0};
    jni::NativeCall::invoke(env, &call);
    // An exception from JNI_OnLoad comes before the version check, so it is not replaced by the
    // UnsatisfiedLinkError below.
    if (env->exceptionObj != 0) return nullptr;
    // A library that asks for a JNI version the kernel does not offer is
    // not used: its natives would expect functions the table lacks.
    if (!isSupportedJNIVersion(helper.result)) {
      // snprintf cuts off a longer name instead of overrunning the buffer. A version of 0x00010003
      // prints as 0x10003.
      char message[64 + 4096];
      std::snprintf(message, sizeof message, "unsupported JNI version 0x%X required by %s",
                    static_cast<uint32_t>(helper.result), name);
      excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::UnsatisfiedLinkError,
                                             message);
      return nullptr;
    }
  }
  return handle;
}

void* NativeLibrariesLoading::findSymbol(thread::ExecEnv* ee, uint64_t loader,
                                         const char* name) noexcept {
  // Null until loadJavaDLL has finished; the search then starts with the next source.
  if (javaLibrary != nullptr) {
    if (void* address = lookUp(javaLibrary, name)) return address;
  }
  if (void* zipLibrary = zip::ZipLibrary::handle(); loader == 0 && zipLibrary != nullptr) {
    if (void* address = lookUp(zipLibrary, name)) return address;
  }
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  if (up == nullptr || up->findNative == nullptr) return nullptr;
  // This runs the loader's lookup, which can leave an exception pending, so linkNativeMethod
  // checks for one after each call.
  return up->findNative(ee, loader, name);
}

void NativeLibrariesLoading::logAllNativeLibraries(void (*log)(const char* path,
                                                               void* arg) noexcept,
                                                   void* arg) noexcept {
  util::BStringBuffer path;
  libraryPath("java", path);
  // The path buffer is freed right after the call, so the callback must not keep the pointer.
  log(path.chars(), arg);
  path.free();
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  if (up != nullptr && up->forEachLoadedLibraryName != nullptr)
    up->forEachLoadedLibraryName(log, arg);
}

void BuiltInLibraries::init() noexcept {
  for (int i = 0; i < kCount; ++i) {
    // On a repeated call the previous copy is released before its entry is overwritten.
    if (paths[i] != nullptr) RuntimeAllocator::checkedInstance.release(paths[i]);
    util::BStringBuffer file, canonical;
    NativeLibrariesLoading::libraryPath(kNames[i], file);
    // The canonical path, or the path as built when it cannot be formed.
    const bool resolved = filesys::FSUtils::canonicalize(file.chars(), canonical);
    // The table needs its own copy because both buffers are freed below.
    paths[i] = resolved ? canonical.strDup() : file.strDup();
    file.free();
    canonical.free();
  }
}

// Compares text only, so the caller must pass the canonical spelling; a path with "/../" in it
// does not match. Before init all entries are null and the answer is false.
bool BuiltInLibraries::contains(const char* path) noexcept {
  for (char* p : paths) {
    if (p != nullptr && std::strcmp(p, path) == 0) return true;
  }
  return false;
}

}  // namespace qkrn::classload::nativelibs

/*
 * Connects a Java class loader and its native libraries to the runtime's class loading and to the
 * dynamic linker. Java strings are copied into native buffers, passed on as C strings and freed
 * before the method returns. The library methods communicate through the Java object's handle
 * field: nativeLibraryLoad writes it and nativeLibraryFind reads it, with 0 for no library, 1 for
 * a built-in one and otherwise the loaded library's handle. A result of 0 can mean a plain null or
 * a pending exception, depending on the method.
 */
#include "runtime/natives/java/lang/ClassLoaderNatives.h"

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/OraclePropsDetection.h"

#include <dlfcn.h>

#include <cstring>

namespace qkrn::natives::lang {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;

// The name in a kernel buffer with '/' read as '.'.
void appendDottedName(util::BStringBuffer& buffer, uint64_t name) noexcept {
  // The name must not be null; callers test that first. Replacing one character by another keeps
  // the length, so the buffer can be edited in place: "java/lang/String" becomes
  // "java.lang.String".
  buffer.appendJavaString(name);
  for (char* c = const_cast<char*>(buffer.chars()); *c != '\0'; ++c) {
    if (*c == '/') *c = '.';
  }
}

bool pendingIs(thread::ExecEnv* env, ExceptionCode code) noexcept {
  return excepts::ExceptionClasses::isInstanceOf(env->exceptionObj, static_cast<int32_t>(code));
}

using classload::nativelibs::BuiltInLibraries;
using classload::nativelibs::NativeLibrariesLoading;

// A field of a NativeLibrary by name; null when the class lacks it.
template <typename T>
T* libraryField(uint64_t self, const char* name, const char* signature) noexcept {
  // The pointer leads into the object itself, so a write through it changes the Java field. A
  // negative offset means the field was not found, and callers have to test for null before using
  // the result.
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(self, name, signature);
  return offset < 0 ? nullptr : classload::LibraryObjects::field<T>(self, offset);
}

}  // namespace

uint64_t ClassLoaderNatives::findBuiltinLib(thread::ExecEnv* env, uint64_t name) noexcept {
  if (name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::InternalError,
                                  "NULL filename for native library");
    return 0;
  }
  util::BStringBuffer text;
  text.appendJavaStringUtf(name);
  const size_t length = std::strlen(text.chars());
  uint64_t result = 0;
  // "libnet.so" has 9 bytes, so 3 bytes from position 3 remain: "net". A name of exactly 6 bytes
  // would leave nothing and is rejected along with shorter ones.
  if (length > 6) {
    // "lib" and ".so" off, whatever the name's own prefix and suffix.
    util::BStringBuffer stripped;
    stripped.append(text.chars() + 3, length - 6);
    // dlopen with a null path gives a handle for the running program itself. It is kept in
    // processHandle, so later calls skip the open; a failed open leaves it null and is tried again
    // next time.
    if (NativeLibrariesLoading::processHandle == nullptr) {
      NativeLibrariesLoading::processHandle =
          memory::gc::sections::runGCSafe([] { return dlopen(nullptr, RTLD_LAZY); });
    }
    if (NativeLibrariesLoading::processHandle != nullptr &&
        NativeLibrariesLoading::callOnLoad(NativeLibrariesLoading::processHandle,
                                           stripped.chars()) != nullptr) {
      // The answer is the stripped name, not the file name that was passed in.
      result = jobject::JavaString::newStringUTF(env, stripped.chars());
    }
    stripped.free();
  }
  text.free();
  return result;
}

void ClassLoaderNatives::nativeLibraryLoad(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                           uint8_t isBuiltin) noexcept {
  int64_t* handle = libraryField<int64_t>(self, "handle", "J");
  // Without a handle field there is nowhere to record the result, so that case is treated like a
  // null name.
  if (handle == nullptr || name == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  util::BStringBuffer path;
  path.appendJavaStringUtf(name);
  // The name decides whether a library is built in; the isBuiltin argument is merely passed on to
  // loadNativeLibrary. The value 1 marks such a library as loaded without being a linker handle,
  // and nativeLibraryFind must keep it away from dlsym.
  if (BuiltInLibraries::contains(path.chars())) {
    *handle = 1;
  } else {
    // The library belongs to the loader of fromClass. A missing field or a null class gives loader
    // 0, the boot loader.
    const uint64_t* fromClass = libraryField<uint64_t>(self, "fromClass", "Ljava/lang/Class;");
    const uint64_t loader = fromClass == nullptr || *fromClass == 0
                                ? 0
                                : typedesc::classobj::ClassObject::getClassLoader(
                                      typedesc::classobj::ClassObject::fromReference(*fromClass));
    void* loaded =
        NativeLibrariesLoading::loadNativeLibrary(env, loader, path.chars(), isBuiltin != 0);
    *handle = static_cast<int64_t>(reinterpret_cast<uintptr_t>(loaded));
  }
  path.free();
  // The loaded flag is written only from this Java family on, and then only if the class has the
  // field. It is derived from the handle, so it must come after both branches above.
  if (vmopts::OraclePropsDetection::jreFamily(classload::ClassLoadingSettings::javaVersionCode) >=
      3) {
    if (uint8_t* loadedFlag = libraryField<uint8_t>(self, "loaded", "Z")) {
      *loadedFlag = *handle != 0 ? 1 : 0;
    }
  }
}

int64_t ClassLoaderNatives::nativeLibraryFind(thread::ExecEnv*, uint64_t self,
                                              uint64_t name) noexcept {
  const int64_t* handle = libraryField<int64_t>(self, "handle", "J");
  // Neither 0 nor the built-in marker 1 is a handle dlsym could use.
  if (handle == nullptr || *handle == 0 || *handle == 1 || name == 0) return 0;
  util::BStringBuffer symbol;
  symbol.appendJavaStringUtf(name);
  void* library = reinterpret_cast<void*>(static_cast<uintptr_t>(*handle));
  void* address = memory::gc::sections::runGCSafe([&]() -> void* {
    // A null from dlsym can be a symbol's real value, so failure is read from dlerror instead. The
    // first call clears any earlier error, which would otherwise make a found symbol look missing.
    dlerror();
    void* found = dlsym(library, symbol.chars());
    return dlerror() != nullptr ? nullptr : found;
  });
  symbol.free();
  return static_cast<int64_t>(reinterpret_cast<uintptr_t>(address));
}

// The handle field is left as it is, and addresses already given out by nativeLibraryFind stay
// usable.
void ClassLoaderNatives::nativeLibraryUnload(thread::ExecEnv*, uint64_t, uint64_t,
                                             uint8_t) noexcept {}

uint64_t ClassLoaderNatives::defineClass1(thread::ExecEnv* env, uint64_t self, uint64_t name,
                                          uint64_t bytes, int32_t offset, int32_t length,
                                          uint64_t domain, uint64_t) noexcept {
  // The class is defined from a copy of the requested range, so later writes to the caller's array
  // cannot affect it. The copy is made before the name buffer is filled, so a failure can return
  // with nothing to free.
  const uint64_t copy = classload::ClassNames::copyClassBytes(env, bytes, offset, length);
  if (copy == 0) return 0;
  util::BStringBuffer dotted;
  if (name != 0) appendDottedName(dotted, name);
  // defineClass receives a raw pointer into the copy, so the array stays pinned until that call
  // has returned. If pinning fails, the class is not defined and the result is 0.
  const uint64_t pin = memory::ObjectPin::pin(env, copy);
  uint64_t cls = 0;
  if (pin != 0) {
    const auto* array =
        reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(copy));
    // A missing name is passed as nullptr, not as an empty string, so that the class file's own
    // name applies. The length comes from the copy, which holds just the requested range.
    cls = classload::ClassLoading::defineClass(
        env, self, name != 0 ? dotted.chars() : nullptr,
        reinterpret_cast<const uint8_t*>(const_cast<jobject::JavaArray*>(array)->firstElement()),
        static_cast<int32_t>(array->length), domain, 0, true);
    memory::ObjectPin::unpin(env, pin);
  }
  dotted.free();
  return cls;
}

void ClassLoaderNatives::resolveClass0(thread::ExecEnv* env, uint64_t, uint64_t cls) noexcept {
  if (cls == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return;
  }
  // The returned descriptor is not needed; a failure reaches the caller as the pending exception.
  typedesc::classobj::ClassObject::ensureCompiled(env, jobject::JavaObj::fromReference(cls));
}

uint64_t ClassLoaderNatives::findLoadedClass0(thread::ExecEnv* env, uint64_t self,
                                              uint64_t name) noexcept {
  if (name == 0) return 0;
  util::BStringBuffer text;
  // Unlike findBootstrapClass, this passes the name on unchanged, without turning '/' into '.'.
  text.appendJavaString(name);
  const uint64_t cls = classload::ClassLoading::findLoadedClass(env, self, text.chars());
  text.free();
  return cls;
}

uint64_t ClassLoaderNatives::findBootstrapClass(thread::ExecEnv* env, uint64_t,
                                                uint64_t name) noexcept {
  if (name == 0) return 0;
  util::BStringBuffer dotted;
  appendDottedName(dotted, name);
  // Loader 0 stands for the boot loader.
  const uint64_t cls = classload::ClassLoading::loadClass(env, 0, dotted.chars());
  dotted.free();
  // A class the boot loader does not have is an ordinary answer here, so this one exception is
  // cleared and null returned. Any other failure stays pending along with the 0 result.
  if (cls == 0 && pendingIs(env, ExceptionCode::ClassNotFoundException)) {
    StandardExceptions::clearPending(env);
  }
  return cls;
}

}  // namespace qkrn::natives::lang

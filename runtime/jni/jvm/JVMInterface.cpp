/*
 * Supplies the runtime services that the JVM shim library calls through a table of function
 * pointers, and loads and unloads that library and the Java library. loadVMLibraries loads the
 * shim first, hands the table to its JVM_Initialize, then loads the Java library and binds the
 * strict math routines from it. Services working on Java objects enter through FromNative, decode
 * their handles only after that, and give objects back as local references. Those built on
 * bracketed also save the native frame and leave a raised exception pending.
 */
#include "runtime/jni/jvm/JVMInterface.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/CallStackUtils.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/natives/java/lang/ArrayCopyNatives.h"
#include "runtime/natives/java/lang/StrictMathBinding.h"
#include "runtime/natives/java/lang/ThreadNatives.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::jni::jvm {

namespace {

using errorhandling::report::ErrorOutput;
using thread::ExecEnv;

// Null means not loaded. loadShim and loadVMLibraries set these handles, and unloadVMLibraries
// resets both.
constinit void* shim = nullptr;
constinit void* javaLibrary = nullptr;

int64_t currentTimeMillis(ExecEnv*, uint64_t) noexcept {
  return os::OSTime::currentTimeMillis();
}

void raiseSignal(int32_t number) noexcept {
  // Any other number is ignored without a report; 9, for example, raises nothing.
  if (number == 1 || number == 2 || number == 15 || number == 21) {
    signals::SignalDispatcher::raiseSignal_gc_aware(number);
  }
}

void* findLibraryEntry(void* handle, const char* name) noexcept {
  (void)::dlerror();
  // A symbol's address may itself be null, so failure is read from dlerror. Clearing it beforehand
  // keeps an older error from being taken for this lookup's.
  void* address = ::dlsym(handle, name);
  return ::dlerror() != nullptr ? nullptr : address;
}

uint64_t getClassLoader(ExecEnv* env, uint64_t cls) noexcept {
  // Has to come before the decode: a raw object word may be held only while the thread is UNSAFE.
  FromNative in(env);
  const uint64_t object = JNIReference::decode(cls);
  // A null class gives null without an exception, whereas getClassName raises NullPointerException
  // for it.
  if (object == 0) return 0;
  const uint64_t loader =
      typedesc::classobj::ClassObject::getClassLoader(jobject::JavaObj::fromReference(object));
  return LocalReference::createFromJNI(env, loader);
}

uint64_t findClassFromBootLoader(ExecEnv* env, const char* name) noexcept {
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  util::BStringBuffer dotted;
  // The name is copied because the separators are changed in place: "java/lang/String" is loaded
  // as "java.lang.String", and the caller's text stays unchanged.
  dotted.append(name);
  for (char* c = dotted.chars(); *c != '\0'; ++c) {
    if (*c == '/') *c = '.';
  }
  const uint64_t cls = classload::ClassLoading::loadClass(env, 0, dotted.chars());
  // Freed before the outcome is examined, so the buffer is released whether or not loading raised
  // an exception.
  dotted.free();
  // The exception test and the new local reference both belong before the restore, which may bring
  // back an exception that was pending on entry.
  const uint64_t result = env->exceptionObj != 0 ? 0 : LocalReference::createFromJNI(env, cls);
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

// The entry protocol of the services that may raise: UNSAFE, the native
// frame saved around the work, an object result as a local reference (null
// when the work raised).
template <typename Work>
uint64_t bracketed(ExecEnv* env, Work work) noexcept {
  // Declared first and so destroyed last: the work, the creation of the reference and the frame's
  // restore all happen within its scope.
  FromNative in(env);
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, env);
  const uint64_t object = work();
  const uint64_t result =
      env->exceptionObj != 0 || object == 0 ? 0 : LocalReference::createFromJNI(env, object);
  LocalReference::restoreNativeFrame(&frame, env);
  return result;
}

// java.lang.Class.getName: the class object's dotted name ("int", "[I",
// "[Ljava.lang.String;" as the class objects are named).
uint64_t getClassName(ExecEnv* env, uint64_t cls) noexcept {
  return bracketed(env, [&]() -> uint64_t {
    const uint64_t object = JNIReference::decode(cls);
    if (object == 0) {
      excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::NullPointerException);
      // The 0 makes bracketed answer null, and the exception stays pending for the native caller.
      return 0;
    }
    return jobject::JavaString::newStringUTF(
        env, typedesc::classobj::ClassObject::nameOf(jobject::JavaObj::fromReference(object)));
  });
}

// A new OS file for the descriptor in the FileDescriptor's `virtualFile`;
// its `fd` stays.
void setOSFile(ExecEnv* env, uint64_t fileDescriptor, int32_t osHandle) noexcept {
  // There is no object to hand back; the lambda returns 0 only to fit bracketed, whose answer is
  // dropped.
  bracketed(env, [&]() -> uint64_t {
    const uint64_t object = JNIReference::decode(fileDescriptor);
    if (object == 0) {
      excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::NullPointerException);
      return 0;
    }
    // If create answers null, nothing is attached and the descriptor keeps the record it had.
    filesys::vfs::OSVirtualFile* file = filesys::vfs::OSVirtualFile::create(env, osHandle);
    // The descriptor holds the streams' open-file record over the file (a
    // record there before is let go), as an opened stream's does. The
    // allocation may have let a collection run: decode again.
    if (file != nullptr) {
      natives::io::IOUtils::attach(env, JNIReference::decode(fileDescriptor), file);
    }
    return 0;
  });
}

// Thread.sleep's native body; its exception stays pending.
void sleep(ExecEnv* env, uint64_t, int64_t millis) noexcept {
  bracketed(env, [&]() -> uint64_t {
    natives::lang::ThreadNatives::sleep(env, millis);
    return 0;
  });
}

// The class loader of the nearest frame whose class has one.
uint64_t latestUserDefinedLoader(ExecEnv* env) noexcept {
  return bracketed(
      env, [&]() { return excepts::stacktrace::CallStackUtils::latestUserDefinedLoader(env); });
}

// The class `depth` Java frames up, counted as getCallerClassTD counts.
uint64_t getCallerClass(ExecEnv* env, int32_t depth) noexcept {
  return bracketed(env, [&]() {
    return excepts::stacktrace::CallStackUtils::getCallerClassObjectAt(env, depth);
  });
}

// System.arraycopy's native body, with its checks and exceptions.
void arrayCopy(ExecEnv* env, uint64_t, uint64_t src, int32_t srcPos, uint64_t dst, int32_t dstPos,
               int32_t length) noexcept {
  bracketed(env, [&]() -> uint64_t {
    // Both handles are decoded inside the bracket, directly into the call's arguments, so no raw
    // object word is kept in this function.
    natives::lang::ArrayCopyNatives::arraycopy(env, JNIReference::decode(src), srcPos,
                                               JNIReference::decode(dst), dstPos, length);
    return 0;
  });
}

// The JVMInterface record: 14 function pointers in this order.
struct Table {
  // The order is a contract, since table() gives the record out as a plain pointer array:
  // currentTimeMillis is entry 0 and getCreatedJavaVMs entry 13.
  int64_t (*currentTimeMillis)(ExecEnv*, uint64_t) noexcept;
  void (*raiseSignal)(int32_t) noexcept;
  uint64_t (*getClassName)(ExecEnv*, uint64_t) noexcept;
  void (*sleep)(ExecEnv*, uint64_t, int64_t) noexcept;
  void* (*findLibraryEntry)(void*, const char*) noexcept;
  uint64_t (*latestUserDefinedLoader)(ExecEnv*) noexcept;
  uint64_t (*getCallerClass)(ExecEnv*, int32_t) noexcept;
  uint64_t (*getClassLoader)(ExecEnv*, uint64_t) noexcept;
  uint64_t (*findClassFromBootLoader)(ExecEnv*, const char*) noexcept;
  void (*arrayCopy)(ExecEnv*, uint64_t, uint64_t, int32_t, uint64_t, int32_t, int32_t) noexcept;
  void (*setOSFile)(ExecEnv*, uint64_t, int32_t) noexcept;
  int (*getDefaultJavaVMInitArgs)(void*) noexcept;
  int (*createJavaVM)(void**, void**, void*) noexcept;
  int (*getCreatedJavaVMs)(void**, int, int*) noexcept;
};
// Holds at 14 * 8 = 112 bytes. It catches an entry added or removed without changing ENTRIES, but
// not two entries that trade places.
static_assert(sizeof(Table) == 8 * JVMInterface::ENTRIES);

// Filled by position. getClassName and getClassLoader have the same type, so swapping them here
// would still compile.
constinit const Table services = {&currentTimeMillis,
                                  &raiseSignal,
                                  &getClassName,
                                  &sleep,
                                  &findLibraryEntry,
                                  &latestUserDefinedLoader,
                                  &getCallerClass,
                                  &getClassLoader,
                                  &findClassFromBootLoader,
                                  &arrayCopy,
                                  &setOSFile,
                                  &JNI_GetDefaultJavaVMInitArgs,
                                  &JNI_CreateJavaVM,
                                  &JNI_GetCreatedJavaVMs};

// Despite the wording of its messages this does not end the process: it reports the failure and
// answers null, leaving the decision to the caller.
void* load(const char* path) noexcept {
  util::BStringBuffer error;
  void* handle = os::DynamicLibs::load(path, &error);
  if (handle == nullptr) {
    if (!error.isEmpty()) {
      ErrorOutput::printf("FATAL ERROR: Unable to load %s (%s)\n", path, error.chars());
    } else {
      ErrorOutput::printf("FATAL ERROR: Unable to load %s\n", path);
    }
  }
  error.free();
  return handle;
}

}  // namespace

void* const* JVMInterface::table() noexcept {
  return reinterpret_cast<void* const*>(&services);
}

bool JVMInterface::libraryPath(char* buffer, uint64_t size, const char* subdirectory,
                               const char* name) noexcept {
  const char* directory = classload::nativelibs::NativeLibrarySettings::directory;
  if (directory == nullptr) return false;
  const int n = subdirectory != nullptr
                    ? std::snprintf(buffer, size, "%s/%s/lib%s.so", directory, subdirectory, name)
                    : std::snprintf(buffer, size, "%s/lib%s.so", directory, name);
  // snprintf returns the length the full path needs, without the terminator. With a 4096-byte
  // buffer 4095 fits, while 4096 means the path was cut and is refused.
  return n > 0 && static_cast<uint64_t>(n) < size;
}

bool JVMInterface::loadVMLibraries() noexcept {
  if (!loadShim()) return false;
  char path[4096];
  if (!libraryPath(path, sizeof path, nullptr, "java")) return false;
  javaLibrary = load(path);
  // If the binding fails, both handles stay set, so unloadVMLibraries can still release the
  // libraries.
  return javaLibrary != nullptr && natives::lang::StrictMathBinding::init(javaLibrary, path);
}

bool JVMInterface::loadShim() noexcept {
  char path[4096];
  if (!libraryPath(path, sizeof path, "vexvm", "jvm")) {
    // The bare file name is printed because path may not have been written: libraryPath returns
    // early when no directory is set.
    ErrorOutput::printf("FATAL ERROR: Unable to load %s\n", "libjvm.so");
    return false;
  }
  void* handle = load(path);
  if (handle == nullptr) return false;
  (void)::dlerror();
  void* initialize = ::dlsym(handle, "JVM_Initialize");
  if (::dlerror() != nullptr) initialize = nullptr;
  if (initialize == nullptr) {
    ErrorOutput::printf("FATAL ERROR: Unable to find %s in %s\n", "JVM_Initialize", path);
    // shim is still unset here, so a later unloadVMLibraries will not release this handle a second
    // time.
    os::DynamicLibs::unload(handle);
    return false;
  }
  // Stored before the initializer runs, so shimHandle already answers the handle during it.
  shim = handle;
  JVMI_InitJVMInterface(reinterpret_cast<int (*)(int, void* const*)>(initialize));
  return true;
}

void JVMInterface::unloadVMLibraries() noexcept {
  // Released in the reverse of the loading order. Resetting each handle makes a repeated call do
  // nothing.
  if (javaLibrary != nullptr) os::DynamicLibs::unload(javaLibrary);
  javaLibrary = nullptr;
  if (shim != nullptr) os::DynamicLibs::unload(shim);
  shim = nullptr;
}

void* JVMInterface::shimHandle() noexcept {
  return shim;
}

void* JVMInterface::javaHandle() noexcept {
  return javaLibrary;
}

}  // namespace qkrn::jni::jvm

int JVMI_InitJVMInterface(int (*initialize)(int, void* const*)) noexcept {
  // The table is a constant with static storage, so the pointer stays valid after this call
  // returns.
  return initialize(qkrn::jni::jvm::JVMInterface::INIT_VERSION,
                    qkrn::jni::jvm::JVMInterface::table());
}

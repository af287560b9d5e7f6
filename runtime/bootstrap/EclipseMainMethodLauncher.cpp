#include "runtime/bootstrap/EclipseMainMethodLauncher.h"

#include <atomic>
#include <cstdint>

#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/bootstrap/JavaStart.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/Export.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::bootstrap {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;

constexpr uint16_t kStatic = 0x0008;
constexpr uint16_t kAbstract = 0x0400;
constexpr const char* kLauncherClass =
    "com.corvantis.vex.runtime.bootstrap.EclipseMainMethodLauncher";

constinit std::atomic<bool> finished{false};
constinit std::atomic<const char*> librarySuffix{nullptr};

// A static method of a boot class; 0 with the exception pending (a missing
// method is NoSuchMethodError naming it).
uint64_t staticMethod(thread::ExecEnv* ee, const char* className, const char* name,
                      const char* descriptor) noexcept {
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(ee, className);
  if (td == nullptr || !classload::ClassInitialization::ensureInitialized(ee, td)) return 0;
  const uint64_t code = JavaCalls::findMethod(td, name, descriptor);
  if (code == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError, name);
  }
  return code;
}

// Calls a static method taking one reference or int; false with the
// exception pending.
bool callStatic(thread::ExecEnv* ee, const char* className, const char* name,
                const char* descriptor, uint64_t argument) noexcept {
  const uint64_t code = staticMethod(ee, className, name, descriptor);
  if (code == 0) return false;
  JavaCalls::call(ee, code, &argument, 1);
  return ee->exceptionObj == 0;
}

// The configured main class, loaded through the system loader, compiled and
// initialised; null with the exception pending (a missing class is
// NoClassDefFoundError with the first exception as its cause).
ClassOrInterfTypeDesc* loadMainClass(thread::ExecEnv* ee, uint64_t* classObject) noexcept {
  const char* configured = vmopts::VMOptions::launcherMainClass();
  if (configured == nullptr || configured[0] == '\0') {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError,
                                           "Main class not specified.");
    return nullptr;
  }
  return MainMethodLauncher::loadClass(ee, configured, classObject);
}

// Class.newInstance() of the type: its no-argument constructor on a fresh
// instance; 0 with the exception pending (InstantiationException naming
// the class for an interface, an abstract class or a class without one).
uint64_t newInstance(thread::ExecEnv* ee, ClassOrInterfTypeDesc* type) noexcept {
  const int32_t i = typedesc::Members::findDeclaredMethod(type, "<init>", "()V");
  const auto* named = reinterpret_cast<const typedesc::ElemTypeDesc*>(type);
  if (!type->asTypeDesc()->isClass() || (type->accFlags & kAbstract) != 0 || i < 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::InstantiationException,
                                           named->nameText());
    return 0;
  }
  const uint64_t object =
      memory::jalloc::Allocator::newInstance(ee, static_cast<ClassTypeDesc*>(type));
  if (object == 0) return 0;
  const uint64_t code = type->methodCodeAddress(static_cast<uint32_t>(i));
  JavaCalls::call(ee, code, &object, 1);
  return ee->exceptionObj == 0 ? object : 0;
}

// run(String[]) on a new instance of the main class; its result, or false
// with the exception pending.
bool runLauncher(thread::ExecEnv* ee, int32_t* status) noexcept {
  uint64_t cls = 0;
  ClassOrInterfTypeDesc* type = loadMainClass(ee, &cls);
  if (type == nullptr) return false;
  const uint64_t instance = newInstance(ee, type);
  if (instance == 0) return false;
  uint16_t modifiers = 0;
  const uint64_t code =
      type->asTypeDesc()->isClass()
          ? JavaCalls::findMethod(type, "run", "([Ljava/lang/String;)I", &modifiers)
          : 0;
  if (code == 0 || (modifiers & kStatic) != 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError, "run");
    return false;
  }
  const uint64_t args = CommandLine::toJavaArgs(ee);
  if (args == 0) return false;
  const uint64_t callArgs[] = {instance, args};
  const uint64_t result = JavaCalls::call(ee, code, callArgs, 2);
  if (ee->exceptionObj != 0) return false;
  *status = static_cast<int32_t>(static_cast<uint32_t>(result));
  return true;
}

[[noreturn]] void finish(thread::ExecEnv* ee, int32_t status, bool libraryLoaded) noexcept {
  EclipseMainMethodLauncher::setFinished(true);
  if (libraryLoaded) {
    callStatic(ee, kLauncherClass, "eclipseLauncherAtExit", "(I)V", static_cast<uint32_t>(status));
  }
  ee->exceptionObj = 0;
  callStatic(ee, "java.lang.System", "exit", "(I)V", static_cast<uint32_t>(status));
  // System.exit does not come back; should it fail, end here all the same.
  Term::terminate(status);
}

}  // namespace

void EclipseMainMethodLauncher::eclipseLauncherRun(thread::ExecEnv* ee) noexcept {
  if (vmopts::VMOptionsParser::versionOnly()) return;
  bool libraryLoaded = false;
  int32_t status = 0;
  const char* suffix = librarySuffix.load(std::memory_order_acquire);
  const uint64_t suffixText =
      jobject::JavaString::newStringUTF(ee, suffix != nullptr ? suffix : "");
  if (suffixText != 0 &&
      callStatic(ee, kLauncherClass, "loadLauncherLibrary", "(Ljava/lang/String;)V", suffixText)) {
    libraryLoaded = true;
    if (runLauncher(ee, &status)) finish(ee, status, true);
  }
  const uint64_t failure = ee->exceptionObj;
  ee->exceptionObj = 0;
  MainMethodLauncher::reportLaunchError(ee, failure, nullptr);
  finish(ee, -1, libraryLoaded);
}

void EclipseMainMethodLauncher::setLibrarySuffix(const char* suffix) noexcept {
  librarySuffix.store(suffix, std::memory_order_release);
}

bool EclipseMainMethodLauncher::isFinished() noexcept {
  return finished.load(std::memory_order_acquire);
}
void EclipseMainMethodLauncher::setFinished(bool value) noexcept {
  finished.store(value, std::memory_order_release);
}

}  // namespace qkrn::bootstrap

extern "C" {

QKRN_EXPORT void EclipseMainMethodLauncher_setLibrarySuffix(const char* suffix) noexcept {
  qkrn::bootstrap::EclipseMainMethodLauncher::setLibrarySuffix(suffix);
}

QKRN_EXPORT bool EclipseMainMethodLauncher_isFinished() noexcept {
  return qkrn::bootstrap::EclipseMainMethodLauncher::isFinished();
}
}

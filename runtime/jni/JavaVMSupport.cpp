#include "runtime/jni/JavaVMSupport.h"

#include <cstdio>

#include "runtime/bootstrap/CoreClassBootstrap.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::jni {

namespace {

using thread::ExecEnv;

int destroyJavaVM(void* vm) noexcept;
int attachCurrentThread(void* vm, void** env, void* args) noexcept;
int detachCurrentThread(void*) noexcept;
int getEnv(void* vm, void** env, int32_t version) noexcept;
int attachCurrentThreadAsDaemon(void* vm, void** env, void* args) noexcept;

// The JNI 1.6 JNIInvokeInterface layout: three reserved slots, then the
// five functions.
struct InvokeInterface {
  void* reserved[3];
  int (*destroyJavaVM)(void*) noexcept;
  int (*attachCurrentThread)(void*, void**, void*) noexcept;
  int (*detachCurrentThread)(void*) noexcept;
  int (*getEnv)(void*, void**, int32_t) noexcept;
  int (*attachCurrentThreadAsDaemon)(void*, void**, void*) noexcept;
};
static_assert(sizeof(InvokeInterface) == 8 * JavaVMSupport::INVOKE_SLOTS);

constinit const InvokeInterface invokeTable = {
    {nullptr, nullptr, nullptr}, &destroyJavaVM, &attachCurrentThread,
    &detachCurrentThread,        &getEnv,        &attachCurrentThreadAsDaemon};
// The JavaVM: its only field points at the invocation table.
struct TheJavaVM {
  const InvokeInterface* functions;
};
constinit TheJavaVM theVM = {&invokeTable};

constinit const JavaVMInitArgs* savedArgs = nullptr;
// The profile code of a host that configured none, for the creation.
constinit char hostProfileCode[16] = {};
constinit bool destroyed = false;
// The once-lock: the first caller past the checks claims creation.
constinit bool creationClaimed = false;

// The texts of the host's options (null ones left out), in an array of the
// runtime allocator for the duration of the creation.
class OptionTexts {
 public:
  explicit OptionTexts(const JavaVMInitArgs* args) noexcept {
    if (args->nOptions <= 0) return;
    const auto* allocator = memory::rtalloc::RuntimeAllocator::checkedMallocTable();
    texts_ = static_cast<const char**>(
        allocator->allocate(sizeof(const char*) * static_cast<uint64_t>(args->nOptions)));
    if (texts_ == nullptr) {
      failed_ = true;
      return;
    }
    for (int32_t i = 0; i < args->nOptions; ++i) {
      if (args->options[i].optionString != nullptr)
        texts_[count_++] = args->options[i].optionString;
    }
  }
  ~OptionTexts() {
    if (texts_ != nullptr) memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(texts_);
  }
  OptionTexts(const OptionTexts&) = delete;
  OptionTexts& operator=(const OptionTexts&) = delete;

  bool ok() const noexcept { return !failed_; }
  const char* const* texts() const noexcept { return texts_; }
  int32_t count() const noexcept { return count_; }

 private:
  const char** texts_ = nullptr;
  int32_t count_ = 0;
  bool failed_ = false;
};

// Hands the calling thread back to native code: registers and stack end
// saved first, then SAFE, then a poll.
void backToNative(ExecEnv* ee) noexcept {
  ee->enterGCSafeRegion();
}

int destroyJavaVM(void* vm) noexcept {
  static constexpr char kName[] = "DestroyJavaVM";
  JavaVMAttachArgs args{0x10002, const_cast<char*>(kName), 0};
  void* env = nullptr;
  const int attached = JavaVMSupport::attach(vm, &env, &args, false);
  if (attached != JavaVMSupport::JNI_OK) return attached;
  auto* ee = static_cast<ExecEnv*>(env);
  ee->leaveGCSafeRegion();
  thread::JavaThread::detachCurrentThread(ee, false, true);
  // "vex.kill.threads.on.exit": every other registered thread is cancelled
  // before the exit actions.
  if (thread::ThreadSettings::killThreadsOnExit) thread::JavaThread::cancelOtherThreads();
  bootstrap::Term::runExitActions();
  __atomic_store_n(&destroyed, true, __ATOMIC_RELEASE);
  // The documented API answers 0 after a successful destruction.
  return JavaVMSupport::JNI_OK;
}

int attachCurrentThread(void* vm, void** env, void* args) noexcept {
  return JavaVMSupport::attach(vm, env, static_cast<const JavaVMAttachArgs*>(args), false);
}

int attachCurrentThreadAsDaemon(void* vm, void** env, void* args) noexcept {
  return JavaVMSupport::attach(vm, env, static_cast<const JavaVMAttachArgs*>(args), true);
}

int detachCurrentThread(void*) noexcept {
  return JavaVMSupport::detach();
}

int getEnv(void*, void** env, int32_t version) noexcept {
  if (!JavaVMSupport::versionOk(version)) {
    *env = nullptr;
    return JavaVMSupport::JNI_ERR;
  }
  ExecEnv* ee = ExecEnv::current();
  *env = ee;
  return ee == nullptr ? JavaVMSupport::JNI_EDETACHED : JavaVMSupport::JNI_OK;
}

}  // namespace

void* JavaVMSupport::javaVM() noexcept {
  return &theVM;
}

const JavaVMInitArgs* JavaVMSupport::initArgs() noexcept {
  return savedArgs;
}

bool JavaVMSupport::isDestroyed() noexcept {
  return __atomic_load_n(&destroyed, __ATOMIC_ACQUIRE);
}

int JavaVMSupport::attach(void*, void** env, const JavaVMAttachArgs* args, bool daemon) noexcept {
  if (!bootstrap::Init::isStarted()) {
    *env = nullptr;
    return JNI_EVERSION;
  }
  if (ExecEnv* ee = ExecEnv::current(); ee != nullptr) {
    *env = ee;
    return JNI_OK;
  }
  const char* name = nullptr;
  uint64_t group = 0;
  if (args != nullptr && versionOk(args->version)) {
    name = args->name;
    group = args->group;
  }
  int top = 0;
  ExecEnv* ee = thread::JavaThread::attachCurrentThread(
      nullptr, name, group, reinterpret_cast<uint64_t>(&top), false, daemon);
  if (ee == nullptr) {
    *env = nullptr;
    return JNI_ERR;
  }
  backToNative(ee);
  *env = ee;
  return JNI_OK;
}

int JavaVMSupport::detach() noexcept {
  ExecEnv* self = ExecEnv::current();
  if (self == nullptr) return JNI_EDETACHED;
  if (self->rtCallList.frameAddr != RTCALL_NO_FRAMES || self->testTag(EXECENV_TAG_STARTED)) {
    return JNI_ERR;
  }
  self->leaveGCSafeRegion();
  thread::JavaThread::detachCurrentThread(self, false, false);
  return JNI_OK;
}

}  // namespace qkrn::jni

using qkrn::jni::JavaVMSupport;

int JNI_CreateJavaVM(void** vm, void** env, void* args) noexcept {
  using qkrn::bootstrap::Init;
  const auto* initArgs = static_cast<const qkrn::jni::JavaVMInitArgs*>(args);
  if (Init::isStarted()) return JavaVMSupport::JNI_EEXIST;
  if (initArgs == nullptr || !JavaVMSupport::versionOk(initArgs->version)) {
    return JavaVMSupport::JNI_EVERSION;
  }
  // A record whose option list cannot be read is refused before anything
  // starts.
  if (initArgs->nOptions < 0 || (initArgs->nOptions > 0 && initArgs->options == nullptr)) {
    return JavaVMSupport::JNI_ERR;
  }
  if (__atomic_exchange_n(&qkrn::jni::creationClaimed, true, __ATOMIC_ACQ_REL)) {
    return JavaVMSupport::JNI_EEXIST;
  }
  Init::setStarted(true);
  qkrn::memory::gc::GC::disableCollections();
  qkrn::jni::destroyed = false;
  qkrn::jni::savedArgs = initArgs;
  Init::setEntryPointKind(qkrn::bootstrap::EntryPointKind::kInvocationInterface);
  // The start-up steps of an executable's entry: the core initialisation,
  // the core-class bootstrap on the main thread's record, its attachment,
  // the Java-level start.
  // A host program is no component and hands no profile code; the files
  // named after it (the class-to-library map, the run-time compiler) are
  // those of the installation built for the kernel's own Java version, as
  // the launcher names them.
  if (qkrn::vmopts::VMOptions::profileCode() == nullptr &&
      qkrn::vmopts::VMOptions::javaVersionCode() != 0) {
    std::snprintf(qkrn::jni::hostProfileCode, sizeof qkrn::jni::hostProfileCode, "%u",
                  qkrn::vmopts::VMOptions::javaVersionCode());
    qkrn::vmopts::VMOptions::setProfileCode(qkrn::jni::hostProfileCode);
  }
  // The option parser reads the host's options while the core starts; it
  // keeps copies of what it takes, so the host's texts are not read later.
  qkrn::jni::OptionTexts options(initArgs);
  if (!options.ok()) return JavaVMSupport::JNI_ERR;
  const qkrn::vmopts::VMOptionsParser::InvocationOptions invocation = {
      options.texts(), options.count(), initArgs->ignoreUnrecognized != 0};
  qkrn::vmopts::VMOptionsParser::setInvocationOptions(&invocation);
  const bool started = Init::initRuntime();
  qkrn::vmopts::VMOptionsParser::setInvocationOptions(nullptr);
  if (!started) {
    *vm = nullptr;
    *env = nullptr;
    return JavaVMSupport::JNI_ERR;
  }
  *vm = JavaVMSupport::javaVM();
  qkrn::thread::ExecEnv* main = qkrn::thread::MainThread::createRecord();
  if (!qkrn::bootstrap::CoreClassBootstrap::run(main)) return JavaVMSupport::JNI_ERR;
  int top = 0;
  if (!qkrn::thread::MainThread::attach(main, reinterpret_cast<uint64_t>(&top))) {
    return JavaVMSupport::JNI_ERR;
  }
  if (!Init::initJava(main)) return JavaVMSupport::JNI_ERR;
  qkrn::jni::backToNative(main);
  *env = main;
  return JavaVMSupport::JNI_OK;
}

int JNI_GetCreatedJavaVMs(void** buffer, int length, int* count) noexcept {
  if (!qkrn::bootstrap::Init::isStarted()) {
    if (count != nullptr) *count = 0;
    return JavaVMSupport::JNI_OK;
  }
  if (count != nullptr) *count = 1;
  if (length > 0 && buffer != nullptr) buffer[0] = JavaVMSupport::javaVM();
  return JavaVMSupport::JNI_OK;
}

int JNI_GetDefaultJavaVMInitArgs(void* args) noexcept {
  const auto* initArgs = static_cast<const qkrn::jni::JavaVMInitArgs*>(args);
  return initArgs != nullptr && JavaVMSupport::versionOk(initArgs->version)
             ? JavaVMSupport::JNI_OK
             : JavaVMSupport::JNI_EVERSION;
}

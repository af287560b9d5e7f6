/*
 * Brings up the first thread in two steps, createRecord and then attach, which init runs back to
 * back. The first makes the record current and lists it; the second enters managed state to build
 * the two thread groups, then attaches the thread with its Java object. Failure is judged by the
 * exception pending on the record, not by the group handles. The record pointer is published
 * atomically, and the accessors at the end read it.
 */
#include "runtime/thread/MainThread.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSConsole.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::thread {

using natives::JavaThreadObjects;

bool MainThread::init(uint64_t stackTop) noexcept {
  ExecEnv* r = createRecord();
  return r != nullptr && attach(r, stackTop);
}

ExecEnv* MainThread::createRecord() noexcept {
  ExecEnv* r = JavaThread::create(0);
  if (r == nullptr) QKRN_RUNTIME_ERROR("%s", "Main thread creation failed");
  // The release store pairs with the acquire load in record(), so a thread that sees the pointer
  // also sees what was written to the record before it.
  __atomic_store_n(&mainRecord, r, __ATOMIC_RELEASE);
  ExecEnv::setCurrent(r);
  ThreadList::add(r);
  // The hook runs with the record already current and listed, but before this thread's monitor
  // layer is started.
  callTestingHook(r);
  if (!sync::Monitors::init(r) || !sync::FlatContention::init(r)) {
    QKRN_OUT_OF_MEMORY("%s", "Not enough memory to initialize main thread");
  }
  return r;
}

bool MainThread::attach(ExecEnv* r, uint64_t stackTop) noexcept {
  {
    // The scope closes before the checks below, so attachCurrentThread runs outside managed state.
    // managedInit is skipped if entering the scope already left an exception pending.
    JavaCall::ManagedScope scope(r, JavaThreadObjects::binding.mainThreadClass);
    if (r->exceptionObj == 0) managedInit(r);
  }
  if (r->exceptionObj != 0) QKRN_OUT_OF_MEMORY("%s", "Not enough memory to initialize main thread");
  if (JavaThread::attachCurrentThread(r, "main", 0, stackTop, true, false) == nullptr) {
    QKRN_RUNTIME_ERROR("%s", "Failed to attach main thread");
  }
  r->setTag(EXECENV_TAG_MAIN_THREAD);
  return r->exceptionObj == 0;
}

void MainThread::managedInit(ExecEnv* self) noexcept {
  // The loaded-classes registry and the boot class-path index start here
  // once class loading has them.
  const auto& b = JavaThreadObjects::binding;
  // Without a bound allocator both groups stay 0 and nothing is pending, so attach still goes on.
  if (b.allocateThreadGroup == nullptr) return;
  systemThreadGroup = b.allocateThreadGroup(self);
  if (systemThreadGroup == 0) return;
  JavaCall::invoke(self, b.threadGroupConstructor, systemThreadGroup);
  if (self->exceptionObj != 0) return;
  mainThreadGroup = b.allocateThreadGroup(self);
  if (mainThreadGroup == 0) return;
  uint64_t name = b.newString == nullptr ? 0 : b.newString(self, "main");
  JavaCall::invoke(self, b.childThreadGroupConstructor, mainThreadGroup, systemThreadGroup, name);
}

void MainThread::callTestingHook(ExecEnv* record) noexcept {
  const char* path = ThreadSettings::testingHookDll;
  if (path == nullptr) return;
  os::OSConsole::println("Calling testing hook DLL: %s", path);
  util::BStringBuffer error;
  error.init();
  void* library = os::DynamicLibs::load(path, &error);
  error.free();
  if (library == nullptr) {
    os::OSConsole::println("Failed to load %s", path);
    return;
  }
  auto entry = reinterpret_cast<void (*)(void*)>(os::DynamicLibs::findSymbol(library, "HookEntry"));
  if (entry == nullptr) {
    os::OSConsole::println("Unable to find %s in %s", "HookEntry", path);
    return;
  }
  entry(record);
}

os::OSThread* MainThread::osThread() noexcept {
  // Loaded once into a local, so the null test and the use see the same pointer even if
  // recordFreed clears it in between.
  const ExecEnv* main = record();
  return main == nullptr ? nullptr : main->osThread;
}

uint32_t MainThread::threadId() noexcept {
  const ExecEnv* main = record();
  return main == nullptr ? 0 : main->osThreadID;
}

}  // namespace qkrn::thread

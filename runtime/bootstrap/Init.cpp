#include "runtime/bootstrap/Init.h"

#include <atomic>

#include "runtime/common/OnceFlag.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/FPU.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/GCRoots.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::bootstrap {

namespace {

constinit std::atomic<bool> started{false};
constinit std::atomic<EntryPointKind> entryKind{EntryPointKind::kUnknown};
constinit common::OnceFlag coreSteps;
constinit common::OnceFlag coreClassSteps;
constinit common::OnceFlag finalizerThread;

// The steps of subsystems 3 and 4 in the core initialisation's order. The
// collector's remaining steps (memory policy, compactor tables, direct
// global references) and the option registration join at their places when
// they exist.
bool runCoreSteps() noexcept {
  using namespace memory;
  excepts::FPU::resetAll();
  rtalloc::RuntimeAllocator::installMallocHooks();
  gc::GCPoints::initTrapScheme();
  if (!gc::GCRoots::init()) return false;
  // The page table is the collector's to set up; its first start-up step
  // stands here, before anything takes a page.
  rtalloc::PageTable::init();
  MemoryManager::init();
  OomLog::open();
  if (!rtalloc::ChunkArea::init()) return false;
  if (!jalloc::LargeEngine::init()) return false;
  HCA::init();
  excepts::CodeSegmentIndex::init();
  return jobject::strings::StringPool::init();
}

bool runCoreClassSteps() noexcept {
  using namespace typedesc;
  TypeDescs::checkCompatibility();
  if (classobj::ClassObject::initClassObjectsHeap() == 0) return false;
  if (classobj::ClassObjectRegistry::init() == 0) return false;
  memory::gc::GC::init();
  static constinit memory::gc::GCThreadRecord mainGCThread{};
  if (memory::gc::GC::mainThread() == nullptr &&
      memory::gc::GC::createMainThread(&mainGCThread) == nullptr) {
    return false;
  }
  if (TypeDescs::initPrimitiveTypes() == 0) return false;
  ArrayTypeRegistry::init();
  TypeDescPreparation::initClassObjectsLock();
  TypeDescs::createCoreClassObjects();
  TypeDescs::markReady();
  return true;
}

}  // namespace

bool Init::initCore() noexcept {
  return coreSteps.run([](void*) noexcept { return runCoreSteps(); }, nullptr);
}

bool Init::initCoreClasses() noexcept {
  return coreClassSteps.run([](void*) noexcept { return runCoreClassSteps(); }, nullptr);
}

bool Init::initJava0(thread::ExecEnv* ee) noexcept {
  if (!excepts::PreallocatedExceptions::init(ee)) return false;
  // The Finalizer thread runs the finalizers of the objects each collection
  // finds unreachable (how it runs them, and its Java thread object, come
  // from the Java-level start, which sets them before this step).
  if (!finalizerThread.run(
          []() noexcept { return memory::gc::Finalization::startFinalizerThread(); })) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError,
                                           "unable to create the Finalizer thread");
    return false;
  }
  // The Invoker next, then booted: a collection is possible only once both
  // exist, whatever permission start-up recorded before.
  memory::gc::GCInvocation::start();
  memory::gc::GC::markBooted();
  return true;
}

// The start entry and JNI_CreateJavaVM set the flag when core
// initialisation begins and record how the runtime was entered; tests set
// them too.
bool Init::isStarted() noexcept {
  return started.load(std::memory_order_acquire);
}
void Init::setStarted(bool value) noexcept {
  started.store(value, std::memory_order_release);
}

EntryPointKind Init::entryPointKind() noexcept {
  return entryKind.load(std::memory_order_acquire);
}
void Init::setEntryPointKind(EntryPointKind kind) noexcept {
  entryKind.store(kind, std::memory_order_release);
}

}  // namespace qkrn::bootstrap

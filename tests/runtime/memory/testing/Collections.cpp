/*
 * Runs actual collections inside a test process. The start-up steps run once each behind
 * std::call_once, and both listRecord and collectWith go through startCollector first, so a test
 * may begin with either. collectWith holds one lock while it fills the shared root slots, raises
 * the collection permission and collects; it then puts the permission back and zeroes the slots. A
 * step checked by require aborts the process with a message, since later tests could not run on a
 * half-started collector.
 */
#include "tests/runtime/memory/testing/Collections.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/GCThreadRecord.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"

namespace qvm::testing {

namespace {

using qkrn::jobject::strings::DirectGlobalReferenceManager;
using qkrn::memory::gc::GC;
using qkrn::memory::gc::GCInvocation;
using qkrn::memory::gc::GCThreadRecord;

void require(bool ok, const char* step) {
  if (!ok) {
    std::fprintf(stderr, "test collector: %s failed\n", step);
    std::abort();
  }
}

// Direct global slots registered once and never given back (registration is
// for the life of the process); each collection fills the first ones.
struct RootSlots {
  static constexpr size_t kChunk = 4096;
  // Each chunk is a separate array, so growing this vector moves only the pointers to the chunks
  // and the registered slot addresses stay valid. Slot 5000 is element 904 of chunk 1.
  std::vector<uint64_t*> chunks;
  size_t capacity() const { return chunks.size() * kChunk; }
  uint64_t& at(size_t i) { return chunks[i / kChunk][i % kChunk]; }
  void grow(size_t n) {
    while (capacity() < n) {
      auto* chunk = new uint64_t[kChunk]();
      for (size_t i = 0; i < kChunk; ++i) DirectGlobalReferenceManager::add(&chunk[i]);
      chunks.push_back(chunk);
    }
  }
};

RootSlots& rootSlots() {
  static RootSlots* slots = new RootSlots;
  return *slots;
}

std::mutex& collectLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

void startThreadLayer() {
  static std::once_flag once;
  std::call_once(once, [] {
    qkrn::os::OSThread::initThreading();
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::OSExceptionHandler::installAll();
    qkrn::thread::JavaThread::initThreading();
    qkrn::memory::gc::GCPoints::initTrapScheme();
  });
}

void startCollector(bool collectionsAllowed) {
  static std::once_flag once;
  // The permission is captured from the call that wins. The thread layer has a once flag of its
  // own, so a test may have started it earlier.
  std::call_once(once, [collectionsAllowed] {
    startThreadLayer();
    require(DirectGlobalReferenceManager::init(), "DirectGlobalReferenceManager::init");
    GC::init();
    static GCThreadRecord mainRecord{};
    require(GC::createMainThread(&mainRecord) != nullptr, "GC::createMainThread");
    GCInvocation::start();
    GC::allowCollections(collectionsAllowed);
    GC::markBooted();
  });
}

void listRecord(void* record) {
  // The thread layer's start-up makes the thread list afresh.
  startCollector();
  qkrn::thread::ThreadList::add(static_cast<qkrn::thread::ExecEnv*>(record));
}

void unlistRecord(void* record) {
  qkrn::thread::ThreadList::remove(static_cast<qkrn::thread::ExecEnv*>(record));
}

uint64_t collectWith(const std::vector<uint64_t>& liveHeaders) {
  startCollector();
  std::lock_guard<std::mutex> guard(collectLock());
  RootSlots& slots = rootSlots();
  slots.grow(liveHeaders.size());
  // The slots hold references, not header addresses: a reference is the header plus 0x11, the
  // inverse of header() in ArrayChecks.h.
  for (size_t i = 0; i < liveHeaders.size(); ++i) slots.at(i) = liveHeaders[i] + 0x11;
  const uint64_t before = GC::collectionCount();
  const bool allowed = GC::collectionsEnabled();
  GC::allowCollections(true);
  GCInvocation::explicitCall(qkrn::memory::gc::policies::MemoryPolicy::REASON_SYSTEM_GC);
  GC::allowCollections(allowed);
  // Zeroed slots root nothing, so the next collection can reclaim these objects even if it names
  // fewer of its own.
  for (size_t i = 0; i < liveHeaders.size(); ++i) slots.at(i) = 0;
  const uint64_t after = GC::collectionCount();
  require(after > before, "the explicit collection");
  return after;
}

}  // namespace qvm::testing

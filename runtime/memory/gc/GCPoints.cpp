/*
 * Stops threads at polls by changing the protection of a page they read: while it is readable a
 * poll is a plain load, and once it is PROT_NONE the load faults. Threads share one page or have
 * one each, as the single-page setting decides, and each thread's data block holds the address it
 * polls. The shared page and the page size are created once, on first need, before any thread data
 * is set up. VR_GCPointHandler then takes the thread into StopTheWorld and hands back the address
 * in exceptionIP.
 */
#include "runtime/memory/gc/GCPoints.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/ThreadList.h"

namespace qkrn::memory::gc {

namespace {

namespace decl = jobject::ExportedDeclarations;
using Layout = decl::GCPoints_ThreadLocalData;

// Stored in the first four bytes of the thread data. Being nonzero, it also tells
// destroyThreadLocalData that the section and events there are set up.
constexpr uint32_t kSuspensionNotSuspended = 2;
// Also the number of leading bytes cleared on destruction, so the event itself is not touched by
// that clear.
constexpr uint32_t kBlockEventOffset = 0x08;
constexpr uint32_t kSelfSuspensionEventOffset = 0x68;
constexpr char kNoTrapPage[] = "Not enough memory for starting gc-points trap-based scheme";

constinit os::CriticalSection schemeLock{};
constinit std::atomic<bool> initialized{false};
constinit std::atomic<uint64_t> sharedPage{0};
constinit std::atomic<uint32_t> pageSize{0};
constinit std::atomic<bool> singlePage{true};
constinit std::atomic<bool> logOn{false};
constinit std::atomic<bool> logDetailed{false};

uint8_t* bytes(void* data) noexcept {
  return static_cast<uint8_t*>(data);
}

uint64_t& wordAt(void* data, uint32_t offset) noexcept {
  return *reinterpret_cast<uint64_t*>(bytes(data) + offset);
}

uint64_t wordAt(const void* data, uint32_t offset) noexcept {
  uint64_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(data) + offset, sizeof value);
  return value;
}

os::Event* eventAt(void* data, uint32_t offset) noexcept {
  return reinterpret_cast<os::Event*>(bytes(data) + offset);
}

os::CriticalSection* handlerSection(void* data) noexcept {
  return reinterpret_cast<os::CriticalSection*>(bytes(data) + Layout::getOutOfHandlerSection_OFFS);
}

// Must not be reached from inside initTrapScheme, which holds schemeLock while it works; that is
// why newReadablePage reads pageSize directly.
void ensureInitialized() noexcept {
  if (!initialized.load(std::memory_order_acquire)) GCPoints::initTrapScheme();
}

void* newReadablePage() noexcept {
  os::VirtualMemory::init();
  // Read access is enough, since polls only load from the page. Failure does not return null to
  // the caller but ends in the out-of-memory report.
  void* page = os::VirtualMemory::allocate(pageSize.load(std::memory_order_relaxed), PROT_READ);
  if (page == nullptr) QKRN_OUT_OF_MEMORY(kNoTrapPage);
  return page;
}

// Both addresses are derived from the same page and are changed together, so that the normal and
// the fast poll follow the same page.
void setTrapAddresses(void* data, uint64_t page) noexcept {
  wordAt(data, Layout::gcPointTrapAddress_OFFS) = page;
  wordAt(data, Layout::gcPointTrapAddressFast_OFFS) = page + Layout::FAST_TRAP_DISTANCE_VAL;
}

// Mode 0 arms the page, making the next load from it fault; any other mode makes it readable
// again.
void protectPage(uint64_t page, int mode) noexcept {
  os::VirtualMemory::protect(reinterpret_cast<void*>(page),
                             pageSize.load(std::memory_order_relaxed),
                             mode == 0 ? PROT_NONE : PROT_READ);
}

void logLine(const char* text) noexcept {
  if (logOn.load(std::memory_order_relaxed)) os::OSConsole::printlnFromAnyState("%s", text);
}

}  // namespace

void GCPoints::initTrapScheme() noexcept {
  if (initialized.load(std::memory_order_acquire)) return;
  os::CriticalSectionGuard guard(schemeLock);
  // Checked again under the lock, as another thread may have finished the set-up while this one
  // waited; a second page would split threads from the one that gets protected.
  if (initialized.load(std::memory_order_relaxed)) return;
  os::VirtualMemory::init();
  // The size goes first because newReadablePage allocates that many bytes.
  pageSize.store(os::VirtualMemory::pageSize(), std::memory_order_relaxed);
  sharedPage.store(reinterpret_cast<uint64_t>(newReadablePage()), std::memory_order_relaxed);
  // Published last with release: a thread that sees true with acquire also sees the size and page,
  // so their own loads can be relaxed.
  initialized.store(true, std::memory_order_release);
}

bool GCPoints::isInitialized() noexcept {
  return initialized.load(std::memory_order_acquire);
}

uint64_t GCPoints::trapPage() noexcept {
  ensureInitialized();
  return sharedPage.load(std::memory_order_relaxed);
}

// A null environment or a zero trap address makes this a no-op. The volatile read keeps the
// compiler from dropping a load whose value is unused; the fault it may raise is the whole
// purpose.
void GCPoints::poll(const thread::ExecEnv* ee) noexcept {
  if (ee == nullptr) return;
  const uint64_t trap = *reinterpret_cast<const uint64_t*>(
      reinterpret_cast<const char*>(ee) + decl::ExecEnv::memoryManagerData_OFFS +
      decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
  if (trap != 0) (void)*reinterpret_cast<const volatile uint64_t*>(trap);
}

void GCPoints::initThreadLocalData(void* data) noexcept {
  ensureInitialized();
  // Clears the block before anything is written, so the safety state, trap addresses, section and
  // events must all follow it.
  std::memset(data, 0, Layout::SIZE);
  bytes(data)[Layout::gcSafetyState_OFFS] = decl::GCSafetyState::UNSAFE_VAL;
  const uint64_t page = singlePage.load(std::memory_order_relaxed)
                            ? trapPage()
                            : reinterpret_cast<uint64_t>(newReadablePage());
  setTrapAddresses(data, page);
  handlerSection(data)->init();
  const uint32_t notSuspended = kSuspensionNotSuspended;
  std::memcpy(bytes(data), &notSuspended, sizeof notSuspended);
  if (os::Event::init(eventAt(data, kBlockEventOffset), true) == nullptr ||
      os::Event::init(eventAt(data, kSelfSuspensionEventOffset), true) == nullptr) {
    QKRN_OUT_OF_MEMORY(kNoTrapPage);
  }
}

// Does the same work as the plain variant, with no extra state change.
void GCPoints::initThreadLocalData_gc_aware(void* data) noexcept {
  initThreadLocalData(data);
}

void GCPoints::destroyThreadLocalData(void* data) noexcept {
  const uint64_t page = wordAt(data, Layout::gcPointTrapAddress_OFFS);
  // Comparing with the shared page tells whether this thread owns its page. The shared one is
  // never released here, since other threads may still poll it.
  const uint64_t shared = trapPage();
  if (page != 0 && page != shared) {
    // Under the thread-list lock, so that no arming walk changes the page
    // while it goes away; waiting for the lock is a GC-safe wait.
    sections::runGCSafe([&] {
      os::CriticalSectionGuard guard(thread::ThreadList::lock());
      // The addresses move to the shared page before the old one is released, so a poll in between
      // cannot read unmapped memory.
      setTrapAddresses(data, shared);
      os::VirtualMemory::release(reinterpret_cast<void*>(page),
                                 pageSize.load(std::memory_order_relaxed));
    });
  }
  // A poll after this point reads the shared page.
  setTrapAddresses(data, shared);
  // Zero here means the section and events are already gone. The clear at the end of this block
  // makes a repeated call skip them, and the page is not released twice because the address is by
  // then the shared one.
  if (wordAt(data, 0) != 0) {
    handlerSection(data)->destroy();
    os::Event::destroy(eventAt(data, kBlockEventOffset));
    os::Event::destroy(eventAt(data, kSelfSuspensionEventOffset));
    std::memset(bytes(data), 0, kBlockEventOffset);
  }
}

void GCPoints::protectTrapPages(int mode) noexcept {
  ensureInitialized();
  const uint64_t shared = trapPage();
  // The shared page changes even when threads have their own, because threads whose data was
  // destroyed poll it.
  protectPage(shared, mode);
  if (singlePage.load(std::memory_order_relaxed)) return;
  thread::ThreadList::Iterator it;
  thread::ThreadList::startIteration(&it);
  while (thread::ExecEnv* ee = thread::ThreadList::next(&it)) {
    const uint64_t page = trapAddress(ee->memoryManagerData);
    // Zero means no page is set, and the shared page has been handled above, so only private pages
    // are changed here.
    if (page != 0 && page != shared) protectPage(page, mode);
  }
}

uint64_t GCPoints::trapAddress(const void* data) noexcept {
  return wordAt(data, Layout::gcPointTrapAddress_OFFS);
}

uint64_t GCPoints::fastTrapAddress(const void* data) noexcept {
  return wordAt(data, Layout::gcPointTrapAddressFast_OFFS);
}

// Loads without the zero check that poll makes, so the thread data must have been initialized
// first.
void GCPoints::fastPoll(const void* data) noexcept {
  (void)*reinterpret_cast<const volatile uint64_t*>(fastTrapAddress(data));
}

uint64_t GCPoints::trampolineAddress() noexcept {
  return reinterpret_cast<uint64_t>(&GCPoints_TrapHandler);
}

void GCPoints::genTrapCheckOnAddress(uint64_t) noexcept {
  QKRN_RUNTIME_ERROR("QX fatal error: qx intrinsic genTrapCheckOnAddress called");
}

// Read when a thread's data is set up and again when pages are protected. It has to be settled
// before threads get private pages, because with it on protectTrapPages stops after the shared
// page.
void GCPoints::setSingleTrapPage(bool on) noexcept {
  singlePage.store(on, std::memory_order_relaxed);
}

bool GCPoints::singleTrapPage() noexcept {
  return singlePage.load(std::memory_order_relaxed);
}

void GCPoints::setLogSafePoints(bool on) noexcept {
  logOn.store(on, std::memory_order_relaxed);
}

bool GCPoints::logSafePoints() noexcept {
  return logOn.load(std::memory_order_relaxed);
}

void GCPoints::setLogSafePointsDetailed(bool on) noexcept {
  logDetailed.store(on, std::memory_order_relaxed);
}

bool GCPoints::logSafePointsDetailed() noexcept {
  return logDetailed.load(std::memory_order_relaxed);
}

// The value "detailed" turns on both flags and "normal" just the first, while "none" is accepted
// and leaves both as they are. Anything else is refused with a warning on standard error and
// changes nothing.
bool GCPoints::setLoggingLevel(const char* value) noexcept {
  // strcmp needs a valid string, so null is replaced first.
  if (value == nullptr) value = "";
  if (std::strcmp(value, "normal") == 0) {
    setLogSafePoints(true);
  } else if (std::strcmp(value, "detailed") == 0) {
    setLogSafePoints(true);
    setLogSafePointsDetailed(true);
  } else if (std::strcmp(value, "none") != 0) {
    os::OSConsole::fprintf(2,
                           "Warning: Property setting -D%s=%s is ignored: incorrect property "
                           "value specified\n",
                           "vex.gc.safe.points.logging.level", value);
    return false;
  }
  return true;
}

}  // namespace qkrn::memory::gc

uint64_t VR_GCPointHandler(qkrn::thread::ExecEnv* ee) noexcept {
  using qkrn::memory::gc::logLine;
  // A poll can interrupt code that has yet to read errno from an earlier call, and the logging and
  // waiting below may change it; it is put back before returning.
  const int savedErrno = errno;
  logLine("Entering gc-point handler");
  // A thread in this state must not stop for a collection, so reaching a poll here is treated as a
  // fatal error rather than ignored.
  if (ee->gcSafetyState() == GC_SAFETY_PROHIBITED) {
    QKRN_RUNTIME_ERROR("GC-point in prohibited state");
  }
  qkrn::memory::gc::StopTheWorld::atGCPoint(ee, ee->exceptionIP);
  logLine("Leaving gc-point handler");
  errno = savedErrno;
  // Read again after the stop rather than kept from before, so the value returned is the one the
  // thread's environment holds now.
  return ee->exceptionIP;
}

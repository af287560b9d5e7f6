// Incompatible-class interface method tables: one per interface, made on
// first demand, every entry the stub that raises IncompatibleClassChangeError
// at the call site that called through it. Builders race without a lock;
// one compare-and-swap publishes, and the losers free their tables.
#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typechecks {

namespace {

// The place the out-of-memory report names: fixed, since tools that read
// fatal reports match it.
constexpr const char* kReportModule = "runtime/typechecks/InterfaceMethodTableStubs";
constexpr int kReportLine = 91;

const memory::rtalloc::RuntimeAllocator& tableAllocator() noexcept {
  const auto* a = InterfaceMethodTableStubs::allocator;
  return a != nullptr ? *a : memory::rtalloc::RuntimeAllocator::checkedInstance;
}

// The kernel allocator may block: allocation and freeing run in a GC-safe
// region of the current thread when it has a record.
class GCSafeRegion {
 public:
  GCSafeRegion() noexcept : ee_(thread::ExecEnv::current()) {
    if (ee_ != nullptr) ee_->enterGCSafeRegion();
  }
  ~GCSafeRegion() {
    if (ee_ != nullptr) ee_->leaveGCSafeRegion();
  }
  GCSafeRegion(const GCSafeRegion&) = delete;
  GCSafeRegion& operator=(const GCSafeRegion&) = delete;

 private:
  thread::ExecEnv* ee_;
};

// An interface without methods: a non-null address that is never indexed.
uint64_t* emptyTable(InterfTypeDesc* i) noexcept {
  return reinterpret_cast<uint64_t*>(i) - 1;
}

}  // namespace

uint32_t InterfaceMethodTableStubs::methodCount(const InterfTypeDesc* i) noexcept {
  return reinterpret_cast<const typedesc::InterfMetaInfo*>(i->metaInfo)->interfaceVMTLength;
}

void InterfaceMethodTableStubs::release(uint64_t* table) noexcept {
  GCSafeRegion region;
  tableAllocator().release(table);
}

uint64_t* InterfaceMethodTableStubs::build(InterfTypeDesc* i) noexcept {
  const uint32_t n = methodCount(i);
  uint64_t* table;
  {
    GCSafeRegion region;
    table = static_cast<uint64_t*>(tableAllocator().allocateWords(n));
  }
  if (table == nullptr) {
    errorhandling::report::FatalErrors::outOfMemory(kReportModule, kReportLine, "%s",
                                                    "Not enough memory to allocate IVMT stub");
  }
  const auto stub = reinterpret_cast<uint64_t>(&__qx__throwICCEStub__);
  for (uint32_t k = 0; k < n; ++k) table[k] = stub;
  return table;
}

uint64_t* InterfaceMethodTableStubs::tableFor(InterfTypeDesc* i) noexcept {
  if (uint64_t cached = __atomic_load_n(&i->ivmtStubCache, __ATOMIC_ACQUIRE)) {
    return reinterpret_cast<uint64_t*>(cached);
  }
  const bool empty = methodCount(i) == 0;
  uint64_t* table = empty ? emptyTable(i) : build(i);
  if (beforePublish != nullptr) beforePublish(i);
  if (common::AtomicOps::cas64(&i->ivmtStubCache, 0, reinterpret_cast<uint64_t>(table))) {
    return table;
  }
  if (!empty) release(table);
  return reinterpret_cast<uint64_t*>(__atomic_load_n(&i->ivmtStubCache, __ATOMIC_ACQUIRE));
}

}  // namespace qkrn::typechecks

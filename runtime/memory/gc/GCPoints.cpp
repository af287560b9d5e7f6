#include "runtime/memory/gc/GCPoints.h"

#include <cstring>

#include "runtime/jobject/ExportedDeclarations.h"

namespace qkrn::memory::gc {

namespace {

namespace decl = jobject::ExportedDeclarations;

alignas(4096) constinit const uint8_t readablePage[4096] = {};

uint64_t& wordAt(void* data, uint32_t offset) noexcept {
  return *reinterpret_cast<uint64_t*>(static_cast<char*>(data) + offset);
}

}  // namespace

uint64_t GCPoints::trapPage() noexcept {
  return reinterpret_cast<uint64_t>(readablePage);
}

void GCPoints::poll(const void* ee) noexcept {
  if (ee == nullptr) return;
  const uint64_t trap = *reinterpret_cast<const uint64_t*>(
      static_cast<const char*>(ee) + decl::ExecEnv::memoryManagerData_OFFS +
      decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
  if (trap != 0) (void)*reinterpret_cast<const volatile uint64_t*>(trap);
}

void GCPoints::initThreadLocalData(void* data) noexcept {
  std::memset(data, 0, decl::GCPoints_ThreadLocalData::SIZE);
  static_cast<uint8_t*>(data)[decl::GCPoints_ThreadLocalData::gcSafetyState_OFFS] =
      decl::GCSafetyState::UNSAFE_VAL;
  wordAt(data, decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS) = trapPage();
  wordAt(data, decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS) =
      trapPage() + decl::GCPoints_ThreadLocalData::FAST_TRAP_DISTANCE_VAL;
}

void GCPoints::destroyThreadLocalData(void* data) noexcept {
  wordAt(data, decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS) = trapPage();
  wordAt(data, decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS) =
      trapPage() + decl::GCPoints_ThreadLocalData::FAST_TRAP_DISTANCE_VAL;
}

}  // namespace qkrn::memory::gc

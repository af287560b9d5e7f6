/*
 * Builds a constant table of procedure records by including the catalogue again under row macros,
 * then serves records by number and compares their names with those the loaded kernel reports. The
 * table is fixed at compile time, so lookups and checks work whether or not init() has run.
 */
#include "compiler/rts/RTSProcTable.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <string>

#include "compiler/base/CompilerError.h"
#include "runtime/jit/RuntimeCatalogue.inc"

namespace qjit::rts {

namespace {

static_assert(QVM_RTS_PROC_COUNT == RTSProcTable::COUNT);

#define QVM_RTS_PROC_LIST
// An invalid row carries a visible name that the kernel must repeat; a reserved row has an empty
// name, which is how checkKernel recognises it.
#define QVM_RTS_INVALID(number) RTSProcDesc("<invalid>", 0, 0, 0, 0, "", ""),
#define QVM_RTS_RESERVED(number) RTSProcDesc(),
#define QVM_RTS_PROC(number, name, convention, f17, f19, f18, signature, descriptor, ...) \
  RTSProcDesc(#name, convention, f17, f19, f18, descriptor, signature),
constexpr std::array<RTSProcDesc, RTSProcTable::COUNT> kEntries = {{
#include "runtime/jit/RuntimeCatalogue.inc"
}};
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST

std::atomic<bool> gInitialised{false};

}  // namespace

void RTSProcTable::init() noexcept {
  gInitialised.store(true, std::memory_order_release);
}

bool RTSProcTable::initialised() noexcept {
  return gInitialised.load(std::memory_order_acquire);
}

int32_t RTSProcTable::version() noexcept {
  return QVM_RTS_PROC_VERSION;
}

const RTSProcDesc& RTSProcTable::entries(int32_t n) {
  // Masking makes a negative number non-negative, so one upper bound suffices: 0x105 gives 5,
  // while -1 gives 255 and fails.
  int32_t index = n & 0xFF;
  if (index >= COUNT) u::Traps::indexOutOfBounds(index, COUNT);
  return kEntries[static_cast<size_t>(index)];
}

void RTSProcTable::checkKernel(KernelNames kernelName) {
  for (int32_t n = 1; n <= LAST; ++n) {
    const char* kernel = kernelName(n);
    std::string_view expected = kEntries[static_cast<size_t>(n)].name;
    bool reserved = expected.empty();
    // A reserved number matches only a null kernel name; even an empty string is a mismatch.
    if (kernel == nullptr ? reserved : (!reserved && expected == kernel)) continue;
    throw u::InternalError("Incorrect RTSProc entry " + std::to_string(n) + ": kernel has \"" +
                           (kernel != nullptr ? kernel : "") + "\", expected \"" +
                           std::string(expected) + "\"");
  }
}

void RTSProcTable::checkKernel() {
  auto kernelName = reinterpret_cast<KernelNames>(dlsym(RTLD_DEFAULT, "qkrn_rtsProcName"));
  if (kernelName == nullptr) throw u::InternalError("RTSProc: the kernel names no entries");
  checkKernel(kernelName);
}

}  // namespace qjit::rts

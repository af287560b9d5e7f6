// The compiler's side of the runtime-procedure catalogue: one record per
// catalogue number 0 to 212 (version 422), made from RuntimeEntries.def like
// the kernel's RTSProc, with the calling-convention code, the three flags and
// the native signature of each procedure.
#pragma once

#include <cstdint>
#include <string_view>

namespace qjit::rts {

struct RTSProcDesc {
  std::string_view name;
  uint8_t convention = 0;  // the catalogue's code 0 to 6
  uint8_t flag17 = 0;
  uint8_t flag19 = 0;
  uint8_t flag18 = 0;
  std::string_view signature;

  constexpr RTSProcDesc() = default;
  // The Java descriptor states the procedure's Java-level types; the record
  // does not keep it.
  constexpr RTSProcDesc(std::string_view name, uint8_t convention, uint8_t flag17, uint8_t flag19,
                        uint8_t flag18, std::string_view /*javaDescriptor*/,
                        std::string_view signature)
      : name(name),
        convention(convention),
        flag17(flag17),
        flag19(flag19),
        flag18(flag18),
        signature(signature) {}
};

struct RTSProcTable {
  static constexpr int32_t COUNT = 213;
  static constexpr int32_t LAST = COUNT - 1;

  // The module's once-only initialisation: sets the flag and nothing else.
  static void init() noexcept;
  static bool initialised() noexcept;
  static int32_t version() noexcept;
  // The record of number (n AND 0xFF); a masked number past 212 is an index
  // failure.
  static const RTSProcDesc& entries(int32_t n);

  // The kernel's name of number n, null for a reserved number.
  using KernelNames = const char* (*)(int32_t n);
  // Compares the kernel's names with the catalogue's, number by number from 1
  // to 212 (both reserved, or equal); a difference is an InternalError
  // "Incorrect RTSProc entry %d: kernel has \"%s\", expected \"%s\"". The
  // first form asks the loaded kernel (qkrn_rtsProcName).
  static void checkKernel();
  static void checkKernel(KernelNames kernelName);
};

}  // namespace qjit::rts

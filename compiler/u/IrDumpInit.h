// The real-size marker of the IR dump: a record whose value the constant
// folder uses as a third index of its real constants. `IrDumpInit.init`
// installs the default record (value 255); `RealSizeSetup.init` replaces it
// with the extended record (value 10).
#pragma once

#include <cstdint>

namespace qjit::u {

class RealSizeRecord {
 public:
  explicit constexpr RealSizeRecord(int32_t value) : value_(value) {}
  int32_t value() const noexcept { return value_; }

 private:
  int32_t value_;
};

class ExtendedRealSize final : public RealSizeRecord {
 public:
  constexpr ExtendedRealSize() : RealSizeRecord(10) {}
};

struct IrDumpInit {
  // Once per process: installs the default record (255).
  static void init();
  // The current record; null before `init`.
  static const RealSizeRecord* realSize() noexcept;
  static void setRealSize(const RealSizeRecord* record) noexcept;
};

struct RealSizeSetup {
  // Once per process: runs `IrDumpInit.init`, then installs the extended
  // record (10) in place of the default one.
  static void init();
};

}  // namespace qjit::u

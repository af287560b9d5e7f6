// Whether an unpacked file may replace an existing one.
#pragma once

#include <cstdint>

#include "uninstaller/util/File.h"

namespace uninstaller::kernel {

class OverwritePolicy {
 public:
  virtual ~OverwritePolicy() = default;
  // Nonzero to overwrite.
  virtual int decide(util::File& existing, std::uint64_t modificationTime, std::int64_t size) = 0;
};

inline constexpr int kOverwriteAlways = 1;
inline constexpr int kOverwriteNever = 2;
inline constexpr int kOverwriteOlder = 3;  // only files older than the packaged one
inline constexpr int kOverwriteAsk = 4;    // the user interface decides

class ConstantOverwritePolicy : public OverwritePolicy {
 public:
  explicit ConstantOverwritePolicy(int mode) : mode_(mode) {}
  int decide(util::File& existing, std::uint64_t modificationTime, std::int64_t size) override;
  int mode() const { return mode_; }

 private:
  int mode_;
};

}  // namespace uninstaller::kernel

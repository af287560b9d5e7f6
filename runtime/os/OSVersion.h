// What the kernel knows of the system it runs on: the kernel's name,
// release, version and machine, the minimum-system check, the Linux
// distribution and a description for reports.
#pragma once

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

class OSVersion {
 public:
  // Minimum system: Linux kernel 2.6.16 and C library 2.4.
  static constexpr int32_t kMinKernelMajor = 2;
  static constexpr int32_t kMinKernelMinor = 6;
  static constexpr int32_t kMinKernelMicro = 16;
  static constexpr int32_t kMinGlibcMajor = 2;
  static constexpr int32_t kMinGlibcMinor = 4;

  // uname, heap copies of its four texts and the parsed release; false when
  // uname or a copy fails.
  static bool init() noexcept;
  // True when kernel and C library meet the minimum; otherwise prints why on
  // standard error and answers false. Never ends the process.
  static bool checkMinimum() noexcept;
  // The check on given texts: a kernel release and a C library version.
  static bool checkVersions(const char* release, const char* glibcVersion) noexcept;
  // The two halves of the check, on the values already read.
  static bool kernelSupported() noexcept;
  static bool glibcSupported() noexcept;
  // Stores major, minor and micro read from a release text ("3.10.0-x").
  static void parseRelease(const char* release) noexcept;
  static int32_t kernelMajor() noexcept;
  static int32_t kernelMinor() noexcept;
  static int32_t kernelMicro() noexcept;

  static const char* sysname() noexcept;
  static const char* release() noexcept;
  static const char* version() noexcept;
  static const char* machine() noexcept;

  // The distribution's line from the first source under /etc that answers;
  // false when none does.
  static bool distribution(util::BStringBuffer& out) noexcept;
  // The same with every file looked up below root (root "" is the system).
  static bool distributionUnder(const char* root, util::BStringBuffer& out) noexcept;
  // Three lines: the distribution (or "Linux"), the uname texts, and the C
  // library's version text.
  static void describe(util::BStringBuffer& out) noexcept;
  static bool tempDirectory(util::BStringBuffer& out) noexcept;
};

}  // namespace qkrn::os

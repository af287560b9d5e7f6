// The kernel's uname texts, the minimum-system check and the Linux
// distribution.
#include "runtime/os/OSVersion.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstring>
#include <iterator>

#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/os/GLibcVersion.h"
#include "runtime/os/KeyValueText.h"
#include "runtime/os/OSFileText.h"
#include "runtime/os/VersionNumbers.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

using errorhandling::report::ErrorOutput;
using memory::rtalloc::RuntimeAllocator;
using util::BStringBuffer;

namespace {

// The heap copies of the uname texts: system name, release, version, machine.
constinit char* unameTexts[4] = {nullptr, nullptr, nullptr, nullptr};
// These three stay 0 until parseRelease first runs, so kernelSupported answers false before then.
constinit int32_t kernelMajorNumber = 0;
constinit int32_t kernelMinorNumber = 0;
constinit int32_t kernelMicroNumber = 0;

// Gives an empty string for a text that has no copy, so sysname, release, version and machine can
// go straight to a %s format even after init has failed.
const char* stored(int index) noexcept {
  return unameTexts[index] != nullptr ? unameTexts[index] : "";
}

// Replaces one copy. The former one is released first, so a repeated init does not pile up memory,
// but a pointer taken earlier from release() or its siblings is then dangling. For the same reason
// text must not be the stored copy itself.
bool store(int index, const char* text) noexcept {
  const RuntimeAllocator* allocator = RuntimeAllocator::checkedMallocTable();
  if (unameTexts[index] != nullptr) allocator->release(unameTexts[index]);
  unameTexts[index] = allocator->duplicate(text);
  return unameTexts[index] != nullptr;
}

// ---- Distribution sources ----

// The file's text, read from below root.
bool readFile(const char* root, const char* path, BStringBuffer& text) noexcept {
  BStringBuffer full;
  full.append(root);
  full.append(path);
  // The path must stay in full until the read is over, hence the result is kept in ok and the
  // storage freed afterwards.
  const bool ok = OSFileText::readTextFile(full.chars(), text);
  full.free();
  return ok;
}

// An entry of whatever kind counts, and a failure of stat for whatever reason counts as absent.
bool fileExists(const char* root, const char* path) noexcept {
  BStringBuffer full;
  full.append(root);
  full.append(path);
  struct stat st;
  const bool ok = ::stat(full.chars(), &st) == 0;
  full.free();
  return ok;
}

// The value of the first "key=value" line whose value is not empty once a
// pair of matching quotes around it is removed, in place of value's text.
bool findValue(const BStringBuffer& text, const char* key, BStringBuffer& value) noexcept {
  // Emptied first, because fromKeyValueFile passes the same buffer for one key after another.
  value.setLength(0);
  return util::KeyValueText::lookup(text, key, &value);
}

// A file's first line: its text up to the first line feed.
void cutAfterFirstLine(BStringBuffer& text) noexcept {
  // The distance to the line feed is the length to keep: for "12.5\n" it is 4. A text without a
  // line feed stays whole.
  const char* newline = std::strchr(text.chars(), '\n');
  if (newline != nullptr) text.setLength(static_cast<int32_t>(newline - text.chars()));
}

// os-release and lsb-release: a description key, else a name with a version.
bool fromKeyValueFile(const char* root, const char* path, const char* descriptionKey,
                      const char* nameKey, const char* versionKey, const char* otherVersionKey,
                      const char* noVersion, BStringBuffer& out) noexcept {
  // With no description key but NAME=Foo and VERSION=7, the answer is "Foo (7)". A file that has
  // neither a description nor a name gives false and leaves out untouched, so the caller can try
  // its next source.
  BStringBuffer text;
  BStringBuffer value;
  bool answered = false;
  if (readFile(root, path, text)) {
    if (findValue(text, descriptionKey, value)) {
      out.append(value.chars());
      out.append('\n');
      answered = true;
    } else if (findValue(text, nameKey, value)) {
      out.append(value.chars());
      out.append(" (");
      // This search overwrites value, so the name must already have been appended to out.
      if (findValue(text, versionKey, value) || findValue(text, otherVersionKey, value)) {
        out.append(value.chars());
      } else {
        out.append(noVersion);
      }
      out.append(")\n");
      answered = true;
    }
  }
  text.free();
  value.free();
  return answered;
}

// "<name> (<first line>)" from a version file.
bool fromFirstLine(const char* root, const char* path, const char* name,
                   BStringBuffer& out) noexcept {
  // A file reading "12.5\n" gives "<name> (12.5)". Once the file has been read the answer is true,
  // even if its first line is empty and the parentheses stay bare.
  BStringBuffer text;
  const bool ok = readFile(root, path, text);
  if (ok) {
    cutAfterFirstLine(text);
    out.appendFormat("%s (%s)\n", name, text.chars());
  }
  text.free();
  return ok;
}

// The whole text of the first readable file of a list.
bool fromWholeFile(const char* root, const char* const* paths, size_t count,
                   BStringBuffer& out) noexcept {
  BStringBuffer text;
  bool ok = false;
  // The loop stops at the first file that can be read, so the order of the list is its priority.
  // The text is copied as it stands, and no line feed is added.
  for (size_t i = 0; i < count && !ok; ++i) {
    if (readFile(root, paths[i], text)) {
      out.append(text.chars(), static_cast<size_t>(text.getLen()));
      ok = true;
    }
  }
  text.free();
  return ok;
}

// Order matters here: where both the Fedora and the Red Hat file exist, the Fedora one answers
// because it comes first.
constexpr const char* kRedHatLikeReleases[] = {
    "/etc/altlinux-release", "/etc/arch-release",   "/etc/asplinux-release",
    "/etc/mandrake-release", "/etc/fedora-release", "/etc/redhat-release",
    "/etc/sun-release",
};

// Kept apart from the list above because distributionUnder looks at the SuSE file between the two.
constexpr const char* kOtherReleases[] = {
    "/etc/turbolinux-release",
    "/etc/gentoo-release",
    "/etc/ltib-release",
    "/etc/angstrom-version",
};

}  // namespace

bool OSVersion::init() noexcept {
  struct utsname names;
  if (::uname(&names) != 0) return false;
  // The names structure lives on this stack frame, hence the heap copies. The chain stops at the
  // first copy that fails, and parseRelease is then not reached, so the version numbers keep their
  // former values.
  if (!store(0, names.sysname) || !store(1, names.release) || !store(2, names.version) ||
      !store(3, names.machine)) {
    return false;
  }
  parseRelease(names.release);
  return true;
}

// Each number is read from just behind its dot: "3.10.0-x" is read at "3.10.0-x", "10.0-x" and
// "0-x", giving 3, 10 and 0. A part whose dot is absent counts as 0, so "5.4" gives 5, 4 and 0.
void OSVersion::parseRelease(const char* release) noexcept {
  kernelMajorNumber = VersionNumbers::leadingNumber(release);
  const char* dot = std::strchr(release, '.');
  kernelMinorNumber = dot != nullptr ? VersionNumbers::leadingNumber(dot + 1) : 0;
  const char* second = dot != nullptr ? std::strchr(dot + 1, '.') : nullptr;
  kernelMicroNumber = second != nullptr ? VersionNumbers::leadingNumber(second + 1) : 0;
}

int32_t OSVersion::kernelMajor() noexcept {
  return kernelMajorNumber;
}
int32_t OSVersion::kernelMinor() noexcept {
  return kernelMinorNumber;
}
int32_t OSVersion::kernelMicro() noexcept {
  return kernelMicroNumber;
}

// A 3.0.0 kernel passes on its major number alone. 2.6.32 passes because 32 is at least 16, while
// 2.6.9 fails.
bool OSVersion::kernelSupported() noexcept {
  return kernelMajorNumber > kMinKernelMajor ||
         (kernelMajorNumber == kMinKernelMajor && kernelMinorNumber == kMinKernelMinor &&
          kernelMicroNumber >= kMinKernelMicro);
}

// The parts are compared as numbers, so 2.17 passes (17 is at least 4) and 2.3 fails. GLibcVersion
// must have been filled before, which checkVersions does through parse or get.
bool OSVersion::glibcSupported() noexcept {
  return GLibcVersion::major() > kMinGlibcMajor ||
         (GLibcVersion::major() == kMinGlibcMajor && GLibcVersion::minor() >= kMinGlibcMinor);
}

bool OSVersion::checkMinimum() noexcept {
  if (!init()) {
    ErrorOutput::print("Unable to detect OS version");
    return false;
  }
  // A null C library version selects the running one. The release text is parsed a second time
  // here, with the same result as in init.
  return checkVersions(release(), nullptr);
}

bool OSVersion::checkVersions(const char* kernelRelease, const char* glibcVersion) noexcept {
  // This overwrites the shared kernel numbers, so afterwards kernelMajor, kernelMinor and
  // kernelMicro describe the release given here, even when the check fails.
  parseRelease(kernelRelease);
  const bool glibcKnown =
      glibcVersion != nullptr ? GLibcVersion::parse(glibcVersion) : GLibcVersion::get();
  if (!glibcKnown) {
    ErrorOutput::print("Unable to detect GLIBC version");
    return false;
  }
  if (!kernelSupported() || !glibcSupported()) {
    ErrorOutput::printf(
        "Fatal error: current system is not supported.\nMinimal requirements: Linux kernel "
        "%d.%d.%d or later, GLIBC version %d.%d or later.\n",
        kMinKernelMajor, kMinKernelMinor, kMinKernelMicro, kMinGlibcMajor, kMinGlibcMinor);
    return false;
  }
  return true;
}

const char* OSVersion::sysname() noexcept {
  return stored(0);
}
const char* OSVersion::release() noexcept {
  return stored(1);
}
const char* OSVersion::version() noexcept {
  return stored(2);
}
const char* OSVersion::machine() noexcept {
  return stored(3);
}

bool OSVersion::distribution(BStringBuffer& out) noexcept {
  return distributionUnder("", out);
}

// The sources are tried in a fixed order and the first answer wins. Each one appends to out only
// when it answers, so out is still empty when the result is false.
bool OSVersion::distributionUnder(const char* root, BStringBuffer& out) noexcept {
  out.setLength(0);
  if (fromKeyValueFile(root, "/etc/os-release", "PRETTY_NAME", "NAME", "VERSION", "VERSION_ID",
                       "unknown vesion", out)) {
    return true;
  }
  if (fromKeyValueFile(root, "/etc/lsb-release", "DISTRIB_DESCRIPTION", "DISTRIB_ID",
                       "DISTRIB_RELEASE", "DISTRIB_CODENAME", "unknown version", out)) {
    return true;
  }
  if (fromFirstLine(root, "/etc/debian_version", "Debian GNU/Linux", out)) return true;
  if (fromWholeFile(root, kRedHatLikeReleases, std::size(kRedHatLikeReleases), out)) return true;
  {
    // This file's first line is used alone, without a name in front or parentheses, so
    // fromFirstLine does not fit.
    BStringBuffer text;
    const bool ok = readFile(root, "/etc/SuSE-release", text);
    if (ok) {
      cutAfterFirstLine(text);
      out.append(text.chars());
      out.append('\n');
    }
    text.free();
    if (ok) return true;
  }
  if (fromWholeFile(root, kOtherReleases, std::size(kOtherReleases), out)) return true;
  if (fromFirstLine(root, "/etc/slackware-version", "Slackware Linux", out)) return true;
  // The last clue is the presence of the package tool, which tells no version, so the line carries
  // the name only.
  if (fileExists(root, "/sbin/pkgtool")) {
    out.append("Slackware Linux\n");
    return true;
  }
  return false;
}

void OSVersion::describe(BStringBuffer& out) noexcept {
  // A missing system name is taken to mean that init has not run. Its result can be ignored, since
  // the accessors then give empty strings.
  if (unameTexts[0] == nullptr) init();
  if (!distribution(out)) {
    out.setLength(0);
    out.append("Linux\n");
  }
  out.appendFormat("%s %s %s %s\n", sysname(), release(), version(), machine());
  BStringBuffer glibc;
  GLibcVersion::describe(glibc);
  out.append(glibc.chars(), static_cast<size_t>(glibc.getLen()));
  glibc.free();
}

// The path is fixed: no environment variable is consulted, and the result is always true.
bool OSVersion::tempDirectory(BStringBuffer& out) noexcept {
  out.setLength(0);
  out.append("/tmp");
  return true;
}

}  // namespace qkrn::os

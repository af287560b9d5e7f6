// What the compiler compiles for, and how it spells file names.
//
// `TargetPlatform` is the code generator's view of the target: the operating
// system and processor chosen by the equations "target_platform_os" and
// "target_platform_cpu", and the one place through which the code generator
// reads the catalogued options. The concrete class answers the option queries
// from the request's option store and calls `selectTarget` at the end of its
// constructor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/Name.h"
#include "compiler/u/OptionCatalogue.h"

namespace qjit::u {

enum class TargetOS : int32_t { WINDOWS, LINUX, OSX };

struct TargetOSes {
  static constexpr TargetOS kValues[] = {TargetOS::WINDOWS, TargetOS::LINUX, TargetOS::OSX};
  static std::string_view name(TargetOS os);
  static int32_t ordinal(TargetOS os) { return static_cast<int32_t>(os); }
  static bool isWindows(TargetOS os) { return os == TargetOS::WINDOWS; }
  static bool isUnix(TargetOS os) { return os == TargetOS::LINUX || os == TargetOS::OSX; }
  static std::span<const TargetOS> values() { return kValues; }
  // The constant of exactly that name, or none.
  static std::optional<TargetOS> valueOf(std::string_view name);
};

enum class Architecture : int32_t { X86, AMD64 };

struct Architectures {
  static constexpr Architecture kValues[] = {Architecture::X86, Architecture::AMD64};
  static std::string_view name(Architecture cpu);
  static std::span<const Architecture> values() { return kValues; }
  static std::optional<Architecture> valueOf(std::string_view name);
  // Base-2 logarithm of the pointer size: 2 on X86, 3 on AMD64.
  static constexpr int32_t pointerShift(Architecture cpu) {
    return cpu == Architecture::X86 ? 2 : 3;
  }
  // The pointer size in bytes, 1 << pointerShift.
  static constexpr int32_t pointerSize(Architecture cpu) { return 1 << pointerShift(cpu); }
  static constexpr int32_t wordSize(Architecture cpu) { return pointerSize(cpu); }
};

class TargetPlatform {
 public:
  virtual ~TargetPlatform() = default;
  TargetPlatform(const TargetPlatform&) = delete;
  TargetPlatform& operator=(const TargetPlatform&) = delete;

  // Whether the request's output goes to memory.
  virtual bool outputToMemory() = 0;
  // The option's text in the current store, or none.
  virtual fe::Name readIntOption(const IntOption& option) = 0;
  // The option's flag in the current store (off when undeclared).
  virtual bool readBoolOption(const BoolOption& option) = 0;
  // On once the object model has been initialised.
  virtual bool objectModelReady() = 0;
  // Always off.
  virtual bool offFlag() = 0;

  TargetOS os() const noexcept { return os_; }
  Architecture cpu() const noexcept { return cpu_; }
  bool isAmd64() const noexcept { return isAmd64_; }

  // The option's value, read once per process.
  const std::optional<std::string>& getOption(IntOption& option);
  // The option's flag, read once per process.
  bool isOptionSet(BoolOption& option);
  bool genCallOrderProf() { return isOptionSet(BoolOption::of(BoolOption::GenCallOrderProf)); }
  bool textGeneration() { return isOptionSet(BoolOption::of(BoolOption::TextGeneration)); }
  // Off unless the target is AMD64; the option is not read for X86.
  bool baadFoodFiller();

 protected:
  TargetPlatform() = default;
  // Chooses os and cpu from the two target equations; an unknown name is the
  // internal error "unknown target platform OS (...)" or "... CPU (...)".
  void selectTarget();

 private:
  TargetOS os_ = TargetOS::LINUX;
  Architecture cpu_ = Architecture::AMD64;
  bool isAmd64_ = true;
};

// The host's file-name words.
struct FS {
  static void init();
  static std::string_view exeExt() noexcept { return ""; }
  static std::string_view dllExt() noexcept { return "so"; }
  static std::string_view pathSeparator() noexcept { return "/"; }
  // The name without its last extension; a name with "/" is refused
  // ("assert at src/qmlib/FS:79").
  static std::string_view stripExtension(std::string_view name);
};

// The version and edition words of the object-file banner.
struct VersionWords {
  static void init();
  static std::string_view version() noexcept { return "v11.0"; }
  static std::string_view edition() noexcept { return " RT"; }
};

}  // namespace qjit::u

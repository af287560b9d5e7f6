/*
 * Turns the two target equations into enum constants and caches option values in the option
 * objects themselves. selectTarget reads through getOption, which calls the pure virtual
 * readIntOption, so it has to run once the concrete class's override is in place, not from the
 * base constructor.
 */
#include "compiler/u/TargetPlatform.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"

namespace qjit::u {

namespace {

// Folds ASCII letters only, so "linux" matches "LINUX". The length test comes first because the
// loop indexes both texts by the size of a.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

struct ModuleFlags {
  bool fs = false;
  bool versionWords = false;
};

ModuleFlags& flags() {
  static ModuleFlags f;
  return f;
}

}  // namespace

std::string_view TargetOSes::name(TargetOS os) {
  switch (os) {
    case TargetOS::WINDOWS:
      return "WINDOWS";
    case TargetOS::LINUX:
      return "LINUX";
    case TargetOS::OSX:
      return "OSX";
  }
  Traps::caseTrap();
}

// The match is exact: "linux" yields none here, although selectTarget accepts it.
std::optional<TargetOS> TargetOSes::valueOf(std::string_view name) {
  for (TargetOS os : kValues) {
    if (TargetOSes::name(os) == name) return os;
  }
  return std::nullopt;
}

std::string_view Architectures::name(Architecture cpu) {
  switch (cpu) {
    case Architecture::X86:
      return "X86";
    case Architecture::AMD64:
      return "AMD64";
  }
  Traps::caseTrap();
}

std::optional<Architecture> Architectures::valueOf(std::string_view name) {
  for (Architecture cpu : kValues) {
    if (Architectures::name(cpu) == name) return cpu;
  }
  return std::nullopt;
}

// The read mark lives in the option, not the platform, so another platform given the same object
// gets the stored value. An absent text is cached too.
const std::optional<std::string>& TargetPlatform::getOption(IntOption& option) {
  if (option.isRead()) return option.value();
  fe::Name text = readIntOption(option);
  std::optional<std::string> copy;
  if (!text.isNone()) copy = text.str();
  // Must precede setValue, which moves the text out of copy.
  option.setText(copy);
  // The value is the same text; a numeric option's text is not converted
  // here (nothing of the conversion is kept).
  option.setValue(std::move(copy));
  option.markRead();
  return option.value();
}

bool TargetPlatform::isOptionSet(BoolOption& option) {
  if (!option.isRead()) {
    option.setValue(readBoolOption(option));
    option.markRead();
  }
  return option.value();
}

bool TargetPlatform::baadFoodFiller() {
  // Before selectTarget has run, isAmd64_ still holds its initial true.
  return isAmd64_ && isOptionSet(BoolOption::of(BoolOption::BaadFoodFiller));
}

void TargetPlatform::selectTarget() {
  const std::optional<std::string>& osText =
      getOption(IntOption::of(IntOption::target_platform_os));
  std::optional<TargetOS> os;
  for (TargetOS candidate : TargetOSes::values()) {
    if (osText && equalsIgnoringCase(TargetOSes::name(candidate), *osText)) {
      os = candidate;
      break;
    }
  }
  if (!os) {
    throw InternalError("unknown target platform OS (" + osText.value_or("null") + ")");
  }
  const std::optional<std::string>& cpuText =
      getOption(IntOption::of(IntOption::target_platform_cpu));
  std::optional<Architecture> cpu;
  for (Architecture candidate : Architectures::values()) {
    if (cpuText && equalsIgnoringCase(Architectures::name(candidate), *cpuText)) {
      cpu = candidate;
      break;
    }
  }
  if (!cpu) {
    throw InternalError("unknown target platform CPU (" + cpuText.value_or("null") + ")");
  }
  // Fields are written only after both names matched, so a throw leaves them unchanged.
  os_ = *os;
  cpu_ = *cpu;
  isAmd64_ = *cpu == Architecture::AMD64;
}

void FS::init() {
  if (flags().fs) return;
  flags().fs = true;
  fe::NameTable::init();
}

// Cuts at the last dot: "a.b.c" gives "a.b", ".x" gives an empty view. The result points into the
// caller's characters and must not outlive them.
std::string_view FS::stripExtension(std::string_view name) {
  Assert::check(name.find('/') == std::string_view::npos, "src/qmlib/FS", 79);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

void VersionWords::init() {
  flags().versionWords = true;
}

}  // namespace qjit::u

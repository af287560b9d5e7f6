// Options and properties that the kernel reads before the typed property
// registry exists: the version record filled from the first registered
// component, the installation settings of the components' configuration
// records, path macros and the configured class paths. Values that the
// registry will own later hold their defaults here and tests may set them.
#pragma once

#include <cstdint>

namespace qkrn::bincomps {
struct ComponentDescriptor;
}
namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::vmopts {

// Where an option value came from; a later source overrides an earlier one.
enum class OptionOrigin : std::uint32_t {
  kConfigAtStartup = 1,
  kConfigLater = 2,
  kEnvironment = 3,
  kInvocationInterface = 4,
  kCommandLine = 5,
  kKernel = 6,
};

// The runtime kind fixed at build time by a component ("RuntimeKind").
enum class RuntimeKind : std::uint32_t { kNone = 0, kClassic, kDesktop, kServer };

struct VMOptions {
  // 1 when the configuration named the runtime directory (the application
  // was deployed with its own runtime), 0 when it was discovered.
  static bool runtimeDirectoryGiven() noexcept;
  static void setRuntimeDirectoryGiven(bool given) noexcept;

  // "vex.show.load.errors" (boolean, default false). Temporary home until the
  // typed property registry owns the option.
  static bool showLoadErrors() noexcept;
  static void setShowLoadErrors(bool show) noexcept;

  // "vex.runtime.error.message" (string, none by default: null).
  static const char* runtimeErrorMessage() noexcept;
  static void setRuntimeErrorMessage(const char* text) noexcept;

  // "vex.max.fd.limit" (boolean, default true).
  static bool maxFdLimit() noexcept;
  static void setMaxFdLimit(bool raise) noexcept;

  // ---- Version record ------------------------------------------------------
  // Filled once from the first component whose registration reads its
  // configuration (the kernel itself). An unsupported Java version code is
  // fatal ("Unsupported JRE version (vcode %d)").
  static void initVersion(bincomps::ComponentDescriptor* cd) noexcept;
  static bool versionInitialized() noexcept;
  static bincomps::ComponentDescriptor* versionDescriptor() noexcept;
  static std::uint32_t productMajor() noexcept;
  static std::uint32_t productMinor() noexcept;
  static const char* productVersionText() noexcept;  // "1100" for 11.0
  static std::uint32_t javaVersionCode() noexcept;
  static const char* jreVersionString() noexcept;  // "1.8.0_91"
  // The compatibility text of the first component (null when it had none).
  static const char* compatibilityText() noexcept;
  // For tests: an empty record again (owned texts are released).
  static void resetVersionForTesting() noexcept;

  // ---- Path macros and path lists -------------------------------------------
  // Expands "*{comp.dir}" (the directory of cd's file; nothing without cd),
  // "*{exe.dir}" (the executable's directory) and "*{rt.dir}" (the kernel's
  // directory) anywhere in text into out (cleared first). Any other '*' is
  // copied.
  static void expandMacros(bincomps::ComponentDescriptor* cd, const char* text,
                           util::BStringBuffer* out) noexcept;
  static void expandMacros_gc_aware(bincomps::ComponentDescriptor* cd, const char* text,
                                    util::BStringBuffer* out) noexcept;
  // Appends text, with ":" first when the buffer is not empty.
  static void appendPath(util::BStringBuffer* buffer, const char* text) noexcept;

  // ---- Settings of the configuration records --------------------------------
  // Early records (before core initialisation).
  static const char* runtimeDirectory() noexcept;
  // Takes ownership of a kernel-allocated text.
  static void setRuntimeDirectory(char* directory) noexcept;
  static const char* profileName() noexcept;
  static void setProfileName(const char* name) noexcept;  // first one wins
  static const char* profileCode() noexcept;
  static void setProfileCode(const char* code) noexcept;  // first one wins
  static bool singleComponent() noexcept;
  static void setSingleComponent(bool single) noexcept;
  static RuntimeKind runtimeKind() noexcept;
  static void setRuntimeKind(RuntimeKind kind) noexcept;
  static const char* eclipseWindowingSystem() noexcept;
  static void setEclipseWindowingSystem(const char* name) noexcept;  // last one wins

  // Late records (options step, or registration after it).
  static util::BStringBuffer* classPathBuffer() noexcept;
  static util::BStringBuffer* bootClassPathBuffer() noexcept;
  static bool ignoreVexVmProp() noexcept;
  static void setIgnoreVexVmProp(bool ignore) noexcept;
  static bool noStackTrace() noexcept;
  static void setNoStackTrace(bool value) noexcept;
  static bool noUsageList() noexcept;
  static void setNoUsageList(bool value) noexcept;
  // The configured main classes: kernel-allocated copies, replaced (the old
  // one freed) by a later record.
  static const char* mainClass() noexcept;
  static void setMainClass(char* owned) noexcept;
  static const char* serviceMainClass() noexcept;
  static void setServiceMainClass(char* owned) noexcept;
  static const char* serviceName() noexcept;
  static void setServiceName(const char* name) noexcept;

  // Seam: the thread options record the stack size and where it came from
  // until they take it over.
  static void setStackSize(std::uint64_t size, OptionOrigin origin) noexcept;
  static std::uint64_t stackSize() noexcept;
  static OptionOrigin stackSizeOrigin() noexcept;

  // For tests: every setting of the configuration records back to its
  // default (owned texts released).
  static void resetConfiguredSettingsForTesting() noexcept;
};

}  // namespace qkrn::vmopts

// The option parser: virtual-machine options from the components'
// "VMProperty" records, the invocation interface's option list, the
// environment variable VEXVMPROP and the executable's start-up option vector.
// "-D" options become properties of the property table; the Java-style and
// the runtime's own options set the settings below or go to their owners'
// setters.
#pragma once

#include <cstdint>

#include "runtime/vmopts/VMOptions.h"

namespace qkrn::classload::resolve {
struct AbsentTypesSettings;
}

namespace qkrn::vmopts {

class PropertyTable;

// One -javaagent: entry: the jar path and its options ("" when none).
struct JavaAgentEntry {
  char* path;
  char* options;
  JavaAgentEntry* next;
};

struct VMOptionsParser {
  // The invocation interface's options (when the machine is being created
  // through it), then VEXVMPROP (unless ignored), then the vector (a
  // null-terminated array, or null), each in order. False at the first
  // source that fails.
  static bool parseStartupOptions(const char* const* vector, PropertyTable* table) noexcept;
  // VEXVMPROP with origin 3, unless the configuration said to ignore it.
  static bool parseEnvironment(PropertyTable* table) noexcept;
  // Splits text into options (blanks and tabs separate, double quotes group,
  // backslashes escape quotes) and parses each with the ignore flag set.
  // The locked form holds the property table's lock.
  static bool parseOptionString(const char* text, bincomps::ComponentDescriptor* cd,
                                OptionOrigin origin) noexcept;
  static bool parseOptionStringUnlocked(const char* text, bincomps::ComponentDescriptor* cd,
                                        OptionOrigin origin, PropertyTable* table) noexcept;
  // One option: "-D" defines a property, anything else is a VM option.
  static bool parseOption(const char* text, bool ignoreUnrecognized,
                          bincomps::ComponentDescriptor* cd, OptionOrigin origin,
                          PropertyTable* table) noexcept;

  // The invocation interface's option list, kept by JNI_CreateJavaVM for
  // the duration of the creation (null otherwise). Each option is a text;
  // unknown ones fail unless ignoreUnrecognized.
  struct InvocationOptions {
    const char* const* options;
    std::int32_t count;
    bool ignoreUnrecognized;
  };
  static void setInvocationOptions(const InvocationOptions* options) noexcept;

  // ---- Settings ---------------------------------------------------------------
  static bool launchedByBytecodeLauncher() noexcept;
  static bool trialRun() noexcept;
  // The jar of "-XXvex.jarfile=FILE" (qrun -jar FILE), or null.
  static const char* commandJar() noexcept;
  static bool bannerRequested() noexcept;
  static void setBannerRequested(bool requested) noexcept;
  static bool versionOnly() noexcept;
  static void setVersionOnly(bool only) noexcept;
  static bool managementRequested() noexcept;
  static const JavaAgentEntry* javaAgents() noexcept;
  // 0 default, 1 every class verified, 2 none.
  static std::int32_t verificationMode() noexcept;
  static void setVerificationMode(std::int32_t mode) noexcept;

  // For tests: every setting above back to its start value (agents freed).
  static void resetForTesting() noexcept;
};

// The run-time kind and its SMP-optimisation flag.
struct RuntimeKindOptions {
  // Explicit requests (the configuration, -Xrt) only raise the kind; "vex.rt"
  // requests may lower it and are refused when they would raise it. False
  // for a name that is no kind (or longer than 16 characters).
  static bool set(const char* name, bool explicitRequest) noexcept;
  // Automatic becomes DESKTOP; the SMP flag follows the processors.
  static void finish() noexcept;
  static bool smpOptimizations() noexcept;
  static void setSmpOptimizationsForTesting(bool on) noexcept;
  // "Auto-detect", "Classic", "Desktop", "Server" or "???".
  static const char* kindName(RuntimeKind kind) noexcept;
  // Registers "vex.rt".
  static bool registerOptions(PropertyTable* table) noexcept;
};

// The options read by class loading, the run-time compiler and termination.
struct ClassLoaderOptions {
  static bool registerOptions(PropertyTable* table) noexcept;
  // The absent-type resolution's settings record the options fill.
  static classload::resolve::AbsentTypesSettings& absentTypesSettings() noexcept;
  static bool printReflstubResolution() noexcept;
  static bool logDlls() noexcept;
  static bool logBootClassLoading() noexcept;
  static bool suppressClassDuplicationError() noexcept;
  static bool ignoreClassFileVersion() noexcept;
};

}  // namespace qkrn::vmopts

// Options and properties of the kernel: the property table with its typed
// options, the version record filled from the first registered component,
// the installation settings of the components' configuration records, path
// macros, the class paths, the system properties and the start-up steps that
// fill them.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bincomps {
struct ComponentDescriptor;
}
namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::vmopts {

class PropertyTable;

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
  // ---- The property table ------------------------------------------------------
  static PropertyTable& properties() noexcept;
  // Decimal digits with an optional final K/k, M/m or G/g multiplier; false
  // for anything else, an empty text, and a value beyond 64 bits.
  static bool parseSize(const char* text, std::uint64_t* out) noexcept;
  // Missing or empty: true; "false" in any case: false; anything else: true.
  static bool parseBoolean(const char* text) noexcept;
  // setProperty with origin 6; a failure is fatal ("Failed to set system
  // property %s").
  static void m2DefineProperty(const char* name, const char* value) noexcept;
  static const char* getProperty(const char* name) noexcept;

  // ---- Start-up steps ------------------------------------------------------------
  // Core start-up: the table's flag cleared, the heap limit's origin
  // forgotten, the class-path buffers emptied.
  static bool init() noexcept;
  // Core start-up: standard properties, option registration, platform
  // properties, every option source, class paths, version banner. Prints
  // "System properties cannot be initialized" on failure.
  static bool initProperties() noexcept;
  // The option groups in their fixed order.
  static bool registerOptions(PropertyTable* table) noexcept;

  // ---- Java-level start -----------------------------------------------------------
  // How a property reaches a java.util.Properties: `put` makes the pair its
  // entry (the object's own put, called by the Java-level start). False with
  // the exception pending.
  using PutProperty = bool (*)(thread::ExecEnv* ee, std::uint64_t properties, std::uint64_t name,
                               std::uint64_t value) noexcept;
  // Under the table lock: the operating-system and graphics properties,
  // OutOfMemoryError when a registration failed, then every specified
  // entry copied (pass 1: the ASCII pairs, then pass 0: the others, decoded
  // from the platform encoding). False with the exception pending.
  static bool initSystemProperties(thread::ExecEnv* ee, std::uint64_t properties,
                                   PutProperty put) noexcept;
  // One pass of the copy (see initSystemProperties).
  static bool copyPropertiesToJava(thread::ExecEnv* ee, std::uint64_t properties, int pass,
                                   PutProperty put) noexcept;
  // A Java string of platform bytes: UTF-8 when sun.jnu.encoding names it,
  // else one character per byte (ISO-8859-1). 0 with the exception pending.
  static std::uint64_t platformString(thread::ExecEnv* ee, const char* bytes) noexcept;
  // vex.check.java: call the application's CheckJava entry at start-up.
  static bool checkJava() noexcept;
  // The runtime entry VRS_SetStartupOptions: the option vector and main
  // class for initProperties, the multi-application flag and (only with it)
  // the service flag and name.
  static void setStartupOptions(const char* const* vector, const char* mainClassName,
                                bool multiApplication, bool service,
                                const char* serviceName) noexcept;
  static const char* const* startupOptionVector() noexcept;
  static const char* startupMainClass() noexcept;
  // The main class with '.' turned into '/', once initProperties ran.
  static const char* launcherMainClass() noexcept;
  static bool multiApplication() noexcept;
  static bool ntService() noexcept;
  static void setNtService(bool service) noexcept;

  // ---- System properties -------------------------------------------------------
  static void defineStandardProperties(PropertyTable* table) noexcept;
  // The run's temporary directory: both levels made (mode 0700) or checked
  // (a real directory of the real user with mode 0700, else "Unsafe
  // temporary directory %s: %s") and emptied.
  static bool initTempDirectory(PropertyTable* table) noexcept;
  static bool prependTempDirToLibraryPath() noexcept;
  static bool defineLibraryPath(PropertyTable* table) noexcept;
  static bool definePlatformProperties(PropertyTable* table) noexcept;
  static void defineJavaCommand(PropertyTable* table) noexcept;
  // "/tmp/corvantis-vex-<user>/vex-<pid>", or null before initTempDirectory.
  static const char* tempDirectory() noexcept;
  // Removes the temporary directory's contents and the directory through
  // descriptors, never following a link; true when it is gone.
  static bool removeTempDirectory() noexcept;
  // For tests: the temporary directory's parent ("/tmp" by default).
  static void setTempRootForTesting(const char* root) noexcept;
  // file.encoding and sun.jnu.encoding from the locale's codeset.
  static bool defineEncodingProperties(PropertyTable* table) noexcept;
  // The codeset's Java name ("UTF-8", "ISO-8859-1", "US-ASCII", ...).
  static const char* platformEncoding() noexcept;

  // ---- Installation, class path and boot class path --------------------------
  static bool findInstallationHome(util::BStringBuffer* out) noexcept;
  static bool findRuntimeDirectory() noexcept;
  static const char* nativeLibraryDirectory() noexcept;
  static bool defineInstallationPaths(PropertyTable* table) noexcept;
  static bool buildClassPath(PropertyTable* table) noexcept;
  static bool buildBootClassPath(PropertyTable* table) noexcept;
  static const char* builtBootClassPath() noexcept;
  static bool appendClasspathEnv() noexcept;
  // "vex.vcf.disable.rt.jar": rt-vcf.zip stays off the boot class path.
  static bool vcfDisableRtJar() noexcept;

  // ---- Assertion directives, heap limit, version banner -----------------------
  // -ea, -da and their kin (the option text whole).
  static bool parseAssertionDirective(const char* option, bool ignoreUnrecognized) noexcept;
  static void setHeapLimit(std::uint64_t size, OptionOrigin origin) noexcept;
  // "vex.properties.dump" in the working directory: every property with a
  // value or specified, then the explicitly set options.
  static void dumpProperties() noexcept;
  // The banner on standard error.
  static void printVersionBanner() noexcept;
  static void buildVersionBanner(util::BStringBuffer* out) noexcept;

  // For tests: the table emptied and every start-up setting of this file
  // back to its default.
  static void resetPropertiesForTesting() noexcept;

  // 1 when the configuration named the runtime directory (the application
  // was deployed with its own runtime), 0 when it was discovered.
  static bool runtimeDirectoryGiven() noexcept;
  static void setRuntimeDirectoryGiven(bool given) noexcept;

  // "vex.show.load.errors" (boolean, default false; the registry binds the
  // variable behind these).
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
  // The three path macros a configured path may begin with: "*{comp.dir}",
  // "*{exe.dir}" and "*{rt.dir}" (constant strings).
  static const char* compDirMacro() noexcept;
  static const char* exeDirMacro() noexcept;
  static const char* rtDirMacro() noexcept;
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

  // The thread stack size (-Xss, "StackLimit"): origin 2 changes nothing;
  // otherwise the size can only grow.
  static void setStackSize(std::uint64_t size, OptionOrigin origin) noexcept;
  static std::uint64_t stackSize() noexcept;

  // For tests: every setting of the configuration records back to its
  // default (owned texts released).
  static void resetConfiguredSettingsForTesting() noexcept;
};

}  // namespace qkrn::vmopts

// The kernel's property table, the registration of the option groups in
// their fixed order, and the start-up steps that fill the table.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "runtime/bincomps/Loader.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/StopTheWorld.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/os/LibraryLinkFarm.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/AssertionDirectives.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/UnbuiltFeatureOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"
#include "runtime/vmopts/VexPropertyCatalogue.h"

#include "runtime/vmopts/VexProperties.def"

namespace qkrn::vmopts {

bool registerClassPathOptions(PropertyTable* table) noexcept;
void resetClassPathOptionsForTesting() noexcept;

namespace {

using errorhandling::report::ErrorOutput;

constinit PropertyTable table{};

// Strings that this file owns are both duplicated and released through this one table; memory from
// malloc, such as the getcwd result below, must not be passed to it.
const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// Settings kept by this file: the start-up options handed over by the
// executable and the variables of the options registered here whose owners
// keep no record of their own.
struct StartupSettings {
  const char* const* vector;
  const char* mainClass;
  char* launcherMainClass;  // owned, '/' separated
  bool multiApplication;
  bool ntService;
  std::uint32_t stackSize;
};
constinit StartupSettings startup{};

// The initializers double as the defaults that resetPropertiesForTesting restores by assigning a
// fresh object. The char* members hold allocator memory, so overwriting one without a release
// loses it.
struct OptionVariables {
  // Diagnostics.
  bool showVersion = false;
  bool cpuInfo = false;
  bool dumpAllProperties = false;
  bool detectSysinfo = false;
  bool showSysinfo = false;
  char* runtimeErrorMessage = nullptr;
  bool stringPoolStat = false;
  // File system and load errors.
  bool maxFdLimit = true;
  bool showLoadErrors = false;
  // Threads and checks.
  char* testingHookDll = nullptr;
  bool checkJava = false;
  bool cdToUserDir = false;
  // Virtual class files.
  bool vcfDisableRtJar = false;
  bool vcfDisableUseJavaUtilZip = false;
  // Run-time compiler.
  char* jitCompilerOptions = nullptr;
  char* jitProgressFile = nullptr;
  std::int64_t jitMemoryReserve = 0;
  std::int64_t jitDynamicCodeReserve = 0;
  // Collector.
  std::int64_t heapLimit = 0;
  bool reportUncaughtOutOfMemoryOnlyOnce = false;
  bool doNotReportUncaughtOutOfMemory = false;
  char* reportUncaughtOutOfMemory = nullptr;  // never holds the text: see its validator
  // Safe points: each value goes to GCPoints as it is parsed.
  bool logSafePoints = false;
  bool logSafePointsDetailed = false;
  char* safePointsLoggingLevel = nullptr;
  bool singleTrapPage = true;
  // Time zone.
  char* userTimezone = nullptr;
  // Usage list, memory manager.
  char* usageList = nullptr;
  std::int64_t tlhAllocationThreshold = 0;
};

// The records that other subsystems read through their `current` pointer,
// pointed at these once the options are registered.
constinit typedesc::TypeDescOptions typeDescOptions{};
constinit memory::OomLogSettings oomLogSettings{};
constinit memory::jalloc::engines::small::SmallEngineSettings smallEngineSettings{};
constinit OptionVariables options{};

bool validateShowVersion(bool value, OptionOrigin) noexcept {
  if (value) VMOptions::printVersionBanner();
  return true;
}
bool acceptNothing(bool, OptionOrigin) noexcept {
  return true;
}
bool validateHeapLimit(std::int64_t value, OptionOrigin origin) noexcept {
  VMOptions::setHeapLimit(static_cast<std::uint64_t>(value), origin);
  return true;
}
// The uncaught out-of-memory report: each switch is handed to the thread
// layer as soon as it is parsed, so the report obeys the last value given.
bool validateReportOnlyOnce(bool value, OptionOrigin) noexcept {
  options.reportUncaughtOutOfMemoryOnlyOnce = value;
  thread::JavaThread::setReportUncaughtOutOfMemoryOnlyOnce(value);
  return true;
}
bool validateDoNotReport(bool value, OptionOrigin) noexcept {
  options.doNotReportUncaughtOutOfMemory = value;
  thread::JavaThread::setDoNotReportUncaughtOutOfMemory(value);
  return true;
}
constexpr const char* kReportUncaughtOutOfMemory = "vex.gc.report.uncaught.out.of.memory";
constexpr const char* kReportUncaughtOutOfMemoryOnlyOnce =
    "vex.gc.report.uncaught.out.of.memory.only.once";
constexpr const char* kDoNotReportUncaughtOutOfMemory =
    "vex.gc.do.not.report.uncaught.out.of.memory";
// "never", "once" or "always": the first two set their switch (as the
// kernel's own setting); the text itself is not kept.
bool validateReportUncaughtOutOfMemory(const char* value, OptionOrigin) noexcept {
  // A null value is treated as empty text, which matches none of the three words and ends in the
  // warning.
  const char* text = value != nullptr ? value : "";
  if (std::strcmp(text, "never") == 0) {
    // The switch is set as a property of its own in the table, with kernel origin, and a failure
    // to set it becomes this validator's result.
    return table.setProperty(kDoNotReportUncaughtOutOfMemory, "true", OptionOrigin::kKernel);
  }
  if (std::strcmp(text, "once") == 0) {
    return table.setProperty(kReportUncaughtOutOfMemoryOnlyOnce, "true", OptionOrigin::kKernel);
  }
  // Accepted without touching either switch, so it does not undo a "never" or "once" given
  // earlier.
  if (std::strcmp(text, "always") == 0) return true;
  ErrorOutput::printf(
      "Warning: Property setting -D%s=%s is ignored: incorrect property value specified\n",
      kReportUncaughtOutOfMemory, text);
  return false;
}
// The mark stack's refill ratio and the late suspension of threads are the
// collector's own settings: each value goes to it as soon as it is parsed (a
// refused ratio is reported there and leaves the threshold as it was).
constinit std::int64_t markStackRefillRatio = 0;
constinit bool suspendLateThreads = false;
bool validateMarkStackRefillRatio(std::int64_t value, OptionOrigin) noexcept {
  // The value is clamped before it is narrowed. Without that, 4294967346 would wrap to a plausible
  // 50; clamped, it reaches the collector as INT_MAX and is judged as the large number it is.
  int percent = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
  return memory::gc::MarkStack::applyRefillRatioOption(percent);
}
bool validateSuspendLateThreads(bool value, OptionOrigin) noexcept {
  memory::gc::StopTheWorld::setSuspendLateThreads(value);
  return true;
}
bool validateLogSafePoints(bool value, OptionOrigin) noexcept {
  memory::gc::GCPoints::setLogSafePoints(value);
  return true;
}
bool validateLogSafePointsDetailed(bool value, OptionOrigin) noexcept {
  memory::gc::GCPoints::setLogSafePointsDetailed(value);
  return true;
}
bool validateSafePointsLoggingLevel(const char* value, OptionOrigin) noexcept {
  // The text is judged by GCPoints, and its refusal is passed back as the validator's result.
  return memory::gc::GCPoints::setLoggingLevel(value);
}
bool validateSingleTrapPage(bool value, OptionOrigin) noexcept {
  memory::gc::GCPoints::setSingleTrapPage(value);
  return true;
}
bool validateJitMemoryReserve(std::int64_t value, OptionOrigin) noexcept {
  // The value is kept twice, here as the option's variable and in JitSettings for the compiler, so
  // both must be written together.
  options.jitMemoryReserve = value;
  jit::JitSettings::memoryReserve = static_cast<std::uint64_t>(value);
  return true;
}
bool validateJitDynamicReserve(std::int64_t value, OptionOrigin) noexcept {
  options.jitDynamicCodeReserve = value;
  jit::JitSettings::dynamicCodeSegmentsReserve = static_cast<std::uint64_t>(value);
  return true;
}

bool registerDiagnostics(PropertyTable* t) noexcept {
  // The option list macro expands inside this function, where t, o and ok are the names in scope
  // for its entries. Renaming a local in one of these registration functions can break the
  // expansion.
  auto& o = options;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_DIAGNOSTICS)
  return ok;
}

// "vex.cd.to.user.dir": true moves the process to "user.dir" as the table
// holds it at that moment and redefines "user.dir" as the directory read
// back; the variable itself stays false.
bool validateCdToUserDir(bool value, OptionOrigin) noexcept {
  // False is accepted and does nothing; it does not move the process back after an earlier true.
  if (!value) return true;
  const char* directory = table.getProperty("user.dir");
  if (directory == nullptr || ::chdir(directory) != 0) {
    ErrorOutput::printf("Unable to change the current directory to %s: %s",
                        directory != nullptr ? directory : "", std::strerror(errno));
    return false;
  }
  // With a null buffer glibc allocates the result using malloc, which is why it is released with
  // std::free and not through allocator().
  char* now = ::getcwd(nullptr, 0);
  // The process has already moved by now, so a failure here leaves "user.dir" with its previous
  // text.
  if (now == nullptr) {
    ErrorOutput::printf("Unable to query current directory: %s", std::strerror(errno));
    return false;
  }
  const bool ok = table.setProperty("user.dir", now, OptionOrigin::kKernel);
  // The buffer is released after setProperty has read it, and the result of that call is kept in
  // ok for the return.
  std::free(now);
  return ok;
}

bool registerChecks(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_CHECKS)
  return ok;
}

bool registerVirtualClassFiles(PropertyTable* t) noexcept {
  bool ok = UnbuiltFeatureOptions::registerVcfStatistics(t);
  QVM_VEX_REGISTER(QVM_VEX_VIRTUAL_CLASS_FILES)
  return ok;
}

bool registerFileSystem(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_FILE_SYSTEM)
  return ok;
}

bool registerCollector(PropertyTable* t) noexcept {
  // Gives the collector's own record a short name for the option list, so the values can land
  // there instead of in OptionVariables.
  auto& gc = memory::gc::GCSettings::current;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_COLLECTOR)
  memory::OomLogSettings::current = &oomLogSettings;
  return ok;
}

// The memory policy's options. The integer ones are read into these and
// handed to the policy, whose setters keep their ranges.
constinit std::int64_t policyRatio = 0;
constinit std::int64_t policyBootLimit = 0;
constinit std::int64_t physMemBarrier = 0;
constinit std::int64_t physMemCheckFactor = 0;
constinit std::int64_t sysCacheCareLevel = 0;

bool validatePolicyRatio(std::int64_t value, OptionOrigin) noexcept {
  memory::gc::policies::MemoryPolicy::setRatio(value);
  return true;
}
bool validatePolicyBootLimit(std::int64_t value, OptionOrigin) noexcept {
  // The boot limit option feeds the policy's minimum heap step, so the two names refer to one
  // setting.
  memory::gc::policies::MemoryPolicy::setMinimumHeapStep(value);
  return true;
}
bool validatePhysMemBarrier(std::int64_t value, OptionOrigin) noexcept {
  // A negative barrier becomes 0. A direct cast would turn -1 into the largest 64-bit value
  // instead.
  memory::gc::policies::MemoryPolicySettings::current.physMemBarrier =
      value < 0 ? 0 : static_cast<std::uint64_t>(value);
  return true;
}
bool validatePhysMemCheckFactor(std::int64_t value, OptionOrigin) noexcept {
  memory::gc::policies::MemoryPolicySettings::setPhysMemCheckIntervalFactor(value);
  return true;
}
bool validateSysCacheCareLevel(std::int64_t value, OptionOrigin) noexcept {
  memory::gc::policies::MemoryPolicySettings::setSysCacheCareLevel(value);
  return true;
}

bool registerMemoryPolicy(PropertyTable* t) noexcept {
  auto& policy = memory::gc::policies::MemoryPolicySettings::current;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_MEMORY_POLICY)
  return ok;
}

bool registerJit(PropertyTable* t) noexcept {
  auto& o = options;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_JIT)
  return ok;
}

bool registerLoadErrors(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_LOAD_ERRORS)
  typedesc::TypeDescOptions::current = &typeDescOptions;
  return ok;
}

// "vex.usage.list": ignored when the configuration disabled the list; an
// empty value counts as none.
bool validateUsageList(const char* value, OptionOrigin) noexcept {
  // Returning true means the option is accepted and ignored, so a disabled list does not make the
  // start-up options fail.
  if (VMOptions::noUsageList()) return true;
  char* copy = nullptr;
  if (value != nullptr && value[0] != '\0') {
    // The new copy is made before the old one is released, so running out of memory leaves the
    // previous list in force.
    copy = allocator()->duplicate(value);
    if (copy == nullptr) return false;
  }
  if (options.usageList != nullptr) allocator()->release(options.usageList);
  options.usageList = copy;
  // The absent-types settings borrow the pointer that options.usageList owns. Both must change
  // together, or the settings would keep the string released just above.
  ClassLoaderOptions::absentTypesSettings().usageList = copy;
  return true;
}

bool registerUsageList(PropertyTable* t) noexcept {
  // Static, so an address given out at registration is still valid when the options are parsed
  // later.
  static constinit char* unused = nullptr;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_USAGE_LIST)
  classload::resolve::AbsentTypesSettings::current = &ClassLoaderOptions::absentTypesSettings();
  return ok;
}

bool validateTlhThreshold(std::int64_t value, OptionOrigin) noexcept {
  options.tlhAllocationThreshold = value;
  // Zero is stored for the engine as -1, while the option's variable keeps the 0; other values are
  // narrowed to 32 bits, so 200 stays 200.
  smallEngineSettings.allocationThreshold = value == 0 ? -1 : static_cast<std::int32_t>(value);
  return true;
}

bool registerMemoryManager(PropertyTable* t) noexcept {
  // Static because the current pointer set below refers to it long after this function has
  // returned.
  static constinit memory::jalloc::engines::normal::FreeObjPoolSettings pools{};
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_MEMORY_MANAGER)
  memory::jalloc::engines::normal::FreeObjPoolSettings::current = &pools;
  // Assigned after the macro, so 100 is the engine's threshold whatever registration did, until
  // validateTlhThreshold stores a parsed value. Moving this into parsing or later would overwrite
  // the user's choice.
  smallEngineSettings.allocationThreshold = 100;
  smallEngineSettings.multiprocessor = os::OSInfo::isMultiprocessor();
  memory::jalloc::engines::small::SmallEngineSettings::current = &smallEngineSettings;
  ok &= UnbuiltFeatureOptions::registerWorkingSetReport(t);
  return ok;
}

bool registerSignals(PropertyTable* t) noexcept {
  using signals::SignalSettings;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_SIGNALS)
  return ok;
}

bool registerStackTraces(PropertyTable* t) noexcept {
  using excepts::stacktrace::StackTraceSettings;
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_STACK_TRACES)
  return ok;
}

bool registerThreads(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_THREADS)
  return ok;
}

bool registerTimeZone(PropertyTable* t) noexcept {
  return t->defineStringOption("user.timezone", &options.userTimezone, "", nullptr, "", true);
}

// Hands the values the other subsystems read from their own records over
// to them once the options are final.
void publishSettings() noexcept {
  // These are one-time assignments made at the end of initProperties, so changing an option
  // variable afterwards does not reach the other subsystems.
  thread::ThreadSettings::testingHookDll = options.testingHookDll;
  jit::JitSettings::compilerOptions = options.jitCompilerOptions;
  jit::JitSettings::progressFile = options.jitProgressFile;
  // A missing boot class path is published as an empty string, which spares its readers a null
  // test.
  classload::bootclassload::BootClassPathOptions::bootClassPath =
      VMOptions::builtBootClassPath() != nullptr ? VMOptions::builtBootClassPath() : "";
  classload::bootclassload::BootClassPathOptions::javaHome = VMOptions::runtimeDirectory();
  classload::bootclassload::BootClassPathOptions::nativeLibraryDirectory =
      VMOptions::nativeLibraryDirectory();
  filesys::vfs::VfsSettings::javaHome = VMOptions::runtimeDirectory();
  // The class library's libraries, unless a test named its own directory.
  if (classload::nativelibs::NativeLibrarySettings::directory == nullptr) {
    classload::nativelibs::NativeLibrarySettings::directory = VMOptions::nativeLibraryDirectory();
  }
  excepts::ExceptionSettings::noStackTrace = VMOptions::noStackTrace();
}

}  // namespace

// ---- The table ------------------------------------------------------------------------

PropertyTable& VMOptions::properties() noexcept {
  return table;
}

bool VMOptions::parseSize(const char* text, std::uint64_t* out) noexcept {
  // The output is written on success alone, so a caller's default survives refused text. "64m"
  // gives 64 << 20 = 67108864.
  if (text == nullptr || *text == '\0') return false;
  std::uint64_t n = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    // Tests for overflow before multiplying. With n at 1844674407370955161 a further digit 5 still
    // fits, giving the largest 64-bit value, and a 6 is refused.
    if (n > (~std::uint64_t{0} - digit) / 10) return false;
    n = n * 10 + digit;
  }
  // Refuses text without a leading digit, such as "k" or "-5".
  if (p == text) return false;
  int shift = 0;
  switch (*p) {
    case '\0':
      break;
    case 'k':
    case 'K':
      shift = 10;
      break;
    case 'm':
    case 'M':
      shift = 20;
      break;
    case 'g':
    case 'G':
      shift = 30;
      break;
    default:
      return false;
  }
  if (shift != 0) {
    // The suffix must be the last character, so "1mb" is refused.
    if (p[1] != '\0') return false;
    // The shift must not push bits out at the top: with "g" the largest number accepted is
    // 17179869183, which is 2 to the 34th minus 1.
    if (n > (~std::uint64_t{0} >> shift)) return false;
    n <<= shift;
  }
  *out = n;
  return true;
}

bool VMOptions::parseBoolean(const char* text) noexcept {
  // An option given without a value counts as switched on. Apart from "false" in any case, every
  // other text is true as well, including "0" and "no".
  if (text == nullptr || *text == '\0') return true;
  return ::strcasecmp(text, "FALSE") != 0;
}

void VMOptions::m2DefineProperty(const char* name, const char* value) noexcept {
  // Failure is reported as a runtime error and not returned, so callers get no result to test.
  if (!table.setProperty(name, value, OptionOrigin::kKernel)) {
    QKRN_RUNTIME_ERROR("Failed to set system property %s", name);
  }
}

const char* VMOptions::getProperty(const char* name) noexcept {
  return table.getProperty(name);
}

// ---- Option groups -----------------------------------------------------------------

bool VMOptions::registerOptions(PropertyTable* t) noexcept {
  // The groups in their fixed order; groups whose options have no variable
  // in this kernel yet register nothing.
  bool ok = ClassLoaderOptions::registerOptions(t);
  // The results are combined with &= and not &&, so the later groups are still registered after
  // one has failed, and the failure shows in the final result.
  ok &= registerClassPathOptions(t);
  ok &= registerChecks(t);
  ok &= registerFileSystem(t);
  ok &= registerCollector(t);
  ok &= registerMemoryPolicy(t);
  ok &= registerDiagnostics(t);
  ok &= registerJit(t);
  ok &= defineInstallationPaths(t);
  ok &= registerLoadErrors(t);
  ok &= registerMemoryManager(t);
  ok &= RuntimeKindOptions::registerOptions(t);
  ok &= registerSignals(t);
  ok &= registerStackTraces(t);
  ok &= UnbuiltFeatureOptions::registerStartupAccelerator(t);
  ok &= registerThreads(t);
  ok &= registerUsageList(t);
  ok &= registerVirtualClassFiles(t);
  ok &= registerTimeZone(t);
  return ok;
}

bool VMOptions::vcfDisableRtJar() noexcept {
  return options.vcfDisableRtJar;
}

bool VMOptions::showLoadErrors() noexcept {
  return options.showLoadErrors;
}
void VMOptions::setShowLoadErrors(bool show) noexcept {
  options.showLoadErrors = show;
}
const char* VMOptions::runtimeErrorMessage() noexcept {
  return options.runtimeErrorMessage;
}
void VMOptions::setRuntimeErrorMessage(const char* text) noexcept {
  // The old message is released before the new text is copied, so the argument must not be the
  // pointer that runtimeErrorMessage() returned. A null text removes the message.
  if (options.runtimeErrorMessage != nullptr) allocator()->release(options.runtimeErrorMessage);
  options.runtimeErrorMessage = text == nullptr ? nullptr : allocator()->duplicate(text);
}
bool VMOptions::maxFdLimit() noexcept {
  return options.maxFdLimit;
}
void VMOptions::setMaxFdLimit(bool raise) noexcept {
  options.maxFdLimit = raise;
}

// ---- Settings with origin rules ----------------------------------------------------

void VMOptions::setStackSize(std::uint64_t size, OptionOrigin origin) noexcept {
  // Sizes from late configuration records are ignored altogether.
  if (origin == OptionOrigin::kConfigLater) return;
  // Sizes beyond 32 bits are cut to the largest 32-bit value, since a plain cast would turn 4 GB
  // into 0.
  const auto value = static_cast<std::uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  // The size can grow but not shrink: after 1 MB, a request for 512 KB changes nothing whatever
  // its origin, and neither does 0.
  if (value > startup.stackSize) {
    startup.stackSize = value;
    thread::ThreadSettings::stackSize = value;
  }
}

std::uint64_t VMOptions::stackSize() noexcept {
  return startup.stackSize;
}

void VMOptions::setHeapLimit(std::uint64_t size, OptionOrigin origin) noexcept {
  // The origin travels as its number, so reordering the OptionOrigin enumerators changes what
  // MemorySettings receives.
  memory::rtalloc::MemorySettings::setHeapLimit(size, static_cast<std::uint32_t>(origin));
}

// ---- Start-up options --------------------------------------------------------------

void VMOptions::setStartupOptions(const char* const* vector, const char* mainClassName,
                                  bool multiApplication, bool service,
                                  const char* serviceName) noexcept {
  // The pointers are stored without copying. The vector and the class name must stay valid at
  // least until initProperties has parsed the one and converted the other.
  startup.vector = vector;
  startup.mainClass = mainClassName;
  startup.multiApplication = multiApplication;
  // Without multiApplication the service arguments are ignored, and ntService keeps the value it
  // had.
  if (multiApplication) {
    startup.ntService = service;
    if (serviceName != nullptr) setServiceName(serviceName);
  }
}

const char* const* VMOptions::startupOptionVector() noexcept {
  return startup.vector;
}
const char* VMOptions::startupMainClass() noexcept {
  return startup.mainClass;
}
const char* VMOptions::launcherMainClass() noexcept {
  return startup.launcherMainClass;
}
bool VMOptions::multiApplication() noexcept {
  return startup.multiApplication;
}
bool VMOptions::ntService() noexcept {
  return startup.ntService;
}
void VMOptions::setNtService(bool service) noexcept {
  startup.ntService = service;
}

// ---- Start-up steps --------------------------------------------------------------------

bool VMOptions::init() noexcept {
  // Must run before initProperties, which tests this flag at its end and would otherwise fail
  // because of an earlier run.
  table.setRegistrationFailed(false);
  memory::rtalloc::MemorySettings::heapLimitSource = 0;
  // Readies the two static buffers before configuration records or the path building steps can use
  // them.
  classPathBuffer()->init();
  bootClassPathBuffer()->init();
  return true;
}

bool VMOptions::initProperties() noexcept {
  // Held until the function returns. dumpProperties enters the same lock again from this thread,
  // so it has to be a lock that its owner can enter twice.
  os::CriticalSectionGuard guard(table.lock());
  // The steps sit in a lambda so that each can stop with a plain return and still reach the shared
  // tail below, where the failure is reported.
  bool ok = [&]() noexcept {
    // The standard properties come before any parsing because a validator may read them, as
    // validateCdToUserDir does with "user.dir".
    defineStandardProperties(&table);
    // The options must be known to the table before the configurations and the start-up vector
    // below supply their values.
    if (!registerOptions(&table)) return false;
    table.setProperty("sun.nio.MaxDirectMemorySize", "-1", OptionOrigin::kKernel);
    // The chain stops at the first failure, and its order matters: the temporary directory has to
    // exist before it can be put in front of the library path.
    if (!initTempDirectory(&table) || !prependTempDirToLibraryPath() ||
        !defineLibraryPath(&table) || !definePlatformProperties(&table)) {
      return false;
    }
    // The late configuration records of every registered component (the
    // executable's last), then the other sources in order.
    if (!bincomps::Loader::applyAllConfigurations()) return false;
    if (!VMOptionsParser::parseStartupOptions(startup.vector, &table)) return false;
    if (!defineEncodingProperties(&table)) return false;
    // Tested after both the configurations and the start-up options have been applied, because
    // either may set this variable.
    if (!options.vcfDisableUseJavaUtilZip) {
      table.setProperty("useJavaUtilZip", "", OptionOrigin::kKernel);
    }
    if (!buildClassPath(&table) || !buildBootClassPath(&table)) return false;
    if (startup.mainClass != nullptr) {
      // A second run in the same process replaces the copy made by the first.
      if (startup.launcherMainClass != nullptr) allocator()->release(startup.launcherMainClass);
      startup.launcherMainClass = allocator()->duplicate(startup.mainClass);
      if (startup.launcherMainClass == nullptr) return false;
      // Turns "com.example.Main" into "com/example/Main" in the owned copy; startup.mainClass
      // keeps its dots.
      for (char* c = startup.launcherMainClass; *c != '\0'; ++c) {
        if (*c == '.') *c = '/';
      }
    }
    defineJavaCommand(&table);
    RuntimeKindOptions::finish();
    // By now every step of the lambda that can return false has succeeded.
    if (VMOptionsParser::bannerRequested()) printVersionBanner();
    // The threshold is the number of reflective calls after which the class library switches from
    // native accessors to generated ones. The largest int puts that switch practically out of
    // reach.
    table.setProperty("sun.reflect.inflationThreshold", "2147483647", OptionOrigin::kKernel);
    return true;
  }();
  // Covers failures recorded in the table that no step returned; several setProperty results above
  // are not tested.
  ok = ok && !table.registrationFailed();
  if (ok && options.dumpAllProperties) dumpProperties();
  if (ok) {
    // Nothing is published after a failure, so the other subsystems keep the values they had.
    publishSettings();
    os::LibraryLinkFarm::setDirectories(tempDirectory(), nativeLibraryDirectory());
  } else {
    ErrorOutput::print("System properties cannot be initialized");
  }
  return ok;
}

void VMOptions::dumpProperties() noexcept {
  // The whole dump is built in memory first, so the complete text is still at hand if the file
  // cannot be written.
  util::BStringBuffer text;
  text.append("Defined system properties:\n");
  {
    // The inner block limits this guard to the walk over the table; the file work below does not
    // need it.
    os::CriticalSectionGuard guard(table.lock());
    table.forEach([&](const PropertyEntry& e) {
      // A property that was specified without a value is listed by name alone, and one with
      // neither is left out.
      if (e.value != nullptr) {
        text.appendFormat("  -D%s=%s\n", e.name, e.value);
      } else if (e.specified) {
        text.appendFormat("  %s\n", e.name);
      }
    });
  }
  text.append("\nExplicitly set VM options and vex system properties:\n");
  text.append(ExplicitSettingsLog::text());
  constexpr const char* kDumpFile = "vex.properties.dump";
  const int fd = os::OSFile::openOutputFile(kDumpFile, nullptr);
  bool written = fd >= 0;
  const char* bytes = text.chars();
  std::size_t left = static_cast<std::size_t>(text.getLen());
  // write may accept part of the text: if 4096 of 5000 bytes go out, the next round sends the
  // other 904. An interrupted call is repeated, and a result of 0 counts as failure so that the
  // loop cannot spin.
  while (written && left > 0) {
    const ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) {
      bytes += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // Some file systems report a failed write as late as close, so its result counts too.
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    ErrorOutput::printf("Failed to create %s. Tried to print there: %s\n", kDumpFile, text.chars());
  }
  // Must follow the fallback message, which still prints from this buffer.
  text.free();
}

void VMOptions::resetPropertiesForTesting() noexcept {
  table.clear();
  resetClassPathOptionsForTesting();
  VMOptionsParser::resetForTesting();
  AssertionDirectives::resetForTesting();
  ExplicitSettingsLog::resetForTesting();
  // Released before the assignment below, which would otherwise drop the last pointer to it.
  if (startup.launcherMainClass != nullptr) allocator()->release(startup.launcherMainClass);
  startup = StartupSettings{};
  // ThreadSettings holds its own copy, which clearing startup does not reach, and setStackSize
  // would leave it alone until a larger size arrived.
  thread::ThreadSettings::stackSize = 0;
  // These strings are released while options still points to them; the assignment after the loop
  // overwrites the pointers.
  for (char** slot :
       {&options.runtimeErrorMessage, &options.testingHookDll, &options.jitCompilerOptions,
        &options.jitProgressFile, &options.userTimezone}) {
    if (*slot != nullptr) allocator()->release(*slot);
    *slot = nullptr;
  }
  // Brings back the defaults, including those that are true, such as maxFdLimit and
  // singleTrapPage.
  options = OptionVariables{};
}

bool VMOptions::checkJava() noexcept {
  return options.checkJava;
}

}  // namespace qkrn::vmopts

namespace qkrn::vmopts {

namespace {
// clang-format off
#define QVM_VEX_INFO_B(name, variable, dflt, inverted, validator, owner, help) \
  {name, "boolean", #dflt, inverted, owner, help},
// The default is turned into text by the preprocessor, so 100 in the list becomes "100". The
// variable and the validator are dropped, which lets this table compile without either being in
// scope.
#define QVM_VEX_INFO_I(name, variable, dflt, validator, owner, help) \
  {name, "integer", #dflt, false, owner, help},
// Stringizing keeps the quotes of a string literal, so an empty default appears in the catalogue
// as two quote characters and not as empty text.
#define QVM_VEX_INFO_S(name, variable, dflt, validator, owner, help) \
  {name, "string", #dflt, false, owner, help},
// clang-format on
constexpr VexPropertyInfo kVexProperties[] = {
    QVM_VEX_ALL(QVM_VEX_INFO_B, QVM_VEX_INFO_I, QVM_VEX_INFO_S)};
#undef QVM_VEX_INFO_B
#undef QVM_VEX_INFO_I
#undef QVM_VEX_INFO_S
}  // namespace

// The count is written unconditionally, so the pointer must not be null. The returned array is
// static, stays valid for the life of the process and must not be released.
const VexPropertyInfo* VexPropertyCatalogue::entries(std::size_t* count) noexcept {
  *count = std::size(kVexProperties);
  return kVexProperties;
}

}  // namespace qkrn::vmopts

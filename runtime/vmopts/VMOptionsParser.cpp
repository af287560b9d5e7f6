/*
 * Turns the text of start-up options into properties of the table and into settings kept in static
 * records. An option goes through parseOption, which works on a private copy and sends "-D" texts
 * to defineFromD and the others to parseVMOption. parseStartupOptions feeds it the invocation
 * options, then VEXVMPROP, then the command line, so setInvocationOptions has to come first.
 * parseOptionString holds the table lock around its work; parseStartupOptions takes none itself.
 * The rest settles the run-time kind, with finish as the last step, and registers the class-loader
 * options, whose validators share the parser's verification mode.
 */
#include "runtime/vmopts/VMOptionsParser.h"

#include <cctype>
#include <cstring>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/os/OSInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/Tokenizer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"

#include "runtime/vmopts/VexProperties.def"

namespace qkrn::vmopts {

namespace {

using errorhandling::report::ErrorOutput;

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// State gathered while options are parsed. The agents list and commandJar are owned here and
// released by resetForTesting; invocation is only borrowed from the caller of
// setInvocationOptions.
struct ParserSettings {
  bool launchedByBytecodeLauncher;
  bool trialRun;
  bool bannerRequested;
  bool versionOnly;
  bool managementRequested;
  bool smpOptimizations;
  JavaAgentEntry* agents;
  const VMOptionsParser::InvocationOptions* invocation;
  char* commandJar;  // -XXvex.jarfile=: the jar qrun -jar runs, or null
};
constinit ParserSettings settings{};

bool startsWith(const char* text, const char* prefix) noexcept {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// hasValue: the option gave a separator (the log then shows "=value").
bool setOptionProperty(const char* name, const char* value, bool hasValue, OptionOrigin origin,
                       PropertyTable* table) noexcept {
  // Any name with this prefix counts, such as com.sun.management.jmxremote, and the flag stays set
  // even if the table then refuses the property.
  if (startsWith(name, "com.sun.management")) settings.managementRequested = true;
  if (startsWith(name, "vex.")) ExplicitSettingsLog::addProperty(name, hasValue ? value : nullptr);
  if (!table->setProperty(name, value, origin)) {
    ErrorOutput::printf("Failed to set property %s", name);
    return false;
  }
  return true;
}

// text is the private copy after "-D"; it may be cut in place.
bool defineFromD(char* text, bincomps::ComponentDescriptor* cd, OptionOrigin origin,
                 PropertyTable* table) noexcept {
  // The first separator found ends the name. "-Durl:x=y" from the environment defines url as
  // "x=y"; from the command line, where ':' is an ordinary character, it defines "url:x" as "y".
  const bool colonSplits = origin == OptionOrigin::kConfigAtStartup ||
                           origin == OptionOrigin::kConfigLater ||
                           origin == OptionOrigin::kEnvironment;
  char* separator = std::strpbrk(text, colonSplits ? "=:" : "=");
  // "-Dname" alone defines the property with an empty value, and the log shows it without "=".
  if (separator == nullptr) return setOptionProperty(text, "", false, origin, table);
  *separator = '\0';
  util::BStringBuffer value;
  const bool fromComponent =
      origin == OptionOrigin::kConfigAtStartup || origin == OptionOrigin::kConfigLater;
  // Only a component's configuration has a component directory to expand; an environment or
  // command-line value is expanded without one.
  VMOptions::expandMacros(fromComponent ? cd : nullptr, separator + 1, &value);
  const bool result = setOptionProperty(text, value.chars(), true, origin, table);
  value.free();
  return result;
}

bool parseSizeOption(const char* text, std::uint64_t* size) noexcept {
  return VMOptions::parseSize(text, size);
}

// Cuts at the first '=' only: "agent.jar=port=5" gives the path "agent.jar" and the options
// "port=5". Without '=' the options are an empty string, not null. On a failed allocation whatever
// was obtained is released and the list stays unchanged.
bool addJavaAgent(const char* text) noexcept {
  const char* equals = std::strchr(text, '=');
  const std::size_t pathLength =
      equals == nullptr ? std::strlen(text) : static_cast<std::size_t>(equals - text);
  auto* entry = static_cast<JavaAgentEntry*>(allocator()->allocate(sizeof(JavaAgentEntry)));
  if (entry == nullptr) return false;
  auto* path = static_cast<char*>(allocator()->allocate(pathLength + 1));
  char* options = allocator()->duplicate(equals == nullptr ? "" : equals + 1);
  if (path == nullptr || options == nullptr) {
    if (path != nullptr) allocator()->release(path);
    if (options != nullptr) allocator()->release(options);
    allocator()->release(entry);
    return false;
  }
  std::memcpy(path, text, pathLength);
  path[pathLength] = '\0';
  *entry = JavaAgentEntry{path, options, nullptr};
  // Appends at the end so that the agents keep the order in which they were given. Walking the
  // links rather than the entries lets an empty list take the same path.
  JavaAgentEntry** tail = &settings.agents;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
  return true;
}

bool parseAssertionDirective(const char* option, bool ignoreUnrecognized) noexcept {
  return VMOptions::parseAssertionDirective(option, ignoreUnrecognized);
}

bool parseVMOption(const char* option, bool ignoreUnrecognized, OptionOrigin origin,
                   PropertyTable* table) noexcept {
  // Logged before the option is recognised, so ignored and unknown ones appear in the log too; the
  // "-XXvex." ones are left out.
  if (!startsWith(option, "-XXvex.")) ExplicitSettingsLog::addOption(option);
  static constexpr const char* kAssertionPrefixes[] = {
      "-ea",  "-da",  "-enableassertions",       "-disableassertions",
      "-esa", "-dsa", "-enablesystemassertions", "-disablesystemassertions"};
  for (const char* prefix : kAssertionPrefixes) {
    if (startsWith(option, prefix)) return parseAssertionDirective(option, ignoreUnrecognized);
  }
  if (startsWith(option, "-dll:")) {
    const char* mapping = option + 5;
    // Split at the first ':'; none, or one as the first character, ignores
    // the option.
    const char* colon = std::strchr(mapping, ':');
    if (colon != nullptr && colon != mapping) {
      util::BStringBuffer name;
      name.append(mapping, static_cast<std::size_t>(colon - mapping));
      const bool defined = bincomps::ClassToDllMapping::define(name.chars(), colon + 1);
      name.free();
      if (!defined) QKRN_OUT_OF_MEMORY("Not enough memory to define class-to-DLL mapping");
    }
    return true;
  }
  // Every form that starts this way, "/a:" and "/p:" included, gets the message and is then
  // skipped; the result is true, so parsing goes on.
  if (startsWith(option, "-Xbootclasspath")) {
    ErrorOutput::printf(
        "-Xbootclasspath is not yet supported by Corvantis VEX. \n"
        "If your appication cannot work without it, \n"
        "please contact the Corvantis VEX support team.");
    return true;
  }
  std::uint64_t size = 0;
  if (startsWith(option, "-Xss")) {
    // A size that cannot be parsed leaves the setting alone and is not an error, here and for -Xmx
    // and MaxDirectMemorySize below.
    if (!parseSizeOption(option + 4, &size)) return true;
    // The limit is the largest signed 32-bit value: 2147483647 passes, 2147483648 is refused. The
    // false result ends parseStartupOptions when the option came from the command line.
    if (size > 2147483647u) {
      ErrorOutput::print("Stack size specified in -Xss option is too large");
      return false;
    }
    VMOptions::setStackSize(size, origin);
    return true;
  }
  if (startsWith(option, "-Xmx")) {
    if (parseSizeOption(option + 4, &size)) VMOptions::setHeapLimit(size, origin);
    return true;
  }
  // Mode 1 stands for all and 2 for none, the same numbers the property validators further down
  // use. The mode carries no origin, so whichever setting is processed last wins.
  if (startsWith(option, "-Xverify:all")) {
    VMOptionsParser::setVerificationMode(1);
    return true;
  }
  if (startsWith(option, "-Xverify:none")) {
    VMOptionsParser::setVerificationMode(2);
    return true;
  }
  if (startsWith(option, "-verbose:gc")) {
    memory::gc::GCSettings::current.verbose = true;
    return true;
  }
  // Asks for the banner as -showversion does, but also sets versionOnly, which -showversion leaves
  // as it is.
  if (startsWith(option, "-version")) {
    settings.bannerRequested = true;
    settings.versionOnly = true;
    return true;
  }
  if (startsWith(option, "-showversion")) {
    settings.bannerRequested = true;
    return true;
  }
  if (startsWith(option, "-XXvex.qjavaXX")) {
    settings.launchedByBytecodeLauncher = true;
    return true;
  }
  if (startsWith(option, "-XXvex.jarfile=")) {
    // qrun -jar FILE: sun.java.command names the jar, as java's does.
    if (settings.commandJar != nullptr) allocator()->release(settings.commandJar);
    // The copy is needed because option points into parseOption's temporary text, which is
    // released on return. A repeated option replaces the jar, its old text having been released
    // above.
    settings.commandJar = allocator()->duplicate(option + 15);
    return true;
  }
  if (startsWith(option, "-XXvex.stagebay.trial.runXX")) {
    settings.trialRun = true;
    return true;
  }
  if (startsWith(option, "-XX:MaxDirectMemorySize=")) {
    if (!parseSizeOption(option + 24, &size)) return true;
    util::BStringBuffer text;
    // The largest 64-bit value, 18446744073709551615, is written as "-1"; other sizes are written
    // in plain decimal.
    if (size == ~std::uint64_t{0}) {
      text.append("-1");
    } else {
      text.appendFormat("%zu", static_cast<std::size_t>(size));
    }
    // Stored with the kernel's origin, the last in OptionOrigin, whatever source the option itself
    // came from.
    table->setProperty("sun.nio.MaxDirectMemorySize", text.chars(), OptionOrigin::kKernel);
    text.free();
    return true;
  }
  if (startsWith(option, "-Xrt:") || startsWith(option, "-Xrt=")) {
    // Counts only once "-XXvex.qjavaXX" has been seen, so that option has to come earlier in the
    // sequence; otherwise the kind is skipped without a message. When it counts, an unknown kind
    // name makes the option fail.
    if (!settings.launchedByBytecodeLauncher) return true;
    return RuntimeKindOptions::set(option + 5, true);
  }
  if (startsWith(option, "-javaagent:")) return addJavaAgent(option + 11);
  // Component, environment and command-line options in this file are parsed with this flag true,
  // so unknown ones pass silently. Only invocation options can get to the launcher names and the
  // error below.
  if (ignoreUnrecognized) return true;
  static constexpr const char* kLauncherOptions[] = {"-Xenduser", "-Xcachedir", "-Xcompile",
                                                     "-Xuseprj",  "-Xgui",      "-Xms"};
  for (const char* prefix : kLauncherOptions) {
    if (startsWith(option, prefix)) return true;
  }
  ErrorOutput::printf("Unrecognized option: %s", option);
  return false;
}

}  // namespace

bool VMOptionsParser::parseOption(const char* text, bool ignoreUnrecognized,
                                  bincomps::ComponentDescriptor* cd, OptionOrigin origin,
                                  PropertyTable* table) noexcept {
  if (text == nullptr) return false;
  // defineFromD writes a terminator into the text, so it must not get the caller's constant
  // string. The copy lives only for this call; anything kept longer has to be duplicated, as
  // commandJar is.
  char* copy = allocator()->duplicate(text);
  if (copy == nullptr) return false;
  const bool result = startsWith(copy, "-D")
                          ? defineFromD(copy + 2, cd, origin, table)
                          : parseVMOption(copy, ignoreUnrecognized, origin, table);
  allocator()->release(copy);
  return result;
}

// Splits at spaces and tabs, so "-Da=b c" is two options, "-Da=b" and the unrecognised "c", which
// is ignored. The first failure ends the loop, and the options before it stay in effect. No lock
// is taken here; parseOptionString is the variant that takes it.
bool VMOptionsParser::parseOptionStringUnlocked(const char* text, bincomps::ComponentDescriptor* cd,
                                                OptionOrigin origin,
                                                PropertyTable* table) noexcept {
  util::Tokenizer tokens;
  tokens.init(text, " \t");
  bool result = true;
  while (result && tokens.hasMoreTokens()) {
    result = parseOption(tokens.nextToken(), true, cd, origin, table);
  }
  tokens.free();
  return result;
}

bool VMOptionsParser::parseOptionString(const char* text, bincomps::ComponentDescriptor* cd,
                                        OptionOrigin origin) noexcept {
  PropertyTable& table = VMOptions::properties();
  // Held for the whole string, so another thread that takes the table lock does not see half of
  // the options applied.
  os::CriticalSectionGuard guard(table.lock());
  return parseOptionStringUnlocked(text, cd, origin, &table);
}

// Success when the variable is unset or when VEXVMPROP is switched off. The switch has to be set
// before this runs, as it is read only once here.
bool VMOptionsParser::parseEnvironment(PropertyTable* table) noexcept {
  if (VMOptions::ignoreVexVmProp()) return true;
  util::BStringBuffer value;
  bool result = true;
  if (os::OSEnvironment::getenv("VEXVMPROP", &value)) {
    result = parseOptionStringUnlocked(value.chars(), nullptr, OptionOrigin::kEnvironment, table);
  }
  value.free();
  return result;
}

// Source order matters for settings without an origin: "-Xverify:none" in VEXVMPROP replaces an
// invocation option's "-Xverify:all", and the command line can replace both. The vector ends with
// a null pointer; a null vector means no command-line options.
bool VMOptionsParser::parseStartupOptions(const char* const* vector,
                                          PropertyTable* table) noexcept {
  if (const InvocationOptions* invocation = settings.invocation) {
    for (std::int32_t i = 0; i < invocation->count; ++i) {
      // With ignoreUnrecognized set, no failure stops the loop, not even an oversized -Xss, whose
      // message is still printed.
      if (!parseOption(invocation->options[i], invocation->ignoreUnrecognized, nullptr,
                       OptionOrigin::kInvocationInterface, table) &&
          !invocation->ignoreUnrecognized) {
        return false;
      }
    }
  }
  if (!parseEnvironment(table)) return false;
  if (vector != nullptr) {
    for (const char* const* option = vector; *option != nullptr; ++option) {
      if (!parseOption(*option, true, nullptr, OptionOrigin::kCommandLine, table)) return false;
    }
  }
  return true;
}

// Keeps the pointer, not a copy: the structure and its option texts must stay alive until
// parseStartupOptions has run. Null means there are no invocation options.
void VMOptionsParser::setInvocationOptions(const InvocationOptions* options) noexcept {
  settings.invocation = options;
}

bool VMOptionsParser::launchedByBytecodeLauncher() noexcept {
  return settings.launchedByBytecodeLauncher;
}
const char* VMOptionsParser::commandJar() noexcept {
  return settings.commandJar;
}
bool VMOptionsParser::trialRun() noexcept {
  return settings.trialRun;
}
bool VMOptionsParser::bannerRequested() noexcept {
  return settings.bannerRequested;
}
void VMOptionsParser::setBannerRequested(bool requested) noexcept {
  settings.bannerRequested = requested;
}
bool VMOptionsParser::versionOnly() noexcept {
  return settings.versionOnly;
}
void VMOptionsParser::setVersionOnly(bool only) noexcept {
  settings.versionOnly = only;
}
bool VMOptionsParser::managementRequested() noexcept {
  return settings.managementRequested;
}
// The list remains the parser's; its entries must not be used after resetForTesting.
const JavaAgentEntry* VMOptionsParser::javaAgents() noexcept {
  return settings.agents;
}

// Reading one of the two copies is enough, as setVerificationMode writes both.
std::int32_t VMOptionsParser::verificationMode() noexcept {
  return classload::ClassLoadingSettings::verificationMode;
}
// The class road and the compiler's arguments both read the mode.
void VMOptionsParser::setVerificationMode(std::int32_t mode) noexcept {
  classload::ClassLoadingSettings::verificationMode = mode;
  jit::JitSettings::verifyMode = mode;
}

// The head moves on before an entry is released, since next lies inside it. Owned texts go before
// the record is overwritten, which would lose their pointers; the borrowed invocation pointer is
// just dropped. The run-time kind lives in VMOptions and is not touched.
void VMOptionsParser::resetForTesting() noexcept {
  while (JavaAgentEntry* entry = settings.agents) {
    settings.agents = entry->next;
    allocator()->release(entry->path);
    allocator()->release(entry->options);
    allocator()->release(entry);
  }
  if (settings.commandJar != nullptr) allocator()->release(settings.commandJar);
  settings = ParserSettings{};
  setVerificationMode(0);
}

// ---- Run-time kind ------------------------------------------------------------------

bool RuntimeKindOptions::set(const char* name, bool explicitRequest) noexcept {
  // At most 16 characters, so that the upper-case copy and its terminator fit into upper.
  if (name == nullptr || std::strlen(name) > 16) return false;
  char upper[17];
  std::size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  upper[i] = '\0';
  RuntimeKind kind;
  if (std::strcmp(upper, "CLASSIC") == 0) {
    kind = RuntimeKind::kClassic;
  } else if (std::strcmp(upper, "DESKTOP") == 0) {
    kind = RuntimeKind::kDesktop;
  } else if (std::strcmp(upper, "SERVER") == 0) {
    kind = RuntimeKind::kServer;
  } else {
    return false;
  }
  const RuntimeKind current = VMOptions::runtimeKind();
  // An explicit request can only raise the kind, in the order classic, desktop, server: with
  // server current, "-Xrt:classic" changes nothing and still succeeds.
  if (explicitRequest) {
    if (kind > current) VMOptions::setRuntimeKind(kind);
    return true;
  }
  // A property can only lower the kind or set the first one: with desktop current, "classic" is
  // taken and "server" is refused. The test for kNone is needed because every real kind is greater
  // than it.
  if (current == RuntimeKind::kNone || kind <= current) {
    VMOptions::setRuntimeKind(kind);
    return true;
  }
  return false;
}

// Run after the kind requests: desktop becomes the kind when none was made, and a later "server"
// property would then be refused. On a single-processor machine the optimisation flag keeps its
// earlier value.
void RuntimeKindOptions::finish() noexcept {
  if (VMOptions::runtimeKind() == RuntimeKind::kNone) {
    VMOptions::setRuntimeKind(RuntimeKind::kDesktop);
  }
  if (!os::OSInfo::isMultiprocessor()) return;
  switch (VMOptions::runtimeKind()) {
    case RuntimeKind::kDesktop:
      settings.smpOptimizations = os::OSInfo::physicalProcessors() <= 1;
      break;
    case RuntimeKind::kServer:
      settings.smpOptimizations = true;
      break;
    // Classic ends up here and leaves the flag alone; kNone was replaced above.
    default:
      break;
  }
}

bool RuntimeKindOptions::smpOptimizations() noexcept {
  return settings.smpOptimizations;
}
void RuntimeKindOptions::setSmpOptimizationsForTesting(bool on) noexcept {
  settings.smpOptimizations = on;
}

const char* RuntimeKindOptions::kindName(RuntimeKind kind) noexcept {
  switch (kind) {
    case RuntimeKind::kNone:
      return "Auto-detect";
    case RuntimeKind::kClassic:
      return "Classic";
    case RuntimeKind::kDesktop:
      return "Desktop";
    case RuntimeKind::kServer:
      return "Server";
  }
  // Reached only by a number outside the enumeration, for example one cast from an integer.
  return "???";
}

namespace {
constinit char* runtimeKindOption = nullptr;

// Passes explicitRequest as false, so the lowering rule of set applies. A misspelt name, or a kind
// above the current one, gives a warning and leaves the kind as it is; the result is true either
// way, so a bad value is not a failure.
bool validateRuntimeKind(const char* value, OptionOrigin) noexcept {
  if (!RuntimeKindOptions::set(value, false)) {
    ErrorOutput::printf(
        "Warning: Property setting -D%s=%s is ignored: incorrect property value specified\n",
        "vex.rt", value == nullptr ? "" : value);
  }
  return true;
}
}  // namespace

bool RuntimeKindOptions::registerOptions(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_RUNTIME_KIND)
  return ok;
}

// ---- Class-loader options ----------------------------------------------------------------

namespace {
struct ClassLoaderOptionValues {
  bool logDlls;
  bool suppressClassDuplicationError;
  bool provideAotClassesForUrlClassLoader;
  char* aotPackageExcluded;
  bool verifyAll;
  bool verifyNone;
};
constinit ClassLoaderOptionValues classLoaderOptions{};
// The absent-type resolution's settings: "vex.print.reflstub.resolution"
// here, the usage-list group's options in the registry.
constinit classload::resolve::AbsentTypesSettings absentTypesRecord{};
// The class-file parser reads its settings through this record once the
// options are registered.
constinit classload::classfile::ClassFileSettings classFileSettings{};

// A false value does nothing, so it cannot undo a mode chosen earlier, for example by
// "-Xverify:all". The same holds for validateVerifyNone.
bool validateVerifyAll(bool value, OptionOrigin) noexcept {
  if (value) VMOptionsParser::setVerificationMode(1);
  return true;
}
bool validateVerifyNone(bool value, OptionOrigin) noexcept {
  if (value) VMOptionsParser::setVerificationMode(2);
  return true;
}
}  // namespace

bool ClassLoaderOptions::registerOptions(PropertyTable* t) noexcept {
  auto& o = classLoaderOptions;
  // The class-file parser and the class loader each keep their own copy of the version code. It is
  // taken only at this point, so initVersion has to run earlier for it to arrive; otherwise both
  // keep the values they had.
  if (VMOptions::versionInitialized()) {
    classFileSettings.javaVersionCode = VMOptions::javaVersionCode();
    classload::ClassLoadingSettings::javaVersionCode = VMOptions::javaVersionCode();
  }
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_CLASS_LOADER)
  classload::classfile::ClassFileSettings::current = &classFileSettings;
  return ok;
}

bool ClassLoaderOptions::printReflstubResolution() noexcept {
  return absentTypesRecord.printResolution;
}
// Hands out the record itself, so a change made through the reference shows in
// printReflstubResolution.
classload::resolve::AbsentTypesSettings& ClassLoaderOptions::absentTypesSettings() noexcept {
  return absentTypesRecord;
}

bool ClassLoaderOptions::logDlls() noexcept {
  return classLoaderOptions.logDlls;
}
// Read from the boot class path's own options, not from classLoaderOptions; likewise
// ignoreClassFileVersion below comes from the class-file parser's record.
bool ClassLoaderOptions::logBootClassLoading() noexcept {
  return classload::bootclassload::BootClassPathOptions::logBootClassLoading;
}
bool ClassLoaderOptions::suppressClassDuplicationError() noexcept {
  return classLoaderOptions.suppressClassDuplicationError;
}
bool ClassLoaderOptions::ignoreClassFileVersion() noexcept {
  return classFileSettings.ignoreClassFileVersion;
}

}  // namespace qkrn::vmopts

/*
 * Starts a compiled component: when the component is loaded, it finds its own module, reads the
 * configuration block in its last loadable segment, fills the component's descriptor and hands
 * that to a loader entry, VR_Loader. Control runs from qvm_component_init through onLoad,
 * readConfiguration and start to findLoaderEntry, which picks the module that supplies the loader.
 * The order matters, because the search for the kernel relies on names and product numbers that
 * the configuration left in the shared state. Failures on the way end the process with a message,
 * and on unload the component is unregistered if its loader had accepted it.
 */
#include "startup/ComponentStartup.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/bincomps/ConfigurationRecords.h"
#include "runtime/bincomps/ThisComponent.h"
#include "startup/ComponentFormats.h"

// The component's own tables, resolved by its linker. A component that has no
// such table leaves the reference undefined and reads 0.
#define QVM_OPTIONAL_TABLE(symbol) \
  extern "C" __attribute__((weak, visibility("hidden"))) char symbol[];
// Each symbol is declared as an array, so its bare name already is the table's address. Hidden
// visibility ties the reference to this component; a table of the same name in another loaded
// module cannot satisfy it.
QVM_OPTIONAL_TABLE(VR_TypesTable)
QVM_OPTIONAL_TABLE(VR_GlobalJavaStrings)
QVM_OPTIONAL_TABLE(VR_GlobalJavaStringsInfo)
QVM_OPTIONAL_TABLE(VR_JavaStringChars)
QVM_OPTIONAL_TABLE(VR_ByteStringChars)
QVM_OPTIONAL_TABLE(VR_GlobalByteStringsInfo)
QVM_OPTIONAL_TABLE(VR_NullChecksTable)
QVM_OPTIONAL_TABLE(VR_EmbeddedFileSys)
QVM_OPTIONAL_TABLE(VR_StackTraceInfo)
QVM_OPTIONAL_TABLE(VR_RefArrayDispTable)
QVM_OPTIONAL_TABLE(VR_PrimArrayDispTable)
QVM_OPTIONAL_TABLE(VR_KeyStringDispTable)
QVM_OPTIONAL_TABLE(VR_WorkingSetMap)
#undef QVM_OPTIONAL_TABLE

// A test aid of the kit: a component built to claim another descriptor
// version defines this word.
extern "C" __attribute__((weak, visibility("hidden"))) const uint32_t qvm_kit_descriptor_version;

namespace startup {

namespace {

using qkrn::bincomps::ByteSpan;
using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ConfigurationHeader;
using qkrn::bincomps::ConfigurationRecord;
using qkrn::bincomps::ConfigurationRecords;
using qkrn::bincomps::ConfigurationStatus;

// Counts the terminating zero, so the longest path held is 4,095 characters.
constexpr size_t kPathSize = 4096;
constexpr size_t kMessageSize = 1024;
constexpr uint32_t kDescriptorMagic = 0x53454443;  // "CDES"
constexpr uint32_t kDescriptorVersion = 5;
constexpr char kComponentDirectoryMacro[] = "*{comp.dir}";

// ---- Small string routines ------------------------------------------------

size_t length(const char* s) {
  return std::strlen(s);
}

// At most size - 1 characters, always terminated.
void boundedCopy(char* destination, const char* source, size_t size) {
  // The size must be at least 1, since the terminator is written even when nothing is copied. With
  // size 4, "abcdef" becomes "abc".
  size_t n = 0;
  while (n + 1 < size && source[n] != 0) {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = 0;
}

bool equal(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}
bool startsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, length(prefix)) == 0;
}
bool endsWith(const char* s, char c) {
  // The length test keeps an empty string from being read at index -1.
  const size_t n = length(s);
  return n > 0 && s[n - 1] == c;
}
const char* baseName(const char* path) {
  // The result points into the argument and lives as long as it does: "/a/b.so" gives "b.so", and
  // a path ending in "/" gives an empty string.
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}
// Cuts a path at its last "/": its directory; a path without "/" becomes "".
void cutAtLastSlash(char* path) {
  // Works in place: "/a/b" becomes "/a", and "/a" becomes "". A Path cut this way keeps its old
  // size, which the caller must set again before appending.
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    path[0] = 0;
  } else {
    *slash = 0;
  }
}

// Callers need no null check, since a failed allocation ends the process here.
void* checkedMalloc(size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) ComponentStartup::fatal("Not enough memory for initialization.");
  return p;
}

// The caller owns the copy and releases it with free.
char* duplicate(const char* s) {
  const size_t n = length(s) + 1;
  auto* copy = static_cast<char*>(checkedMalloc(n));
  std::memcpy(copy, s, n);
  return copy;
}

// A path of at most 4,095 characters. Every append is checked: a path that
// would not fit ends the process with "Path is too long: %s".
struct Path {
  // A local Path starts with indeterminate contents, so clear or set must come before the first
  // append. Afterwards size equals the length of text and stays below kPathSize.
  char text[kPathSize];
  size_t size;

  void clear() {
    text[0] = 0;
    size = 0;
  }
  void set(const char* s) {
    clear();
    append(s);
  }
  void append(const char* s) {
    const size_t n = length(s);
    // Leaves room for the terminator. At size 4,000 there are 96 bytes left: 95 more characters
    // fit, 96 are fatal. The subtraction cannot wrap, because size never reaches kPathSize.
    if (n >= kPathSize - size) {
      // The path as far as it would have gone, cut to the message size.
      char attempted[kMessageSize];
      boundedCopy(attempted, text, sizeof attempted);
      const size_t used = length(attempted);
      // If the first part already filled the message, the remaining size is 1 and this adds just
      // the terminator.
      boundedCopy(attempted + used, s, sizeof attempted - used);
      ComponentStartup::fatal("Path is too long: %s", attempted);
    }
    // The extra byte carries the terminator along, so text stays a valid C string after each
    // append.
    std::memcpy(text + size, s, n + 1);
    size += n;
  }
  bool empty() const { return size == 0; }
};

// ---- Module state -----------------------------------------------------------

struct State {
  // Stays false until the loader has returned, so an onUnload that runs during a fatal exit does
  // not try to unregister anything.
  bool loadResult;
  uint32_t productMajor;
  uint32_t productMinor;
  // Null when the configuration has no RTComponent record; the component must then supply
  // VR_Loader itself.
  const char* kernelName;
  const char* profileName;
  // Set by any DLLRedirection record, even one naming another kernel. From then on the profile is
  // no longer searched, and an empty redirected path is fatal.
  bool redirectionSeen;
  // Also the buffer in which the profile search builds its path, so after findLoaderEntry it may
  // hold a path that no redirection gave.
  Path redirectedKernelPath;
  void* mainHandle;
  uint32_t stackLimit;
  const char* vmProperty;
  const char* serviceName;
  bool haveSplash;
  uint32_t splashMinTime;
  const char* splashCloseOnTitle;
  bool splashCloseOnAWTWindow;
  bool splashCloseOnClick;
  const char* ercpWindowingSystem;
  const char* ercpVersion;
  bool multiMain;
};
// Constant initialisation leaves no constructor to run, so the state is usable however early
// onLoad is called, and no later initialiser can wipe what it stored.
constinit State state{};

void* mainHandle() {
  // Opened on first use and kept. The same value serves as the identity of the main program and,
  // read as a link_map, as the head of the module list.
  if (state.mainHandle == nullptr) state.mainHandle = ::dlopen(nullptr, RTLD_LAZY);
  return state.mainHandle;
}

// This component's file: the executable's path for the main program, else
// the name in the dynamic loader's record of the module.
void componentPath(void* handle, Path* out) {
  out->clear();
  // The main program needs its own way because the dynamic loader records an empty name for it.
  if (handle == mainHandle()) {
    const ssize_t n = ::readlink("/proc/self/exe", out->text, kPathSize);
    if (n < 0) {
      ComponentStartup::fatal("Unable to read link /proc/self/exe: %s\n", std::strerror(errno));
    }
    // readlink writes no terminator and may fill the whole buffer. A result of 4,096 bytes is
    // therefore cut to 4,095 to make room for the zero.
    out->size = static_cast<size_t>(n) >= kPathSize ? kPathSize - 1 : static_cast<size_t>(n);
    out->text[out->size] = 0;
    return;
  }
  const char* name = static_cast<const link_map*>(handle)->l_name;
  // With no recorded name the path stays empty, which callers that need a directory must test for.
  if (name != nullptr) {
    boundedCopy(out->text, name, kPathSize);
    out->size = length(out->text);
  }
}

// A path value of the configuration: "*{comp.dir}", the character after it
// (the separator) and the rest become this component's directory, "/" and
// the rest; any other value is copied as it is.
void expandComponentDirectory(void* handle, const char* value, Path* out) {
  if (!startsWith(value, kComponentDirectoryMacro)) {
    out->set(value);
    return;
  }
  const char* rest = value + length(kComponentDirectoryMacro);
  // Skips the separator whatever character it is, but does not step past the terminator when the
  // value ends right after the macro.
  if (*rest != 0) ++rest;
  Path component;
  componentPath(handle, &component);
  if (component.empty()) {
    ComponentStartup::fatal("Error reading configuration: unable to query component path.");
  }
  // For a component /opt/app/bin/run, the value "*{comp.dir}/lib/k.so" becomes
  // "/opt/app/bin/lib/k.so". From here on component.text alone is used, since the cut leaves its
  // size stale.
  cutAtLastSlash(component.text);
  out->set(component.text);
  out->append("/");
  out->append(rest);
}

// ---- The configuration block ------------------------------------------------

struct LastLoadSegment {
  uintptr_t probe;  // an address inside the component
  bool mine;
  uintptr_t address;
  uint64_t size;
};

// The program headers come from the dynamic loader's list, never from the
// image: a non-PIE executable has load bias 0 and no ELF header there.
int findLastLoadSegment(dl_phdr_info* info, size_t, void* data) {
  // Called once for each loaded module. Returning 0 moves on to the next module, and 1 ends the
  // walk as soon as the component's own module has been seen.
  auto* search = static_cast<LastLoadSegment*>(data);
  const ElfW(Phdr)* last = nullptr;
  bool mine = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
    // Comparing the distance from the start avoids an end address that could overflow. For a start
    // of 0x4000 and a size of 0x2000, a probe at 0x5010 lies 0x1010 inside and matches.
    if (search->probe >= start && search->probe - start < header.p_memsz) mine = true;
    // ELF lists loadable segments by ascending address, so the one remembered when the loop ends
    // is also the highest. It need not be the segment that holds the probe.
    last = &header;
  }
  if (!mine) return 0;
  search->mine = true;
  if (last != nullptr) {
    search->address = info->dlpi_addr + last->p_vaddr;
    search->size = last->p_memsz;
  }
  return 1;
}

void readConfiguration(void* handle) {
  // The descriptor belongs to this component, so its address singles out the right module among
  // all those loaded.
  LastLoadSegment segment{reinterpret_cast<uintptr_t>(&VR_ComponentDescriptor), false, 0, 0};
  ::dl_iterate_phdr(findLastLoadSegment, &segment);
  // A module that was never matched and one without a usable segment address are treated alike,
  // before anything is read through the address.
  if (!segment.mine || segment.address == 0) {
    ComponentStartup::fatal("Configuration section not found.");
  }
  const ByteSpan block{reinterpret_cast<const uint8_t*>(segment.address), segment.size};
  ConfigurationHeader header;
  // A block without records counts as a failure too, just like an unreadable header.
  if (ConfigurationRecords::readHeader(block, &header) != ConfigurationStatus::Ok ||
      header.recordCount == 0) {
    ComponentStartup::fatal("%s", ConfigurationRecords::kStartupFailureText);
  }
  // Stored before the kernel is sought, because the name of the installation marker is built from
  // these two numbers.
  state.productMajor = header.productMajor;
  state.productMinor = header.productMinor;
  // Records are applied in the order they are visited, so a repeated record replaces the earlier
  // value. Text values are kept as the pointers that record.text() returned, not copied here, and
  // must stay valid for as long as the state is read.
  const ConfigurationStatus status =
      ConfigurationRecords::forEach(block, [handle](const ConfigurationRecord& record) {
        switch (static_cast<ConfigRecordId>(record.id)) {
          case ConfigRecordId::MultiMain:
            state.multiMain = record.flag();
            break;
          case ConfigRecordId::VEXProfileName:
            state.profileName = record.text();
            break;
          case ConfigRecordId::RTComponent:
            state.kernelName = record.text();
            break;
          case ConfigRecordId::VMProperty:
            state.vmProperty = record.text();
            break;
          case ConfigRecordId::StackLimit:
            state.stackLimit = record.number();
            break;
          case ConfigRecordId::DLLRedirection: {
            state.redirectionSeen = true;
            // "<kernel name>=<path>": the name must be followed by "=".
            const char* value = record.text();
            // The RTComponent record must have been visited first, or there is no name to compare
            // and the redirection is not taken. For kernel "libk.so", "libk.so=/x/libk.so" yields
            // "/x/libk.so", while "libk.so.1=/x" fails because a dot follows the name.
            if (state.kernelName != nullptr && startsWith(value, state.kernelName) &&
                value[length(state.kernelName)] == '=') {
              expandComponentDirectory(handle, value + length(state.kernelName) + 1,
                                       &state.redirectedKernelPath);
            }
            break;
          }
          case ConfigRecordId::NTService:
            state.serviceName = record.text();
            break;
          case ConfigRecordId::HaveSplash:
            state.haveSplash = record.flag();
            break;
          case ConfigRecordId::SplashMinTime:
            state.splashMinTime = record.number();
            break;
          case ConfigRecordId::SplashCloseOnTitle:
            state.splashCloseOnTitle = record.text();
            break;
          case ConfigRecordId::SplashCloseOnAWTWindow:
            state.splashCloseOnAWTWindow = record.flag();
            break;
          case ConfigRecordId::SplashCloseOnClick:
            state.splashCloseOnClick = record.flag();
            break;
          case ConfigRecordId::ERCPWindowingSystem:
            state.ercpWindowingSystem = record.text();
            break;
          case ConfigRecordId::ERCPVersion:
            state.ercpVersion = record.text();
            break;
          case ConfigRecordId::JREHome:  // the kernel's record, not ours
          default:
            break;
        }
        return true;
      });
  if (status != ConfigurationStatus::Ok) {
    ComponentStartup::fatal("%s", ConfigurationRecords::kStartupFailureText);
  }
}

// ---- Finding the kernel -----------------------------------------------------

// The installation's home: the parent of the first directory on PATH that
// holds the marker "vex<major><minor, two digits>.home".
bool findInstallationHome(uint32_t major, uint32_t minor, Path* home) {
  const char* path = ::getenv("PATH");
  if (path == nullptr) return false;
  // The loop writes a zero over each colon, which must not happen to the environment's own string.
  char* copy = duplicate(path);
  char marker[64];
  // The minor number is padded to two digits: 3 and 5 give "vex305.home", 3 and 10 give
  // "vex310.home".
  std::snprintf(marker, sizeof marker, "vex%u%02u.home", major, minor);
  const size_t markerLength = length(marker);
  bool found = false;
  for (char* entry = copy; entry != nullptr;) {
    char* colon = std::strchr(entry, ':');
    if (colon != nullptr) *colon = 0;
    // Counts a separator and the terminator. An overlong PATH entry is skipped here, since
    // Path::append would end the process over it.
    if (length(entry) + 1 + markerLength + 1 < kPathSize) {
      home->set(entry);
      if (!home->empty() && !endsWith(entry, '/')) home->append("/");
      home->append(marker);
      if (::access(home->text, F_OK) == 0) {
        found = true;
        break;
      }
    }
    entry = colon == nullptr ? nullptr : colon + 1;
  }
  std::free(copy);
  if (!found) return false;
  // The first cut removes the marker and the second the directory holding it:
  // "/opt/vex/bin/vex310.home" becomes "/opt/vex". If nothing is left, as with a marker found in
  // "/bin", the result is no home at all.
  cutAtLastSlash(home->text);
  cutAtLastSlash(home->text);
  home->size = length(home->text);
  return !home->empty();
}

void kernelPathFromProfile(void* handle, Path* out) {
  if (state.profileName == nullptr) {
    ComponentStartup::fatal("Invalid component configuration: VEX profile name is not defined");
  }
  // On success out holds the home without a trailing "/", and the path is built onto it: home
  // "/opt/vex", profile "Std" and kernel "libk.so" give "/opt/vex/profileStd/jre/vexrt/libk.so".
  // The directory and the final file are checked separately so that each failure gets its own
  // message.
  if (!findInstallationHome(state.productMajor, state.productMinor, out)) {
    ComponentStartup::fatal(
        "Fatal error: Corvantis VEX %d.%02d installation cannot be found.\n\nHOW TO FIX:\n\nIf "
        "you deploy the compiled executables to other machines, please,\nuse the CratemanII tool "
        "to prepare the installation package \n(see VEX User's Guide, \"Deployment Automation\" "
        "for details).\n\nOtherwise, include the VEX/bin directory into PATH or reinstall VEX.\n",
        static_cast<int>(state.productMajor), static_cast<int>(state.productMinor));
  }
  Path component;
  out->append("/");
  out->append("profile");
  out->append(state.profileName);
  if (::access(out->text, F_OK) != 0) {
    componentPath(handle, &component);
    ComponentStartup::fatal(
        "Fatal error: \"%s\" requires VEX profile \"%s\" that cannot be found (\"%s\" does not "
        "exist).\n\nHOW TO FIX: run VEX Setup to create a new VEX profile and then recompile the "
        "application.\n",
        component.text, state.profileName, out->text);
  }
  out->append("/");
  out->append("jre");
  out->append("/");
  out->append("vexrt");
  out->append("/");
  out->append(state.kernelName);
  if (::access(out->text, F_OK) != 0) {
    componentPath(handle, &component);
    ComponentStartup::fatal(
        "Fatal error: \"%s\" requires an outdated or damaged VEX profile \"%s\" (located at "
        "\"%s\").\n\nHOW TO FIX: run VEX Setup and repair VEX profile \"%s\".\n",
        component.text, state.profileName, out->text, state.profileName);
  }
}

// A module already in the process whose file has the kernel's name.
void* findLoadedKernel() {
  auto* main = static_cast<link_map*>(mainHandle());
  // The walk starts after the main program, whose recorded name is empty; its file name is
  // compared separately below. Only the last path component counts, so a kernel loaded from
  // another directory is reused as well.
  for (link_map* module = main == nullptr ? nullptr : main->l_next; module != nullptr;
       module = module->l_next) {
    if (module->l_name != nullptr && equal(baseName(module->l_name), state.kernelName)) {
      return module;
    }
  }
  Path executable;
  componentPath(main, &executable);
  if (equal(baseName(executable.text), state.kernelName)) return main;
  return nullptr;
}

using LoaderEntry = unsigned char (*)(void* handle, ComponentDescriptor* descriptor);

// Tries in turn the component's own entry if no kernel is named, a kernel already in the process,
// the redirected path, and the installed profile. Either a usable entry is returned or the process
// ends.
LoaderEntry findLoaderEntry(void* handle) {
  if (state.kernelName == nullptr) {
    void* own = ::dlsym(handle, "VR_Loader");
    if (own == nullptr) {
      ComponentStartup::fatal("Invalid component configuration: RT component not defined");
    }
    return reinterpret_cast<LoaderEntry>(own);
  }
  void* kernel = findLoadedKernel();
  if (kernel == nullptr) {
    Path& path = state.redirectedKernelPath;
    if (state.redirectionSeen) {
      if (path.empty()) {
        Path component;
        componentPath(handle, &component);
        ComponentStartup::fatal("Unable to load %s (referenced from %s)\n", state.kernelName,
                                component.text);
      }
    } else {
      kernelPathFromProfile(handle, &path);
    }
    kernel = ::dlopen(path.text, RTLD_LAZY);
    if (kernel == nullptr) {
      // dlerror reports the most recent failure and clears it, so it is read before any other call
      // into the dynamic loader.
      const char* reason = ::dlerror();
      Path component;
      componentPath(handle, &component);
      ComponentStartup::fatal("Unable to load %s (referenced from %s)\nReason: %s.\n", path.text,
                              component.text, reason == nullptr ? "" : reason);
    }
  }
  void* entry = ::dlsym(kernel, "VR_Loader");
  if (entry == nullptr) ComponentStartup::fatal("Unable to find loader entry");
  return reinterpret_cast<LoaderEntry>(entry);
}

// Descriptor fields hold addresses as 64-bit integers; an optional table the component lacks is
// stored as 0.
uint64_t address(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

[[noreturn]] void vfatal(const char* format, va_list args) {
  // A null format ends the process silently with status 1. Otherwise the text is cut to 1,023
  // characters and written straight to the descriptor, bypassing stdio buffers.
  if (format != nullptr) {
    char message[kMessageSize];
    std::vsnprintf(message, sizeof message, format, args);
    const ssize_t written = ::write(STDERR_FILENO, message, length(message));
    const ssize_t newline = ::write(STDERR_FILENO, "\n", 1);
    (void)written;
    (void)newline;
  }
  std::exit(1);
}

}  // namespace

void ComponentStartup::onLoad() noexcept {
  Dl_info info;
  link_map* module = nullptr;
  // Asks the dynamic loader which module contains this very function, and so learns the
  // component's link_map without knowing its file name.
  if (::dladdr1(reinterpret_cast<void*>(&qvm_component_init), &info,
                reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 ||
      module == nullptr) {
    std::printf("Shared library entry point: dladdr() failed.\n");
    // abort does not flush stdio, so the message would be lost without this.
    std::fflush(stdout);
    std::abort();
  }
  void* handle;
  uint32_t executableFlag = 0;
  if (module == mainHandle()) {
    // The main program cannot be opened by its file name; its handle is the
    // one dlopen(NULL) gives, and it is the executable's own component.
    handle = module;
    executableFlag = 1;
  } else {
    handle = ::dlopen(info.dli_fname, RTLD_LAZY);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      std::printf("Shared library entry point: dlopen() failed. Error: %s\n",
                  reason == nullptr ? "" : reason);
      std::fflush(stdout);
      std::abort();
    }
    // The component is being loaded, so its handle stays valid.
    ::dlclose(handle);
  }
  // The handle is read as the loader's link_map, whose l_addr is the load bias: the difference
  // between addresses in the file and in memory, 0 for a non-PIE executable.
  const uintptr_t bias = static_cast<const link_map*>(handle)->l_addr;
  readConfiguration(handle);
  state.loadResult = start(handle, bias, executableFlag);
}

void ComponentStartup::onUnload() noexcept {
  // A component that its loader refused was never registered, so there is nothing to undo.
  if (!state.loadResult) return;
  // Entry 134 of this component's copy of the runtime entry table, which the
  // loader filled.
  const uint64_t unregister =
      VR_RTMethodTable.entries[qkrn::bincomps::RuntimeEntrySlot::VR_UnregisterComponent];
  if (unregister != 0) {
    reinterpret_cast<void (*)(ComponentDescriptor*)>(unregister)(&VR_ComponentDescriptor);
  }
}

bool ComponentStartup::start(void* handle, uintptr_t bias, uint32_t executableFlag) noexcept {
  ComponentDescriptor& d = VR_ComponentDescriptor;
  d.magic = kDescriptorMagic;
  // The address of the weak word is tested, not its value: it is null unless the component defines
  // the word, and reading it then would fault.
  d.version =
      &qvm_kit_descriptor_version != nullptr ? qvm_kit_descriptor_version : kDescriptorVersion;
  d.handle = address(handle);
  d.baseAddress = bias;
  d.isEXE = executableFlag != 0 ? 1 : 0;
  d.typesTable = address(VR_TypesTable);
  d.globalJavaStringsPool.strings = address(VR_GlobalJavaStrings);
  d.globalJavaStringsPool.stringsInfo = address(VR_GlobalJavaStringsInfo);
  d.globalJavaStringsPool.javaStringChars = address(VR_JavaStringChars);
  d.byteStringChars = address(VR_ByteStringChars);
  d.globalByteStringsInfo = address(VR_GlobalByteStringsInfo);
  d.nullChecksTable = address(VR_NullChecksTable);
  d.embeddedFileSys = address(VR_EmbeddedFileSys);
  d.stackTraceInfo = address(VR_StackTraceInfo);
  // This table is passed by address so that the loader can fill it; onUnload later takes the
  // unregister function from it.
  d.rtMethodTable = address(&VR_RTMethodTable);
  d.refArrayDispTable = address(VR_RefArrayDispTable);
  d.primArrayDispTable = address(VR_PrimArrayDispTable);
  d.keyStringDispTable = address(VR_KeyStringDispTable);
  d.workingSetMap = address(VR_WorkingSetMap);
  d.showSplash = 0;
  d.splashImageData = 0;
  d.multiAppSplash = 0;
  // Comes after the descriptor is filled, because the loader receives the descriptor as its input.
  // Any nonzero return counts as success.
  const LoaderEntry loader = findLoaderEntry(handle);
  return loader(handle, &d) != 0;
}

void ComponentStartup::fatal(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  vfatal(format, args);
}

void ComponentStartup::assertFailed(const char* file, int line) noexcept {
  fatal("Fatal error: assertion failed at %s, line %d.", file, line);
}

void ComponentStartup::assertFailed(const char* file, int line, const char* format, ...) noexcept {
  // The two-argument form ends the process, so a null format never reaches vsnprintf.
  if (format == nullptr) assertFailed(file, line);
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  fatal("Fatal error: assertion failed at %s, line %d: %s.", file, line, message);
}

void ComponentStartup::assertFailedCode(const char* file, int line, int code) noexcept {
  assertFailed(file, line, "code %d", code);
}

void ComponentStartup::assertFailedText(const char* file, int line, const char* text) noexcept {
  // Passed as an argument rather than as the format, so percent signs in the text are printed as
  // they are.
  assertFailed(file, line, "%s", text);
}

// This and the following accessors read the state as it stands: zero, false or null before the
// configuration is read, and the same afterwards for a record that is absent.
uint32_t ComponentStartup::productMajor() noexcept {
  return state.productMajor;
}
uint32_t ComponentStartup::productMinor() noexcept {
  return state.productMinor;
}
const char* ComponentStartup::kernelComponentName() noexcept {
  return state.kernelName;
}
const char* ComponentStartup::profileName() noexcept {
  return state.profileName;
}
uint32_t ComponentStartup::stackLimit() noexcept {
  return state.stackLimit;
}
const char* ComponentStartup::vmProperty() noexcept {
  return state.vmProperty;
}
const char* ComponentStartup::serviceName() noexcept {
  return state.serviceName;
}
bool ComponentStartup::haveSplash() noexcept {
  return state.haveSplash;
}
uint32_t ComponentStartup::splashMinTime() noexcept {
  return state.splashMinTime;
}
const char* ComponentStartup::splashCloseOnTitle() noexcept {
  return state.splashCloseOnTitle;
}
bool ComponentStartup::splashCloseOnAWTWindow() noexcept {
  return state.splashCloseOnAWTWindow;
}
bool ComponentStartup::splashCloseOnClick() noexcept {
  return state.splashCloseOnClick;
}
const char* ComponentStartup::ercpWindowingSystem() noexcept {
  return state.ercpWindowingSystem;
}
const char* ComponentStartup::ercpVersion() noexcept {
  return state.ercpVersion;
}
bool ComponentStartup::multiMain() noexcept {
  return state.multiMain;
}
bool ComponentStartup::loadResult() noexcept {
  return state.loadResult;
}

}  // namespace startup

// Besides starting the component, this function's address is what onLoad uses to identify its own
// module, so it must be linked into the component itself.
extern "C" void qvm_component_init() noexcept {
  startup::ComponentStartup::onLoad();
}
extern "C" void qvm_component_fini() noexcept {
  startup::ComponentStartup::onUnload();
}

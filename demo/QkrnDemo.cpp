// qkrn-demo: the kernel's operating-system layer describing this machine.
//
// Prints the operating system's description, the process id, the processor
// counts, the page size, the memory totals, the command line and the path of
// the kernel library, which it loads through the kernel's own loader
// wrapper. With --fatal it ends through the kernel's fatal path instead.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/OSMemoryInfo.h"
#include "runtime/os/OSVersion.h"
#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::os::DynamicLibs;
using qkrn::os::OSInfo;
using qkrn::os::OSMemoryInfo;
using qkrn::util::BStringBuffer;

constexpr uint64_t kKiB = 1024;

// Prints each line of text indented by two blanks.
void printIndented(const char* text) {
  for (const char* line = text; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
    std::printf("  %.*s\n", static_cast<int>(length), line);
    line += length + (end != nullptr ? 1 : 0);
  }
}

// The kernel library next to this program in the build tree:
// <dir>/bin/qkrn-demo finds <dir>/lib/libqkrn.so.
void kernelLibraryPath(BStringBuffer& path) {
  DynamicLibs::getExecutablePath(path);
  for (int i = 0; i < 2; ++i) {
    const char* slash = std::strrchr(path.chars(), '/');
    path.setLength(slash != nullptr ? static_cast<int32_t>(slash - path.chars()) : 0);
  }
  path.append("/lib/");
  path.append(DynamicLibs::libraryPrefix());
  path.append("qkrn");
  path.append(DynamicLibs::librarySuffix());
}

}  // namespace

int main(int argc, char** argv) {
  // --fatal: the kernel's fatal path as a user meets it (banner, status 9).
  if (argc > 1 && std::strcmp(argv[1], "--fatal") == 0) {
    qkrn::errorhandling::report::FatalErrors::fatalError("qkrn-demo: fatal error requested");
  }

  BStringBuffer text;
  qkrn::os::OSVersion::describe(text);
  std::printf("Operating system:\n");
  printIndented(text.chars());

  std::printf("Process id: %d\n", OSInfo::pid());
  std::printf("Processors: %d configured, %d online, %d physical\n", OSInfo::configuredProcessors(),
              OSInfo::onlineProcessors(), OSInfo::physicalProcessors());
  std::printf("Page size: %d bytes\n", OSInfo::pageSize());

  struct sysinfo memory;
  OSMemoryInfo::query(&memory);
  std::printf("Memory: %" PRIu64 " KiB total, %" PRIu64 " KiB free; swap %" PRIu64
              " KiB total, %" PRIu64 " KiB free\n",
              OSMemoryInfo::totalRam(memory) / kKiB, OSMemoryInfo::freeRam(memory) / kKiB,
              OSMemoryInfo::totalSwap(memory) / kKiB, OSMemoryInfo::freeSwap(memory) / kKiB);

  if (qkrn::os::OSEnvironment::getCommandLine(&text)) {
    std::printf("Command line: %s\n", text.chars());
  } else {
    std::printf("Command line: unreadable\n");
  }

  BStringBuffer library;
  kernelLibraryPath(library);
  void* handle = DynamicLibs::load(library.chars(), &text);
  if (handle == nullptr) {
    std::printf("Kernel library: not loaded: %s\n", text.chars());
    std::fflush(stdout);
    return 1;
  }
  DynamicLibs::getFileName(handle, text);
  if (qkrn::filesys::FSUtils::canonicalize(text.chars(), library)) {
    std::printf("Kernel library: %s\n", library.chars());
  } else {
    std::printf("Kernel library: %s\n", text.chars());
  }
  DynamicLibs::unload(handle);
  text.free();
  library.free();
  std::fflush(stdout);
  return 0;
}

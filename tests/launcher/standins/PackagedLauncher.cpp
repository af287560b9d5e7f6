// qrun as the executable of a packaged application: what a packaging tool
// would have written into the executable's descriptor, and what an Eclipse
// RCP executable tells the kernel, come from the environment, set here
// before the runtime is entered.
//
//   QVM_ENTRY_KIND    the entry kind (5, an executable with a splash screen,
//                     without it; 3 for an Eclipse RCP executable)
//   QVM_SPLASH_SHOW   "0" leaves showSplash clear (set otherwise)
//   QVM_SPLASH_IMAGE  the image block's bytes (an empty block without it)
//   QVM_SPLASH_NO_BLOCK  set: no image block at all (a null pointer)
//   QVM_SPLASH_FILE   the splash file name (multiAppSplash), none without it
//   QVM_RCP_SUFFIX    handed to the kernel's
//                     EclipseMainMethodLauncher_setLibrarySuffix
//
// The command line is qrun's.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/ArgumentTranslation.h"
#include "launcher/RuntimeEntry.h"
#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bincomps/ThisComponent.h"

namespace {

constexpr std::uint64_t kEntryKindExecutableWithSplash = 5;

std::uint64_t entryKind() {
  const char* kind = std::getenv("QVM_ENTRY_KIND");
  return kind != nullptr ? std::strtoull(kind, nullptr, 10) : kEntryKindExecutableWithSplash;
}

// The kernel's exported suffix setter, found through the kernel that the
// runtime entry table points into (the kernel is already loaded).
void setLibrarySuffix(const char* suffix) {
  using qkrn::bincomps::RuntimeEntrySlot;
  Dl_info info{};
  const auto entry = VR_RTMethodTable.entries[RuntimeEntrySlot::VR_EntryPoint];
  void* kernel = nullptr;
  if (::dladdr(reinterpret_cast<void*>(entry), &info) != 0) {
    kernel = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  }
  void* setter =
      kernel != nullptr ? ::dlsym(kernel, "EclipseMainMethodLauncher_setLibrarySuffix") : nullptr;
  if (setter == nullptr) {
    std::fprintf(stderr, "packaged launcher: no EclipseMainMethodLauncher_setLibrarySuffix\n");
    std::exit(70);
  }
  reinterpret_cast<void (*)(const char*)>(setter)(suffix);
}

std::uint64_t address(const void* pointer) {
  return reinterpret_cast<std::uint64_t>(pointer);
}

// The block {u32 length; bytes} that splashImageData points at.
std::vector<unsigned char>& imageBlock(const char* bytes) {
  static std::vector<unsigned char> block;
  const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(bytes));
  block.resize(sizeof length + length);
  std::memcpy(block.data(), &length, sizeof length);
  std::memcpy(block.data() + sizeof length, bytes, length);
  return block;
}

void describeSplash() {
  auto& d = VR_ComponentDescriptor;
  const char* show = std::getenv("QVM_SPLASH_SHOW");
  d.showSplash = show != nullptr && std::strcmp(show, "0") == 0 ? 0 : 1;
  const char* image = std::getenv("QVM_SPLASH_IMAGE");
  d.splashImageData = std::getenv("QVM_SPLASH_NO_BLOCK") != nullptr
                          ? 0
                          : address(imageBlock(image ? image : "").data());
  d.multiAppSplash = address(std::getenv("QVM_SPLASH_FILE"));
}

}  // namespace

int main(int argc, char** argv) {
  using qvm::launcher::Translation;
  const Translation t = qvm::launcher::translateArguments(argc, argv, std::getenv("CLASSPATH"));
  if (t.outcome != Translation::Outcome::kRun) {
    std::fprintf(stderr, "%s\n", t.message.c_str());
    return 1;
  }
  describeSplash();
  if (const char* suffix = std::getenv("QVM_RCP_SUFFIX"); suffix != nullptr) {
    setLibrarySuffix(suffix);
  }
  qvm::launcher::enterRuntime(t, argv[0], entryKind());
  std::fputs("packaged launcher: the runtime returned from its start entry\n", stderr);
  return 9;
}

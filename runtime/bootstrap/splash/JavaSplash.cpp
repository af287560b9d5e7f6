/*
 * Hands the executable's splash image to the class library's splash library. showSplash first
 * settles from the descriptor whether there is a file name or an image block, and opens the
 * library only if there is. bindLibrary then fills the shared entry table, which showSplash calls
 * through, so the binding has to succeed before any entry is used.
 */
#include "runtime/bootstrap/splash/JavaSplash.h"

#include <dlfcn.h>

#include <cstdint>

#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::bootstrap::splash {

namespace {

using SplashInit = void (*)();
using SplashLoadMemory = void (*)(void* data, int size);
using SplashLoadFile = void (*)(const char* fileName);

struct SplashEntries {
  SplashInit init;
  SplashLoadMemory loadMemory;
  SplashLoadFile loadFile;
};
constinit SplashEntries entries{};

// The image block that splashImageData points at.
struct SplashImageBlock {
  std::uint32_t length;
  // Declared with one element, but the image data runs on for `length` bytes.
  unsigned char bytes[1];
};

// The entry's address; missing when the loader reports an error for the
// look-up (an entry whose value is null is not missing).
bool lookUp(void* handle, const char* name, void** out) noexcept {
  ::dlerror();
  // The dlerror call before this clears any older error, so a message found afterwards belongs to
  // this look-up.
  void* address = ::dlsym(handle, name);
  if (::dlerror() != nullptr) return false;
  *out = address;
  return true;
}

}  // namespace

bool JavaSplash::hasSplash() noexcept {
  const bincomps::ComponentDescriptor* exe = bincomps::ComponentRegistry::getExecutableComponent();
  return exe != nullptr && exe->showSplash != 0;
}

bool JavaSplash::bindLibrary() noexcept {
  util::BStringBuffer path;
  path.init();
  const char* directory = vmopts::VMOptions::nativeLibraryDirectory();
  // Without a directory the path becomes "/libsplashscreen.so".
  path.append(directory != nullptr ? directory : "");
  path.append('/');
  path.append(kLibraryName);
  void* handle = ::dlopen(path.chars(), RTLD_LAZY | RTLD_GLOBAL);
  if (handle == nullptr) {
    path.free();
    return false;
  }
  void* init = nullptr;
  void* loadMemory = nullptr;
  void* loadFile = nullptr;
  if (!lookUp(handle, "SplashInit", &init) || !lookUp(handle, "SplashLoadMemory", &loadMemory) ||
      !lookUp(handle, "SplashLoadFile", &loadFile)) {
    errorhandling::report::FatalErrors::fatalError("Invalid splash library \"%s\"", path.chars());
  }
  // Freed only here because the fatal message above still needs the path. The library handle is
  // not closed, since the stored entries point into the library.
  path.free();
  entries.init = reinterpret_cast<SplashInit>(init);
  entries.loadMemory = reinterpret_cast<SplashLoadMemory>(loadMemory);
  entries.loadFile = reinterpret_cast<SplashLoadFile>(loadFile);
  return true;
}

void JavaSplash::showSplash(thread::ExecEnv*) noexcept {
  const bincomps::ComponentDescriptor* exe = bincomps::ComponentRegistry::getExecutableComponent();
  if (exe == nullptr) return;
  const char* fileName = reinterpret_cast<const char*>(exe->multiAppSplash);
  // An empty file name counts as none, so the image block gets its turn.
  if (fileName != nullptr && *fileName == '\0') fileName = nullptr;
  // A descriptor without an image block counts as an empty one.
  auto* image = reinterpret_cast<SplashImageBlock*>(exe->splashImageData);
  const std::uint32_t length = image != nullptr ? image->length : 0;
  if (fileName == nullptr && length == 0) return;
  // The library and its calls are native code: no Java state is touched.
  memory::gc::sections::runGCSafe([&] {
    // Leaves only the lambda; showSplash then returns normally with nothing shown.
    if (!bindLibrary()) return;
    entries.init();
    // The file name wins when the descriptor has both kinds of image.
    if (fileName != nullptr) {
      entries.loadFile(fileName);
    } else {
      entries.loadMemory(image->bytes, static_cast<int>(length));
    }
  });
}

}  // namespace qkrn::bootstrap::splash

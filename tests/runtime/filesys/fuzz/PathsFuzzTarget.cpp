// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the runtime's path handling. The first byte chooses what the
// rest (up to its first NUL) is given to:
//   0  the boot class path's value: parsed into entries and searched for a
//      class (real files are only read);
//   1  the path splitter, in place, in both start modes, with every cut
//      separator restored;
//   2  the path walker, plain and through the OS canonicalizer;
//   3  canonicalize.
// Only answers and the runtime's errors are expected: a crash, an
// out-of-bounds access or a leak is a finding, and so is a splitter that
// does not give its string back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/filesys/vfs/Path.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/util/BStringBuffer.h"

namespace {

namespace boot = qkrn::classload::bootclassload;
namespace vfs = qkrn::filesys::vfs;
using qkrn::excepts::StandardExceptions;

qkrn::thread::ExecEnv* threadRecord() {
  alignas(16) static unsigned char ee[EXECENV_SIZE + 16];
  static const bool ready = [] {
    if (!vfs::VirtualFileSystem::init(reinterpret_cast<qkrn::thread::ExecEnv*>(ee))) std::abort();
    boot::BootClassPathOptions::logBootClassLoading = false;
    boot::BootClassPathOptions::nativeLibraryDirectory = QVM_NATIVE_LIBRARY_DIR;
    // Every class file found is refused: the search goes on and nothing is
    // defined.
    boot::BootClassDefinition::defineClass = [](qkrn::thread::ExecEnv*, const char*, const uint8_t*,
                                                int32_t, bool) noexcept -> uint64_t { return 0; };
    return true;
  }();
  (void)ready;
  return reinterpret_cast<qkrn::thread::ExecEnv*>(ee);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qkrn::thread::ExecEnv* ee = threadRecord();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1),
                         strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
  switch (data[0] % 4) {
    case 0: {
      boot::BootClassPathOptions::bootClassPath = text.c_str();
      boot::BootClassPathIndex::initialize();
      if (boot::BootClassPathIndex::ensureParsed(ee)) {
        boot::BootClassPathIndex::findAndDefineClass(ee, "java.lang.Object");
        boot::BootClassPathIndex::findAndDefineClass(ee, "q.Fuzz");
      }
      StandardExceptions::clearPending(ee);
      boot::BootClassPathIndex::initialize();
      boot::BootClassPathOptions::bootClassPath = "";
      break;
    }
    case 1:
      for (bool started : {false, true}) {
        std::string copy = text;
        vfs::PathComponents pc;
        vfs::PathComponents::init(&pc, copy.data(), started);
        while (vfs::PathComponents::hasNext(&pc)) {
          if (vfs::PathComponents::next(&pc) == nullptr) break;
          vfs::PathComponents::restoreSeparator(&pc);
        }
        if (copy != text) std::abort();  // the string comes back as it was
      }
      break;
    case 2:
      for (bool canonicalize : {false, true}) {
        vfs::PathWalker w;
        vfs::PathWalker::init(&w, text.c_str(), canonicalize);
        while (vfs::PathWalker::hasNext(&w)) {
          if (vfs::PathWalker::next(&w) == nullptr) break;
        }
        vfs::PathWalker::close(&w);
      }
      break;
    default: {
      qkrn::util::BStringBuffer out;
      qkrn::filesys::FSUtils::canonicalize(text.c_str(), out);
      out.free();
      break;
    }
  }
  return 0;
}

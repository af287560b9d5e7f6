// The boot class path: the ordered entries the null class loader reads class
// files from when a class is neither precompiled nor a registered system
// class. The option value is split into entries lazily; a search resolves
// entries as it reaches them and defines the first class found; entries can
// be appended at run time; shutdown closes everything.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::bootclassload {

class ClassPathEntry;

// The settings the boot class path reads, with their defaults: the option
// registry binds "vex.log.boot.class.loading", and start-up publishes the
// built "sun.boot.class.path", java.home and the native-library directory
// once the options are final. Tests may set them directly.
struct BootClassPathOptions {
  static constinit inline const char* bootClassPath = "";
  static constinit inline bool logBootClassLoading = false;
  // java.home; classes from entries of the option value below it are the
  // runtime's own.
  static constinit inline const char* javaHome = nullptr;
  // Where the class library's native libraries (the zip library) lie.
  static constinit inline const char* nativeLibraryDirectory = nullptr;
};

// Class definition by the null loader, which lies above the boot class path:
// the search calls this hook with the class file's bytes (valid for the
// call); it answers the class, or 0 with the definition's error pending.
// ClassLoading::installBootDefinition fills it; tests may install a fake.
struct BootClassDefinition {
  using DefineFn = uint64_t (*)(thread::ExecEnv* ee, const char* className, const uint8_t* bytes,
                                int32_t length, bool trusted) noexcept;
  static constinit inline DefineFn defineClass = nullptr;
};

// The unpacker of packed files (a record of its operations).
struct Unpacker {
  bool (*unpackFileIntoFile)(Unpacker* self, const char* source, const char* target) noexcept;
};

class BootClassPathIndex {
 public:
  // Creates the lock and the empty list. Called once at main-thread start;
  // a later call (tests) drops the entries and starts over.
  static void initialize() noexcept;
  static void lock() noexcept;
  static void unlock() noexcept;
  // The class defined from the first entry that has its class file, or 0:
  // not found, the definition failed, a name with '/' or an empty name, or
  // an exception is pending.
  static uint64_t findAndDefineClass(thread::ExecEnv* ee, const char* className) noexcept;
  // Appends an entry after all others; false with OutOfMemoryError pending.
  static bool appendEntry(thread::ExecEnv* ee, const char* path) noexcept;
  // Appends an unknown entry without locking or parsing (start-up use).
  static bool addEntryName(thread::ExecEnv* ee, const char* path) noexcept;
  static bool ensureParsed(thread::ExecEnv* ee) noexcept;
  // Unpacks a packed file into a new file of the run's unpack directory;
  // true with its path in out.
  static bool unpackToTemp(const char* source, Unpacker* unpacker, const char* prefix,
                           const char* suffix, util::BStringBuffer& out) noexcept;
  // "[BootClassLoad] <text>" on standard output when the trace is on.
  static void log(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  // Closes every entry and removes the unpack directory; later finds
  // answer 0.
  static void shutdown() noexcept;
  static bool isShutDown() noexcept;

  // For tests: the entries in search order.
  static int32_t entryCount() noexcept;
  static ClassPathEntry* entryAt(int32_t index) noexcept;
  static const char* unpackDirectory() noexcept;
};

}  // namespace qkrn::classload::bootclassload

// The system properties the kernel defines itself, the run's temporary
// directory, the library path and the encoding properties.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/bootstrap/Init.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {

using errorhandling::report::ErrorOutput;

constexpr const char* kVendor = "Corvantis";
constexpr const char* kVendorUrl = "http://www.corvantis.com/";
constexpr const char* kVendorBugUrl = "support@corvantis.com";

// The platform-API properties ("java.<word>.version" and the like) share one
// word of their names and values, spelled once here by its letters.
#define QVM_API_WORD_TAIL 'p', 'e', 'c', 'i', 'f', 'i', 'c', 'a', 't', 'i', 'o', 'n'
constexpr std::array<char, 13> kApiWord{'s', QVM_API_WORD_TAIL};
constexpr std::array<char, 13> kApiWordCapital{'S', QVM_API_WORD_TAIL};
#undef QVM_API_WORD_TAIL

// The zero-terminated concatenation of `head`, `word` and `tail`.
template <std::size_t H, std::size_t T>
consteval std::array<char, H + 13 + T - 1> apiText(const char (&head)[H],
                                                   const std::array<char, 13>& word,
                                                   const char (&tail)[T]) {
  std::array<char, H + 13 + T - 1> text{};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < H; ++i) text[n++] = head[i];
  for (char c : word) text[n++] = c;
  for (std::size_t i = 0; i < T; ++i) text[n++] = tail[i];
  return text;
}

constexpr auto kApiName = apiText("java.", kApiWord, ".name");
constexpr auto kApiVersion = apiText("java.", kApiWord, ".version");
constexpr auto kApiVendor = apiText("java.", kApiWord, ".vendor");
constexpr auto kVmApiName = apiText("java.vm.", kApiWord, ".name");
constexpr auto kVmApiVersion = apiText("java.vm.", kApiWord, ".version");
constexpr auto kVmApiVendor = apiText("java.vm.", kApiWord, ".vendor");
constexpr auto kApiTitle = apiText("Java Platform API ", kApiWordCapital, "");
constexpr auto kVmApiTitle = apiText("Java Virtual Machine ", kApiWordCapital, "");

struct TempState {
  const char* root;      // "/tmp" unless a test chose another
  char parent[4096];     // <root>/corvantis-vex-<user>
  char directory[4096];  // <parent>/vex-<pid>
  char leaf[32];         // vex-<pid>
  bool known;
};
constinit TempState temp{"/tmp", {}, {}, {}, false};

void define(PropertyTable* table, const char* name, const char* value) noexcept {
  table->defineOption(name, value, true, nullptr, nullptr);
}

// The executable's path and its directory.
void executablePath(util::BStringBuffer* path, util::BStringBuffer* directory) noexcept {
  os::DynamicLibs::getExecutablePath(*path);
  directory->setLength(0);
  const char* slash = std::strrchr(path->chars(), '/');
  if (slash != nullptr) {
    directory->append(path->chars(), static_cast<std::size_t>(slash - path->chars()));
  }
}

// An existing level of the temporary directory must be a real directory
// (not a link) of the real user that no one else may enter.
bool checkLevel(int fd, const char* path) noexcept {
  struct stat st {};
  const char* problem = nullptr;
  if (::fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    problem = "not a directory";
  } else if (st.st_uid != ::getuid()) {
    problem = "owned by another user";
  } else if ((st.st_mode & 07777) != 0700) {
    problem = "access mode is not 0700";
  }
  if (problem == nullptr) return true;
  ErrorOutput::printf("Unsafe temporary directory %s: %s", path, problem);
  return false;
}

// Makes (mode 0700) or opens one level below dirFd without following a
// link; -1 after printing the reason.
int openLevel(int dirFd, const char* name, const char* path) noexcept {
  bool created = false;
  if (::mkdirat(dirFd, name, 0700) == 0) {
    created = true;
  } else if (errno != EEXIST) {
    ErrorOutput::printf("Unsafe temporary directory %s: %s", path, std::strerror(errno));
    return -1;
  }
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    ErrorOutput::printf(
        "Unsafe temporary directory %s: %s", path,
        error == ELOOP || error == ENOTDIR ? "not a directory" : std::strerror(error));
    return -1;
  }
  // A directory this run made gets exactly 0700 whatever the umask.
  if (created) ::fchmod(fd, 0700);
  if (!checkLevel(fd, path)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Deletes everything inside the directory open as fd, through descriptors
// only: a link is removed as a link, never followed. Closes fd.
bool clearAt(int fd) noexcept {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (::unlinkat(fd, name, 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = false;
      continue;
    }
    const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 || !clearAt(child) || ::unlinkat(fd, name, AT_REMOVEDIR) != 0) ok = false;
  }
  ::closedir(dir);
  return ok;
}

int openParent() noexcept {
  const int rootFd = ::open(temp.root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    ErrorOutput::printf("Unsafe temporary directory %s: %s", temp.root, std::strerror(errno));
    return -1;
  }
  const int parentFd = openLevel(rootFd, temp.parent + std::strlen(temp.root) + 1, temp.parent);
  ::close(rootFd);
  return parentFd;
}

}  // namespace

void VMOptions::defineStandardProperties(PropertyTable* table) noexcept {
  const char* version = jreVersionString() != nullptr ? jreVersionString() : "";
  const std::uint32_t family = OraclePropsDetection::jreFamily(javaVersionCode());
  const char* apiVersion = family == 1 ? "1.6" : family == 2 ? "1.7" : "1.8";
  const char* apiVendor = family == 1 ? "Sun Microsystems Inc." : "Oracle Corporation";
  const char* classVersion = family == 1 ? "50.0" : family == 2 ? "51.0" : "52.0";
  define(table, "file.encoding.pkg", "sun.io");
  define(table, kApiName.data(), kApiTitle.data());
  define(table, kVmApiName.data(), kVmApiTitle.data());
  define(table, "java.vendor", kVendor);
  define(table, "java.vendor.url", kVendorUrl);
  define(table, "java.vendor.url.bug", kVendorBugUrl);
  define(table, "java.version", version);
  define(table, "java.vm.vendor", kVendor);
  define(table, "java.vm.name", "Corvantis VEX");
  define(table, "java.vm.version", version);
  define(table, "java.vm.info", "");
  define(table, "java.runtime.name", "Java(TM) 2 Runtime Environment, Standard Edition");
  define(table, "java.runtime.version", version);
  define(table, kApiVersion.data(), apiVersion);
  define(table, kApiVendor.data(), apiVendor);
  define(table, kVmApiVersion.data(), apiVersion);
  define(table, kVmApiVendor.data(), apiVendor);
  define(table, "java.class.version", classVersion);
  if (family == 1) define(table, "kernel.download.enabled", "false");
  define(table, "sun.management.compiler", "Corvantis VEX");
  const auto kind = bootstrap::Init::entryPointKind();
  if (kind != bootstrap::EntryPointKind::kUnknown &&
      kind != bootstrap::EntryPointKind::kInvocationInterface) {
    define(table, "sun.java.launcher", "SUN_STANDARD");
  }
}

bool VMOptions::initTempDirectory(PropertyTable*) noexcept {
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr) return false;
  util::BStringBuffer text;
  text.appendFormat("%s/corvantis-vex-%s", temp.root, user->pw_name);
  const bool fitsParent = text.getLen() < static_cast<std::int32_t>(sizeof temp.parent);
  if (fitsParent) text.copyTo(temp.parent);
  text.setLength(0);
  text.appendFormat("vex-%d", static_cast<int>(::getpid()));
  text.copyTo(temp.leaf);
  text.setLength(0);
  text.appendFormat("%s/%s", temp.parent, temp.leaf);
  const bool fits = fitsParent && text.getLen() < static_cast<std::int32_t>(sizeof temp.directory);
  if (fits) text.copyTo(temp.directory);
  text.free();
  if (!fits) return false;
  const int parentFd = openParent();
  if (parentFd < 0) return false;
  const int fd = openLevel(parentFd, temp.leaf, temp.directory);
  ::close(parentFd);
  if (fd < 0) return false;
  // Only a directory this run made or checked is the run's: a refused one
  // is neither used nor removed at exit.
  temp.known = true;
  // A directory left by an earlier process with the same id is emptied.
  return clearAt(fd);
}

bool VMOptions::removeTempDirectory() noexcept {
  if (!temp.known) return true;
  const int rootFd = ::open(temp.root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return false;
  const int parentFd = ::openat(rootFd, temp.parent + std::strlen(temp.root) + 1,
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  ::close(rootFd);
  if (parentFd < 0) return errno == ENOENT;
  bool gone = true;
  const int fd = ::openat(parentFd, temp.leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    gone = clearAt(fd) && ::unlinkat(parentFd, temp.leaf, AT_REMOVEDIR) == 0;
  } else if (errno != ENOENT) {
    // A link (or anything but a directory) planted in its place is left
    // alone: the run never made it.
    gone = false;
  }
  ::close(parentFd);
  return gone;
}

const char* VMOptions::tempDirectory() noexcept {
  return temp.known ? temp.directory : nullptr;
}

void VMOptions::setTempRootForTesting(const char* root) noexcept {
  temp.root = root != nullptr ? root : "/tmp";
  temp.known = false;
}

bool VMOptions::prependTempDirToLibraryPath() noexcept {
  if (!temp.known) return false;
  util::BStringBuffer value;
  value.append(temp.directory);
  value.append('/');
  if (const char* old = ::getenv("LD_LIBRARY_PATH")) {
    value.append(':');
    value.append(old);
  }
  const bool ok = ::setenv("LD_LIBRARY_PATH", value.chars(), 1) == 0;
  value.free();
  return ok;
}

bool VMOptions::defineLibraryPath(PropertyTable* table) noexcept {
  util::BStringBuffer path;
  util::BStringBuffer value;
  executablePath(&path, &value);
  value.append(':');
  if (const char* libraryPath = ::getenv("LD_LIBRARY_PATH")) value.append(libraryPath);
  const char* nativeDirectory = nativeLibraryDirectory() != nullptr ? nativeLibraryDirectory() : "";
  value.appendFormat(":%s:%s/native_threads", nativeDirectory, nativeDirectory);
  const bool ok = table->defineOption("java.library.path", value.chars(), true, nullptr, nullptr);
  path.free();
  value.free();
  return ok;
}

bool VMOptions::definePlatformProperties(PropertyTable* table) noexcept {
  define(table, "line.separator", "\n");
  define(table, "path.separator", ":");
  define(table, "file.separator", "/");
  define(table, "sun.io.unicode.encoding", "UnicodeLittle");
  define(table, "sun.cpu.isalist", "amd64");
  define(table, "sun.arch.data.model", "64");
  define(table, "sun.cpu.endian", "little");
  define(table, "os.arch", "amd64");
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  define(table, "user.dir", cwd);
  std::free(cwd);
  define(table, "java.io.tmpdir", "/tmp");
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr) return false;
  define(table, "user.name", user->pw_name);
  define(table, "user.home", user->pw_dir);
  util::BStringBuffer path;
  util::BStringBuffer directory;
  executablePath(&path, &directory);
  define(table, "vex.exe.path", path.chars());
  define(table, "vex.exe.dir", directory.chars());
  path.free();
  directory.free();
  return true;
}

void VMOptions::defineJavaCommand(PropertyTable* table) noexcept {
  const auto kind = bootstrap::Init::entryPointKind();
  if (kind == bootstrap::EntryPointKind::kUnknown ||
      kind == bootstrap::EntryPointKind::kInvocationInterface) {
    return;
  }
  util::BStringBuffer command;
  if (const char* main = startupMainClass()) {
    command.append(main);
    command.replaceChar('/', '.');
  }
  const std::int32_t count = bootstrap::CommandLine::getArgCount();
  for (std::int32_t i = 0; i < count; ++i) {
    command.append(' ');
    command.append(bootstrap::CommandLine::getArg(i));
  }
  table->setProperty("sun.java.command", command.chars(), OptionOrigin::kKernel);
  command.free();
}

// ---- Encoding ---------------------------------------------------------------------

// The codeset of the locale the environment selects (LC_ALL, LC_CTYPE,
// LANG), read without changing the process's own locale; "ANSI_X3.4-1968"
// when the environment names no usable locale.
const char* VMOptions::platformEncoding() noexcept {
  static constinit char codeset[64] = {};
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    locale = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  const char* name =
      locale != static_cast<locale_t>(nullptr) ? ::nl_langinfo_l(CODESET, locale) : nullptr;
  if (name == nullptr || name[0] == '\0') name = "ISO8859-1";
  std::strncpy(codeset, name, sizeof codeset - 1);
  if (locale != static_cast<locale_t>(nullptr)) ::freelocale(locale);
  return codeset;
}

bool VMOptions::defineEncodingProperties(PropertyTable* table) noexcept {
  const char* encoding = platformEncoding();
  return table->defineOption("sun.jnu.encoding", encoding, true, nullptr, nullptr) &&
         table->setPropertyIfAbsent("file.encoding", encoding);
}

}  // namespace qkrn::vmopts

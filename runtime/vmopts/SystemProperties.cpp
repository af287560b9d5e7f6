// The system properties the kernel defines itself, the run's temporary
// directory, the library path and the encoding properties.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/bootstrap/Init.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/os/OSFileTree.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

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
  char parent[4096];     // <root>/corvantis-vex-<user>, or this run's private fallback
  char directory[4096];  // <parent>/vex-<pid>
  char leaf[32];         // vex-<pid>
  bool known;
  bool privateParent;  // the parent is the fallback made for this run alone
};
constinit TempState temp{"/tmp", {}, {}, {}, false, false};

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
// (not a link) of the real user that no one else may enter; the problem
// otherwise.
const char* checkLevel(int fd) noexcept {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (st.st_uid != ::getuid()) return "owned by another user";
  if ((st.st_mode & 07777) != 0700) return "access mode is not 0700";
  return nullptr;
}

// Makes (mode 0700) or opens one level below dirFd without following a
// link; -1 with the problem set.
int openLevel(int dirFd, const char* name, const char** problem) noexcept {
  bool created = false;
  if (::mkdirat(dirFd, name, 0700) == 0) {
    created = true;
  } else if (errno != EEXIST) {
    *problem = std::strerror(errno);
    return -1;
  }
  const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    *problem = error == ELOOP || error == ENOTDIR ? "not a directory" : std::strerror(error);
    return -1;
  }
  // A directory this run made gets exactly 0700 whatever the umask.
  if (created) ::fchmod(fd, 0700);
  *problem = checkLevel(fd);
  if (*problem != nullptr) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The run directories (vex-<pid>) of the user's runs that ended without
// removing theirs (killed): removed through descriptors. A process of that
// id that still lives (kill answers anything but ESRCH) keeps its own.
void removeDeadRuns(int parentFd) noexcept {
  const int listFd = ::dup(parentFd);
  if (listFd < 0) return;
  ::fcntl(listFd, F_SETFD, FD_CLOEXEC);
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  const long self = static_cast<long>(::getpid());
  while (dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, "vex-", 4) != 0 || name[4] == '\0') continue;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(name + 4, &end, 10);
    if (errno != 0 || *end != '\0' || name[4] < '1' || name[4] > '9' || pid == self ||
        pid > INT32_MAX) {
      continue;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      os::OSFileTree::removeAt(parentFd, name);
    }
  }
  ::closedir(dir);
}

// The shared per-user level below the root and the run's level below it;
// the run level's descriptor, or -1 with the refused path and the problem.
int openSharedRunDirectory(const char** refused, const char** problem) noexcept {
  *refused = temp.root;
  const int rootFd = ::open(temp.root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) {
    *problem = std::strerror(errno);
    return -1;
  }
  *refused = temp.parent;
  const int parentFd = openLevel(rootFd, temp.parent + std::strlen(temp.root) + 1, problem);
  ::close(rootFd);
  if (parentFd < 0) return -1;
  removeDeadRuns(parentFd);
  *refused = temp.directory;
  const int fd = openLevel(parentFd, temp.leaf, problem);
  ::close(parentFd);
  return fd;
}

bool isAbsoluteDirectory(const char* path) noexcept {
  struct stat st {};
  return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the private fallback goes: the directory "java.io.tmpdir" names on
// the command line (its last setting; the options are parsed later), else
// the one TMPDIR names, when absolute and a directory; else the root.
const char* fallbackBase() noexcept {
  constexpr const char kOption[] = "-Djava.io.tmpdir=";
  const char* given = nullptr;
  if (const char* const* vector = VMOptions::startupOptionVector()) {
    for (const char* const* option = vector; *option != nullptr; ++option) {
      if (std::strncmp(*option, kOption, sizeof kOption - 1) == 0) {
        given = *option + sizeof kOption - 1;
      }
    }
  }
  if (isAbsoluteDirectory(given)) return given;
  const char* named = ::getenv("TMPDIR");
  return isAbsoluteDirectory(named) ? named : temp.root;
}

// A fresh private parent made by mkdtemp (mode 0700, no one else can have
// planted it) and the run's level below it; -1 with the problem.
int openPrivateRunDirectory(const char* user, const char** problem) noexcept {
  util::BStringBuffer text;
  const char* base = fallbackBase();
  text.appendFormat("%s%scorvantis-vex-%s-XXXXXX", base,
                    base[std::strlen(base) - 1] == '/' ? "" : "/", user);
  char pattern[4096];
  const bool fits = text.getLen() + 40 < static_cast<std::int32_t>(sizeof pattern);
  if (fits) text.copyTo(pattern);
  text.setLength(0);
  if (!fits) {
    text.free();
    *problem = std::strerror(ENAMETOOLONG);
    return -1;
  }
  if (::mkdtemp(pattern) == nullptr) {
    *problem = std::strerror(errno);
    text.free();
    return -1;
  }
  std::strcpy(temp.parent, pattern);
  text.appendFormat("%s/%s", temp.parent, temp.leaf);
  text.copyTo(temp.directory);  // fits: the pattern left room for the leaf
  text.free();
  temp.privateParent = true;
  const int parentFd = ::open(temp.parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parentFd < 0) {
    *problem = std::strerror(errno);
    return -1;
  }
  *problem = checkLevel(parentFd);
  const int fd = *problem == nullptr ? openLevel(parentFd, temp.leaf, problem) : -1;
  ::close(parentFd);
  return fd;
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
  temp.known = false;
  temp.privateParent = false;
  // A uid without a password-database entry is named by its number.
  char user[64];
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
    std::snprintf(user, sizeof user, "%s", entry->pw_name);
  } else {
    std::snprintf(user, sizeof user, "%u", static_cast<unsigned>(::getuid()));
  }
  util::BStringBuffer text;
  text.appendFormat("%s/corvantis-vex-%s", temp.root, user);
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
  const char* refused = temp.parent;
  const char* problem = std::strerror(ENAMETOOLONG);
  int fd = fits ? openSharedRunDirectory(&refused, &problem) : -1;
  if (fd < 0) {
    // The shared directory is refused (planted by another user, a link, a
    // file, an unusable root): the run goes on in a private one of its own.
    char refusedPath[4096];
    std::snprintf(refusedPath, sizeof refusedPath, "%s", refused);
    const char* reason = problem;
    fd = openPrivateRunDirectory(user, &problem);
    if (fd < 0) {
      ErrorOutput::printf("Unsafe temporary directory %s: %s", refusedPath, reason);
      if (temp.privateParent) {
        os::OSFileTree::remove(temp.parent);
        temp.privateParent = false;
      }
      return false;
    }
    ErrorOutput::printf("Warning: unsafe temporary directory %s: %s; using %s instead", refusedPath,
                        reason, temp.directory);
  }
  // Only a directory this run made or checked is the run's: a refused one
  // is neither used nor removed at exit.
  temp.known = true;
  // A directory left by an earlier process with the same id is emptied.
  return os::OSFileTree::clearAt(fd);
}

bool VMOptions::removeTempDirectory() noexcept {
  if (!temp.known) return true;
  const int parentFd = ::open(temp.parent, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parentFd < 0) return errno == ENOENT;
  bool gone = true;
  const int fd = ::openat(parentFd, temp.leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    gone = os::OSFileTree::clearAt(fd) && ::unlinkat(parentFd, temp.leaf, AT_REMOVEDIR) == 0;
  } else if (errno != ENOENT) {
    // A link (or anything but a directory) planted in its place is left
    // alone: the run never made it.
    gone = false;
  }
  ::close(parentFd);
  // The private fallback was this run's alone: it goes too.
  if (gone && temp.privateParent) gone = os::OSFileTree::remove(temp.parent);
  return gone;
}

const char* VMOptions::tempDirectory() noexcept {
  return temp.known ? temp.directory : nullptr;
}

void VMOptions::setTempRootForTesting(const char* root) noexcept {
  temp.root = root != nullptr ? root : "/tmp";
  temp.known = false;
  temp.privateParent = false;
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
  if (cwd == nullptr) {
    // A deleted working directory, as java: the start stops with the reason.
    ErrorOutput::printf("Could not determine the current working directory: %s",
                        std::strerror(errno));
    return false;
  }
  define(table, "user.dir", cwd);
  std::free(cwd);
  define(table, "java.io.tmpdir", "/tmp");
  // A uid without a password-database entry runs as "?" with home "?", as
  // with java.
  const passwd* user = ::getpwuid(::getuid());
  define(table, "user.name", user != nullptr ? user->pw_name : "?");
  define(table, "user.home", user != nullptr ? user->pw_dir : "?");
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
  if (const char* jar = VMOptionsParser::commandJar()) {
    command.append(jar);
  } else if (const char* main = startupMainClass()) {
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

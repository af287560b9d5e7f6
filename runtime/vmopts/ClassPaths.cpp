// Installation discovery, the installation's directory properties, the
// class path and the boot class path.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <initializer_list>

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSEnvironment.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

#include "runtime/vmopts/VexProperties.def"

namespace qkrn::vmopts {

namespace {

using errorhandling::report::ErrorOutput;

// Shared by the functions below. findRuntimeDirectory fills nativeLibraryDirectory and
// defineInstallationPaths reads it, so discovery has to come first or the library path property is
// defined empty. The other fields are bound to options or filled while the paths are built.
struct PathOptions {
  char* nativeLibraryDirectory;  // owned
  char* classPathOption;         // "java.class.path"
  bool appendClasspathEnv;       // "vex.append.classpath.env"
  char* bootClassPath;           // "sun.boot.class.path"
};
constinit PathOptions paths{};

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// Every stat failure counts as absence, including a directory on the way that may not be searched.
bool exists(const char* path) noexcept {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

// Callers use the result without a null check, so a failed copy must not get past this function.
char* duplicateOrDie(const char* text) noexcept {
  char* copy = allocator()->duplicate(text);
  if (copy == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory for initialization.");
  return copy;
}

// Adds the separator only between entries: "rt.jar" under "/jre" gives "/jre/lib/rt.jar" in an
// empty buffer and ":/jre/lib/rt.jar" after other text. The file is not checked for existence.
void appendEntry(util::BStringBuffer* out, const char* directory, const char* name) noexcept {
  if (!out->isEmpty()) out->append(':');
  out->appendFormat("%s/lib/%s", directory, name);
}

}  // namespace

// Finds the installation through a marker file in a PATH directory. For version 7.5 the marker is
// "vex705.home"; a hit at "/opt/vex/bin/vex705.home" loses its last two components and leaves
// "/opt/vex". On failure out is empty.
bool VMOptions::findInstallationHome(util::BStringBuffer* out) noexcept {
  out->setLength(0);
  util::BStringBuffer path;
  util::BStringBuffer marker;
  bool found = false;
  if (os::OSEnvironment::getenv("PATH", &path)) {
    marker.appendFormat("vex%d%02d.home", static_cast<int>(productMajor()),
                        static_cast<int>(productMinor()));
    if (filesys::FSUtils::searchPath(path.chars(), marker.chars(), *out)) {
      filesys::FSUtils::removeLastComponent(*out);
      filesys::FSUtils::removeLastComponent(*out);
      // A marker too close to the root leaves nothing after the two cuts, which counts as not
      // found.
      found = !out->isEmpty();
    }
  }
  path.free();
  marker.free();
  if (!found) out->setLength(0);
  return found;
}

// Settles the runtime directory, either the given one or one derived from the installation home,
// and stores its canonical form. The native library directory is built from the same canonical
// text, so the two agree. Failures print their own message and return false, leaving the stored
// directories as they were.
bool VMOptions::findRuntimeDirectory() noexcept {
  util::BStringBuffer candidate;
  util::BStringBuffer canonical;
  bool ok = false;
  if (!runtimeDirectoryGiven()) {
    util::BStringBuffer home;
    if (!findInstallationHome(&home)) {
      ErrorOutput::printf(
          "Fatal error: Corvantis VEX %d.%02d installation cannot be found.\n\nHOW TO FIX:\n\n"
          "If you port compiled executables to other machines, please, use the CratemanII\n"
          "deployment wizard (see VEX User's Guide, \"Deployment Automation\" for details).\n\n"
          "Otherwise, include the VEX/bin directory into PATH or reinstall VEX.\n",
          static_cast<int>(productMajor()), static_cast<int>(productMinor()));
      home.free();
      return false;
    }
    // A profile name "X" gives "<home>/profileX/jre"; without a name the directory is
    // "<home>/profile/jre".
    candidate.appendFormat("%s/profile%s/jre", home.chars(),
                           profileName() != nullptr ? profileName() : "");
    home.free();
    if (!exists(candidate.chars())) {
      // Dropping "jre" shows which level is missing: a profile directory that exists without it is
      // reported as damaged, otherwise as not found.
      filesys::FSUtils::removeLastComponent(candidate);
      if (exists(candidate.chars())) {
        ErrorOutput::printf("Corvantis VEX profile directory \"%s\" is damaged.",
                            candidate.chars());
      } else {
        ErrorOutput::printf("Corvantis VEX profile directory \"%s\" not found.", candidate.chars());
      }
      candidate.free();
      return false;
    }
  } else {
    candidate.append(runtimeDirectory() != nullptr ? runtimeDirectory() : "");
  }
  if (!filesys::FSUtils::canonicalize(candidate.chars(), canonical)) {
    // FSUtils answers false for a path that does not exist as well; tell the
    // two apart so that a missing directory gets its own message.
    if (!exists(candidate.chars())) {
      ErrorOutput::printf("Corvantis JRE directory \"%s\" not found.", candidate.chars());
    } else {
      ErrorOutput::printf("Invalid Corvantis JRE directory \"%s\": path canonicalization failed.",
                          candidate.chars());
    }
  } else {
    setRuntimeDirectory(duplicateOrDie(canonical.chars()));
    util::BStringBuffer natives;
    natives.appendFormat("%s/lib/amd64", canonical.chars());
    // A repeated call replaces the earlier string, which is owned here and must be released first.
    if (paths.nativeLibraryDirectory != nullptr) allocator()->release(paths.nativeLibraryDirectory);
    paths.nativeLibraryDirectory = duplicateOrDie(natives.chars());
    natives.free();
    ok = true;
  }
  candidate.free();
  canonical.free();
  return ok;
}

const char* VMOptions::nativeLibraryDirectory() noexcept {
  return paths.nativeLibraryDirectory;
}

bool VMOptions::defineInstallationPaths(PropertyTable* table) noexcept {
  const char* home = runtimeDirectory() != nullptr ? runtimeDirectory() : "";
  util::BStringBuffer text;
  // The results are gathered with &=, which does not short-circuit, so the remaining properties
  // are still defined after one fails and the caller learns of it at the end.
  bool ok = table->defineOption(
      "sun.boot.library.path",
      paths.nativeLibraryDirectory != nullptr ? paths.nativeLibraryDirectory : "", true, nullptr,
      nullptr);
  ok &= table->defineOption("java.home", home, true, nullptr, nullptr);
  text.appendFormat("%s/lib/ext", home);
  ok &= table->defineOption("java.ext.dirs", text.chars(), true, nullptr, nullptr);
  text.setLength(0);
  text.appendFormat("%s/lib/endorsed", home);
  ok &= table->defineOption("java.endorsed.dirs", text.chars(), true, nullptr, nullptr);
  text.free();
  return ok;
}

// The class path group: "java.class.path" (no default, always present) and
// "vex.append.classpath.env".
bool registerClassPathOptions(PropertyTable* t) noexcept {
  // The table gets the address of the static field, which buildClassPath later reads; null there
  // means that no value was given.
  bool ok = t->defineStringOption("java.class.path", &paths.classPathOption, nullptr, nullptr,
                                  nullptr, true);
  QVM_VEX_REGISTER(QVM_VEX_CLASS_PATH)
  return ok;
}

bool VMOptions::appendClasspathEnv() noexcept {
  return paths.appendClasspathEnv;
}

// Chooses the class path by precedence. An explicit java.class.path value comes first, with
// CLASSPATH added only if the append option is on. Otherwise the text gathered in classPathBuffer
// is followed by CLASSPATH or, lacking that, by the executable's directory. Java agent paths go
// last in both cases. Options must be parsed before this runs.
bool VMOptions::buildClassPath(PropertyTable* table) noexcept {
  util::BStringBuffer classPath;
  util::BStringBuffer environment;
  const bool haveEnvironment =
      os::OSEnvironment::getClasspath(&environment) && !environment.isEmpty();
  if (paths.classPathOption != nullptr) {
    classPath.append(paths.classPathOption);
    if (paths.appendClasspathEnv && haveEnvironment) {
      if (!classPath.isEmpty()) classPath.append(':');
      classPath.append(environment.chars());
    }
  } else {
    classPath.append(classPathBuffer()->chars());
    if (!classPath.isEmpty()) classPath.append(':');
    if (haveEnvironment) {
      classPath.append(environment.chars());
    } else {
      // With "a.jar" gathered, no CLASSPATH and the program at "/opt/app/run", the result is
      // "a.jar:/opt/app".
      util::BStringBuffer executable;
      os::DynamicLibs::getExecutablePath(executable);
      filesys::FSUtils::removeLastComponent(executable);
      classPath.append(executable.chars());
      executable.free();
    }
  }
  for (const JavaAgentEntry* agent = VMOptionsParser::javaAgents(); agent != nullptr;
       agent = agent->next) {
    classPath.append(':');
    classPath.append(agent->path);
  }
  const bool ok = table->setProperty("java.class.path", classPath.chars(), OptionOrigin::kKernel);
  classPath.free();
  environment.free();
  return ok;
}

// Builds the boot class path in search order: earlier entries hide the same classes in later ones,
// so the order of the appends matters. Text from bootClassPathBuffer leads, then endorsed
// archives, then the runtime's own archives. A given runtime directory brings in the extra "-0",
// "-u" and "-r" archives, each group right after its base archive.
bool VMOptions::buildBootClassPath(PropertyTable* table) noexcept {
  const char* home = runtimeDirectory() != nullptr ? runtimeDirectory() : "";
  const bool given = runtimeDirectoryGiven();
  util::BStringBuffer text;
  text.append(bootClassPathBuffer()->chars());
  if (singleComponent()) {
    util::BStringBuffer endorsed;
    if (given) {
      endorsed.appendFormat("%s/lib/endorsed", home);
    } else {
      endorsed.append(home);
      // A home of "/opt/vex/profileX/jre" leads to "/opt/vex/profileX/develop/endorsed". A home
      // without a slash has no parent to cut to and is scanned itself.
      if (std::strchr(home, '/') != nullptr) {
        filesys::FSUtils::removeLastComponent(endorsed);
        endorsed.append("/develop/endorsed");
      }
    }
    // A directory that cannot be opened simply adds nothing. Archives are taken in the order
    // readdir returns them, which is not sorted.
    if (DIR* dir = ::opendir(endorsed.chars())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        // The length test keeps the suffix pointer from starting before the name, as it would for
        // "." and "..".
        if (length >= 4 && (std::strcmp(entry->d_name + length - 4, ".jar") == 0 ||
                            std::strcmp(entry->d_name + length - 4, ".zip") == 0)) {
          if (!text.isEmpty()) text.append(':');
          text.appendFormat("%s/%s", endorsed.chars(), entry->d_name);
        }
      }
      ::closedir(dir);
    }
    endorsed.free();
  }
  appendEntry(&text, home, "rt.jar");
  if (given) {
    for (const char* name : {"rt-0.jar", "rt-u.jar", "rt-r.jar"}) appendEntry(&text, home, name);
  }
  for (const char* name : {"i18n.jar", "sunrsasign.jar", "jsse.jar"}) {
    appendEntry(&text, home, name);
  }
  if (given) {
    for (const char* name : {"jsse-0.jar", "jsse-r.jar"}) appendEntry(&text, home, name);
  }
  for (const char* name : {"jce.jar", "charsets.jar"}) appendEntry(&text, home, name);
  if (given) {
    for (const char* name : {"charsets-0.jar", "charsets-r.jar"}) appendEntry(&text, home, name);
  }
  appendEntry(&text, home, "resources.jar");
  // The colon needs no test here, because rt.jar has been appended by now and the text cannot be
  // empty.
  text.appendFormat(":%s/classes", home);
  if (!vcfDisableRtJar()) appendEntry(&text, home, "rt-vcf.zip");
  // A value given earlier is replaced: the option's variable and its
  // property both become the built text.
  bool ok;
  // An entry without a variable exists as a bare property, so its value and the field are updated
  // separately. An absent entry, or one already bound to a variable, goes through
  // defineStringOption, which receives both the field and the text.
  if (PropertyEntry* existing = table->find("sun.boot.class.path");
      existing != nullptr && existing->variable == nullptr) {
    ok = table->setProperty("sun.boot.class.path", text.chars(), OptionOrigin::kKernel);
    if (paths.bootClassPath != nullptr) allocator()->release(paths.bootClassPath);
    paths.bootClassPath = allocator()->duplicate(text.chars());
    ok = ok && paths.bootClassPath != nullptr;
    // The failure is also recorded in the table, so it is not lost if only the table is consulted
    // later.
    if (!ok) table->setRegistrationFailed(true);
  } else {
    ok = table->defineStringOption("sun.boot.class.path", &paths.bootClassPath, text.chars(),
                                   nullptr, text.chars(), true);
  }
  text.free();
  return ok;
}

// Null until buildBootClassPath has run. The string stays owned here, and a rebuild or a reset may
// free it.
const char* VMOptions::builtBootClassPath() noexcept {
  return paths.bootClassPath;
}

void resetClassPathOptionsForTesting() noexcept {
  // Strings the property table stored in these fields are released here too, so they must come
  // from the same allocator. Clearing each slot makes a second reset harmless.
  for (char** slot :
       {&paths.nativeLibraryDirectory, &paths.classPathOption, &paths.bootClassPath}) {
    if (*slot != nullptr) allocator()->release(*slot);
    *slot = nullptr;
  }
  paths.appendClasspathEnv = false;
}

}  // namespace qkrn::vmopts

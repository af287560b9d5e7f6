/*
 * Turns a java-style command line into kernel options, a main class or jar file, and the program's
 * arguments. translateArguments reads options up to the first argument that is not one, then
 * settles the class path, expanding wildcard entries into the jars they stand for. For a jar it
 * leaves the main class empty, so resolveJarMainClass has to run afterwards to read it from the
 * jar. Failures are reported through the outcome and message of the Translation.
 */
#include "launcher/ArgumentTranslation.h"

#include <dirent.h>

#include <cstring>

#include "launcher/JarManifest.h"

namespace qvm::launcher {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The prefixes the kernel's option parser acts on; every test there is a
// prefix test, so the same test decides here.
constexpr const char* kKernelPrefixes[] = {
    "-D",
    "-ea",
    "-da",
    "-enableassertions",
    "-disableassertions",
    "-esa",
    "-dsa",
    "-enablesystemassertions",
    "-disablesystemassertions",
    "-dll:",
    "-Xbootclasspath",
    "-Xss",
    "-Xmx",
    "-Xverify:all",
    "-Xverify:none",
    "-verbose:gc",
    "-version",
    "-showversion",
    "-XXvex.",
    "-XX:MaxDirectMemorySize=",
    "-Xrt:",
    "-Xrt=",
    "-javaagent:",
    "-Xenduser",
    "-Xcachedir",
    "-Xcompile",
    "-Xuseprj",
    "-Xgui",
    "-Xms",
};

// The size test comes first because text.size() - n is unsigned and would wrap for a text shorter
// than the suffix.
bool endsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

std::string expandClassPathWildcards(const std::string& path) {
  std::string out;
  bool first = true;
  auto add = [&](const std::string& entry) {
    if (!first) out += ':';
    out += entry;
    first = false;
  };
  std::size_t start = 0;
  // The bound is inclusive so that an empty entry after a last ':' survives: for "a:" the second
  // pass starts at 2, the size, and adds "", which gives "a:" back.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry != "*" && !endsWith(entry, "/*")) {
      add(entry);
      continue;
    }
    const std::string dir = entry.size() == 1 ? "" : entry.substr(0, entry.size() - 1);
    std::vector<std::string> jars;
    if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (endsWith(name, ".jar") || endsWith(name, ".JAR")) jars.push_back(dir + name);
      }
      ::closedir(d);
    }
    // An entry that names no jar stays as it is, as java leaves it.
    if (jars.empty()) add(entry);
    for (const std::string& jar : jars) add(jar);
  }
  return out;
}

// A prefix match lets options with attached values through, such as "-Xmx512m" by way of "-Xmx".
bool isKernelOption(const std::string& option) {
  for (const char* prefix : kKernelPrefixes) {
    if (startsWith(option, prefix)) return true;
  }
  return false;
}

const char* usageText() {
  return "Usage: qrun [-options] class [args...]\n"
         "   or  qrun [-options] -jar jarfile [args...]\n"
         "where options include:\n"
         "    -cp <directories and jar files separated by :>\n"
         "    -classpath <directories and jar files separated by :>\n"
         "                  the class path of the application\n"
         "    -D<name>=<value>\n"
         "                  set a system property\n"
         "    -version      print the version and exit\n"
         "    -showversion  print the version and continue\n"
         "    -ea[:<package>...|:<class>], -da[:<package>...|:<class>]\n"
         "                  enable or disable assertions\n"
         "    -esa, -dsa    enable or disable system assertions\n"
         "    -Xmx<size>    the heap limit\n"
         "    -Xss<size>    the thread stack size\n"
         "    -verbose:gc   report collections\n"
         "    -help, -?     print this text\n";
}

// The result depends on where an argument stands: in "qrun -Xmx1g Main -Xss1m" the first option
// goes to the kernel, while "-Xss1m" follows the main class and goes to the program untouched.
Translation translateArguments(int argc, const char* const* argv,
                               const char* classpathEnvironment) {
  Translation t;
  bool classPathGiven = false;
  bool versionOnly = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    // A null or empty argument also ends the options and is then taken as the main class; a lone
    // "-" stays in the loop and is reported as unrecognized.
    if (arg.empty() || arg[0] != '-') break;
    if (arg == "-help" || arg == "-?") {
      t.outcome = Translation::Outcome::kUsage;
      return t;
    }
    if (arg == "-cp" || arg == "-classpath") {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        t.outcome = Translation::Outcome::kUsage;
        t.message = "Error: " + arg + " requires a class path";
        return t;
      }
      t.options.push_back("-Djava.class.path=" + expandClassPathWildcards(argv[++i]));
      classPathGiven = true;
      continue;
    }
    if (arg == "-jar") {
      if (i + 1 >= argc || argv[i + 1] == nullptr) {
        t.outcome = Translation::Outcome::kUsage;
        t.message = "Error: -jar requires a jar file";
        return t;
      }
      t.jarFile = argv[++i];
      // Steps past the jar name, because the break skips the loop's own increment and the
      // program's arguments start at the next index.
      ++i;
      break;
    }
    if (!isKernelOption(arg)) {
      t.outcome = Translation::Outcome::kUnrecognized;
      t.message = "Unrecognized option: " + arg;
      return t;
    }
    // "-showversion" does not begin with "-version", so it still needs a main class; with
    // "-version" the run may go on with an empty one.
    if (startsWith(arg, "-version")) versionOnly = true;
    t.options.push_back(arg);
  }
  if (!t.jarFile.empty()) {
    // The jar is the whole class path: -cp and CLASSPATH give way to it.
    std::vector<std::string> kept;
    // Filtering by prefix removes both the setting made from -cp and one the user wrote as -D,
    // wherever they stood before -jar.
    for (std::string& option : t.options) {
      if (!startsWith(option, "-Djava.class.path=")) kept.push_back(std::move(option));
    }
    t.options = std::move(kept);
    t.options.push_back("-Djava.class.path=" + t.jarFile);
    t.options.push_back("-XXvex.jarfile=" + t.jarFile);
    for (; i < argc; ++i) t.programArguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    t.outcome = Translation::Outcome::kRun;
    return t;
  }
  if (i < argc) {
    t.mainClass = argv[i] != nullptr ? argv[i] : "";
    for (++i; i < argc; ++i) t.programArguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  } else if (!versionOnly) {
    t.outcome = Translation::Outcome::kUsage;
    return t;
  }
  // The default class path goes first: the kernel takes the last setting of
  // a property, so a "-Djava.class.path=" of the user's wins over it, as
  // does the one -cp gives.
  if (!classPathGiven && (classpathEnvironment == nullptr || classpathEnvironment[0] == '\0')) {
    t.options.insert(t.options.begin(), "-Djava.class.path=.");
  } else if (!classPathGiven) {
    // CLASSPATH's "dir/*" entries expand here as -cp's do; the kernel takes
    // CLASSPATH as it is otherwise.
    const std::string environment = classpathEnvironment;
    const std::string expanded = expandClassPathWildcards(environment);
    // Without a wildcard to expand, no option is added and CLASSPATH is left to the kernel.
    if (expanded != environment) {
      t.options.insert(t.options.begin(), "-Djava.class.path=" + expanded);
    }
  }
  t.outcome = Translation::Outcome::kRun;
  return t;
}

// Does nothing when no jar was given, so it can follow translateArguments for any command line. On
// success only the main class changes and the outcome stays as it was.
void resolveJarMainClass(Translation& t) {
  if (t.jarFile.empty()) return;
  const JarMainClass jar = readJarMainClass(t.jarFile.c_str());
  switch (jar.outcome) {
    case JarMainClass::Outcome::kFound:
      t.mainClass = jar.mainClass;
      return;
    case JarMainClass::Outcome::kUnreadable:
      t.message = "Error: Unable to access jarfile " + t.jarFile;
      break;
    case JarMainClass::Outcome::kCorrupt:
      t.message = "Error: Invalid or corrupt jarfile " + t.jarFile;
      break;
    case JarMainClass::Outcome::kNoMainClass:
      t.message = "no main manifest attribute, in " + t.jarFile;
      break;
  }
  // Reached by the three failing cases, each of which has set its message; the found case has
  // already returned.
  t.outcome = Translation::Outcome::kJarError;
}

}  // namespace qvm::launcher

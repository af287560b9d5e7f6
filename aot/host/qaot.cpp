// qaot: the build-time compiler. Compiles a class set to one object module
// per class in an output directory, without a kernel:
//
//   qaot -library DIR|JAR -d OUT [-cp DIR|JAR]... [-exclusions FILE] [CLASS...]
//
// -library: the set, every class below DIR or in JAR (or only the CLASS
// names given, the others answering as compiled), loaded by the boot loader
// and trusted. -cp: more class directories or jars served after it (their
// classes answer as compiled, none is written). A jar's class files are
// extracted into a temporary directory, removed at the end. -exclusions FILE: classes of the set
// left to the run-time road ("<class> # <reason>" lines).
//
// Prints "qaot: <class>: <reason>" for each class not written. Exit status:
// 0 every class written; 1 some class not written; 2 a usage error or an
// input or output that cannot be used (nothing is written then).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "aot/host/ClassSetCompiler.h"
#include "aot/host/JarClasses.h"

namespace {

namespace fs = std::filesystem;

int usage(const std::string& why) {
  std::cerr << "qaot: " << why << "\n"
            << "usage: qaot -library DIR|JAR -d OUT [-cp DIR|JAR]... [-exclusions FILE] "
               "[CLASS...]\n";
  return 2;
}

int unusable(const std::string& what) {
  std::cerr << "qaot: " << what << "\n";
  return 2;
}

// A class name as given (dotted or internal form) in internal form; empty
// when it cannot name a class file.
std::string internalName(std::string name) {
  for (char& c : name) c = c == '.' ? '/' : c;
  if (name.empty() || name.front() == '/' || name.back() == '/') return {};
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return {};
    start = end + 1;
  }
  return name;
}

// The temporary directories of extracted jars, removed at exit.
struct Extracted {
  std::vector<std::string> dirs;
  ~Extracted() {
    std::error_code ignored;
    for (const std::string& d : dirs) fs::remove_all(d, ignored);
  }
};

// A class directory as given, or a jar's classes extracted into a new
// temporary directory; empty with `why` set when neither can be used.
std::string classDirectory(const std::string& given, Extracted& extracted, std::string& why) {
  std::error_code error;
  if (fs::is_directory(given, error)) return given;
  if (!fs::is_regular_file(given, error)) {
    why = given + ": not a class directory or jar";
    return {};
  }
  std::string pattern = (fs::temp_directory_path(error) / "qaot-jar-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = "cannot make a temporary directory: " + std::string(std::strerror(errno));
    return {};
  }
  extracted.dirs.push_back(pattern);
  try {
    qvm::aot::extractJarClasses(QVM_ZIP_LIBRARY, given, pattern);
  } catch (const std::exception& e) {
    why = e.what();
    return {};
  }
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  qvm::aot::ClassSetRequest request;
  std::string library, exclusions;
  std::vector<std::string> extraDirs, named;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    auto value = [&]() -> const char* { return k + 1 < argc ? argv[++k] : nullptr; };
    if (arg == "-library" || arg == "-d" || arg == "-cp" || arg == "-exclusions") {
      const char* v = value();
      if (v == nullptr) return usage(arg + " needs a value");
      if (arg == "-library") {
        library = v;
      } else if (arg == "-d") {
        request.outputDir = v;
      } else if (arg == "-cp") {
        extraDirs.emplace_back(v);
      } else {
        exclusions = v;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else {
      const std::string name = internalName(arg);
      if (name.empty()) return usage("not a class name: " + arg);
      named.push_back(name);
    }
  }
  if (library.empty()) return usage("no -library directory or jar");
  if (request.outputDir.empty()) return usage("no -d output directory");
  std::error_code error;
  Extracted extracted;
  std::string why;
  const std::string given = library;
  library = classDirectory(given, extracted, why);
  if (library.empty()) return unusable(why);
  request.classDirs.push_back(library);
  for (const std::string& dir : extraDirs) {
    const std::string served = classDirectory(dir, extracted, why);
    if (served.empty()) return unusable(why);
    request.classDirs.push_back(served);
  }
  if (!exclusions.empty()) {
    try {
      request.excluded = qvm::aot::readExclusions(exclusions);
    } catch (const std::exception& e) {
      return unusable(e.what());
    }
  }
  fs::create_directories(request.outputDir, error);
  if (error || !fs::is_directory(request.outputDir) ||
      ::access(request.outputDir.c_str(), W_OK | X_OK) != 0) {
    const std::string reason =
        error ? error.message()
              : (fs::is_directory(request.outputDir) ? std::strerror(EACCES) : "not a directory");
    return unusable("cannot write to " + request.outputDir + ": " + reason);
  }
  std::vector<std::string> all;
  try {
    all = qvm::aot::classesBelow(library);
  } catch (const std::exception& e) {
    return unusable(given + ": " + e.what());
  }
  if (named.empty()) {
    request.classes = all;
  } else {
    const std::set<std::string> present(all.begin(), all.end());
    for (const std::string& name : named) {
      if (present.count(name) == 0) return unusable(name + ": no class file in " + given);
    }
    request.classes = named;
  }
  if (request.classes.empty()) return unusable(given + ": no class files");
  int failed = 0;
  qvm::aot::compileClassSet(request, [&](const qvm::aot::ClassOutcome& outcome) {
    if (outcome.error.empty()) return;
    ++failed;
    std::cerr << "qaot: " << outcome.name << ": " << outcome.error << "\n";
  });
  return failed == 0 ? 0 : 1;
}

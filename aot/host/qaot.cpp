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
//
//   qaot -cp DIR|JAR [-main CLASS] -o FILE [-library DIR|JAR]
//
// Application mode: the input's classes (class loader 2, untrusted) over the
// class library (by default the build tree's classes), the main class named
// by -main or by the jar manifest's Main-Class, which must declare
// `public static void main(String[])`. Temporary seam: the linker does not
// write executables yet, so after compiling the classes (a class that does
// not compile is named with the compiler's reason; from a jar it is refused,
// status 1) qaot says so, writes no FILE and ends with status 3.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "aot/host/ClassFileTypes.h"
#include "aot/host/ClassSetCompiler.h"
#include "aot/host/JarClasses.h"
#include "aot/host/MainClass.h"

namespace {

namespace fs = std::filesystem;

int usage(const std::string& why) {
  std::cerr << "qaot: " << why << "\n"
            << "usage: qaot -library DIR|JAR -d OUT [-cp DIR|JAR]... [-exclusions FILE] "
               "[CLASS...]\n"
               "       qaot -cp DIR|JAR [-main CLASS] -o FILE [-library DIR|JAR]\n";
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

bool hasMainMethod(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  try {
    for (const auto& m : qvm::aot::readClassTypes(bytes).methods) {
      if (m.name == "main" && m.descriptor == "([Ljava/lang/String;)V" && (m.access & 0x9) == 0x9) {
        return true;
      }
    }
  } catch (const std::exception&) {
  }
  return false;
}

// Application mode (see the head of the file).
int application(const std::string& input, const std::string& mainOption,
                const std::string& outputFile, const std::string& libraryGiven) {
  Extracted extracted;
  std::string why;
  const std::string dir = classDirectory(input, extracted, why);
  if (dir.empty()) return unusable(why);
  const std::string library = classDirectory(libraryGiven, extracted, why);
  if (library.empty()) return unusable(why);
  const bool fromJar = dir != input;
  std::string mainClass = mainOption;
  if (mainClass.empty()) {
    std::ifstream manifest(fs::path(dir) / "META-INF/MANIFEST.MF", std::ios::binary);
    if (manifest) {
      mainClass = qvm::aot::manifestMainClass(
          {std::istreambuf_iterator<char>(manifest), std::istreambuf_iterator<char>()});
    }
  }
  if (mainClass.empty()) {
    return unusable("no main class: name one with -main or as Main-Class in the jar's manifest");
  }
  const std::string main = internalName(mainClass);
  if (main.empty()) return unusable("not a class name: " + mainClass);
  const std::string mainFile = (fs::path(dir) / (main + ".class")).string();
  std::error_code error;
  if (!fs::is_regular_file(mainFile, error)) {
    return unusable("main class " + mainClass + ": no class file in " + input);
  }
  if (!hasMainMethod(mainFile)) {
    return unusable("main class " + mainClass + " declares no public static void main(String[])");
  }
  const fs::path parent = fs::absolute(outputFile, error).parent_path();
  if (fs::is_directory(outputFile, error) || !fs::is_directory(parent, error) ||
      ::access(parent.c_str(), W_OK | X_OK) != 0) {
    return unusable("cannot write to " + outputFile);
  }
  std::string modules = (fs::temp_directory_path(error) / "qaot-modules-XXXXXX").string();
  if (::mkdtemp(modules.data()) == nullptr) {
    return unusable("cannot make a temporary directory: " + std::string(std::strerror(errno)));
  }
  extracted.dirs.push_back(modules);
  qvm::aot::ClassSetRequest request;
  request.classDirs = {dir, library};
  request.classes = qvm::aot::classesBelow(dir);
  request.outputDir = modules;
  request.trusted = false;
  int failed = 0;
  qvm::aot::compileClassSet(request, [&](const qvm::aot::ClassOutcome& outcome) {
    if (outcome.error.empty()) return;
    ++failed;
    std::cerr << "qaot: " << outcome.name << ": " << outcome.error
              << (fromJar ? "" : " (left to the run-time road)") << "\n";
  });
  if (failed != 0 && fromJar) return 1;
  std::cerr << "qaot: " << outputFile << " not written: the linker does not write executables yet ("
            << request.classes.size() - static_cast<size_t>(failed) << " of "
            << request.classes.size() << " classes compiled)\n";
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  qvm::aot::ClassSetRequest request;
  std::string library, exclusions, mainClass, outputFile;
  std::vector<std::string> extraDirs, named;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    auto value = [&]() -> const char* { return k + 1 < argc ? argv[++k] : nullptr; };
    if (arg == "-library" || arg == "-d" || arg == "-cp" || arg == "-exclusions" ||
        arg == "-main" || arg == "-o") {
      const char* v = value();
      if (v == nullptr) return usage(arg + " needs a value");
      if (arg == "-library") {
        library = v;
      } else if (arg == "-d") {
        request.outputDir = v;
      } else if (arg == "-cp") {
        extraDirs.emplace_back(v);
      } else if (arg == "-main") {
        mainClass = v;
      } else if (arg == "-o") {
        outputFile = v;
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
  if (!outputFile.empty()) {
    if (extraDirs.size() != 1) return usage("-o needs one -cp directory or jar");
    if (!request.outputDir.empty() || !exclusions.empty() || !named.empty()) {
      return usage("-o takes no -d, -exclusions or class names");
    }
    return application(extraDirs.front(), mainClass, outputFile,
                       library.empty() ? std::string(QVM_CLASSLIB_CLASSES) : library);
  }
  if (!mainClass.empty()) return usage("-main needs -o");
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

// Compiles a class set to object modules, one request per class, without a
// kernel: the classes are served from class directories by the host's
// provider (aot/host/ClassFileTypeInfoProvider.h), every class of the set
// but the one compiled answering as compiled; requests ask for no code in
// memory and name the output directory, so the compiler writes
// `<out>/<package dirs>/<Class>.obj` and calls no output-handler operation.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qvm::aot {

struct ClassSetRequest {
  // The class directories served, the first holding the set.
  std::vector<std::string> classDirs;
  // The classes to write (internal names); the set's others answer compiled.
  std::vector<std::string> classes;
  // Classes of the set that take the run-time road: not written, not
  // compiled for the others.
  std::set<std::string> excluded;
  std::string outputDir;
  // Class-loader ID 0 (boot) for the library; its classes are trusted.
  bool trusted = true;
  // The compiler's option text ("" as the kernel's default).
  std::string compilerOptions;
};

struct ClassOutcome {
  std::string name;
  // Empty when the module was written; else the compiler's reason.
  std::string error;
};

// Every class of the directory (recursively) by internal name, sorted.
std::vector<std::string> classesBelow(const std::string& dir);

// Reads an exclusions file: one "<class> # <reason>" per line, '#' lines
// and blank lines ignored. Throws std::runtime_error naming the file and
// line of a line without a reason, or an unreadable file.
std::set<std::string> readExclusions(const std::string& path);

// Compiles every class of the request; `progress` (optional) hears each
// outcome as it comes. A class file the compiler's reader refuses is not
// requested (the compiler would write a class that throws its reason): its
// outcome is the reader's reason, and it answers as compiled for no other
// class.
std::vector<ClassOutcome> compileClassSet(
    const ClassSetRequest& request,
    const std::function<void(const ClassOutcome&)>& progress = nullptr);

}  // namespace qvm::aot

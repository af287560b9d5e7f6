#include "aot/host/ClassSetCompiler.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>

#include "aot/host/ClassFileTypeInfoProvider.h"
#include "aot/host/ClassFileTypes.h"
#include "aot/host/HostHeap.h"
#include "aot/host/RefusingOutputHandler.h"
#include "aot/host/SharedClassFiles.h"
#include "compiler/baseline/JavaBaselineTier.h"
#include "runtime/jit/CompilerInterface.h"

// The kernel's catalogue names, which the compiler finds by name in the
// process (the host exports its symbols): referring to it here links the
// kernel's object that defines it.
extern "C" const char* qkrn_rtsProcName(int32_t n);

namespace qvm::aot {

namespace {

namespace jit = qkrn::common::jit;
namespace fs = std::filesystem;

std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const jit::JavaExceptionPending& e) {
    return "Java exception pending (" + std::to_string(static_cast<int32_t>(e.kind())) + ")";
  } catch (const jit::CompileEntryError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

// One request: the class written into the output directory, or the reason.
std::string compileOne(const ClassSetRequest& request, SharedClassFiles& shared,
                       const std::set<std::string>& compiledSet,
                       const std::set<std::string>& hidden, const std::string& cls) {
  HostHeap heap;
  ClassFileTypeInfoProvider provider(heap);
  provider.logCalls = false;
  for (const std::string& dir : request.classDirs) provider.addClassDir(dir);
  provider.shareClassFiles(shared);
  for (const std::string& other : compiledSet) {
    if (other != cls) provider.markCompiled(other);
  }
  // Classes the request would otherwise compile along with this one.
  for (const std::string& other : hidden) provider.hide(other);
  if (request.trusted) provider.trust(cls);
  HostHeap::Arguments arguments;
  arguments.jitToMem = false;
  arguments.hasTempDirectory = true;
  arguments.tempDirectory = request.outputDir;
  arguments.compilerOptions = request.compilerOptions;
  arguments.rtsProcVersion = jit::CompilerArguments::RTS_PROC_VERSION;
  RefusingOutputHandler output;
  const jit::ClassRef ref = provider.classRef(cls);
  if (ref == 0) return "no class file";
  std::unique_ptr<jit::JITCompiler> compiler(JIT_RT_intfModule_Compiler_new());
  if (compiler == nullptr) return "the compiler could not be made";
  try {
    compiler->compile(jit::JITCompiler::INTERFACE_VERSION, heap.arguments(arguments), ref, output,
                      provider, heap.string("$aot"));
  } catch (const jit::CompileEntryError& e) {
    std::string text = e.message();
    if (e.cause()) text += " (" + describe(e.cause()) + ")";
    return text;
  } catch (const jit::JavaExceptionPending& e) {
    return "Java exception pending (" + std::to_string(static_cast<int32_t>(e.kind())) + ")";
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& e) {
    return e.what();
  }
  if (!fs::is_regular_file(fs::path(request.outputDir) / (cls + ".obj"))) {
    return "the compiler answered without writing " + cls + ".obj";
  }
  return {};
}

}  // namespace

std::vector<std::string> classesBelow(const std::string& dir) {
  std::vector<std::string> found;
  const fs::path root(dir);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".class") {
      std::string name = fs::relative(e.path(), root).generic_string();
      found.push_back(name.substr(0, name.size() - 6));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::set<std::string> readExclusions(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::set<std::string> names;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t hash = line.find('#', start);
    const size_t end = line.find_first_of(" \t#", start);
    std::string reason = hash == std::string::npos ? std::string() : line.substr(hash + 1);
    if (reason.find_first_not_of(" \t") == std::string::npos) {
      throw std::runtime_error(path + ":" + std::to_string(number) +
                               ": an excluded class needs its reason after '#'");
    }
    names.insert(line.substr(start, end - start));
  }
  return names;
}

std::vector<ClassOutcome> compileClassSet(
    const ClassSetRequest& request, const std::function<void(const ClassOutcome&)>& progress) {
  if (qkrn_rtsProcName(1) == nullptr) {
    throw std::logic_error("the kernel's procedure catalogue names no entries");
  }
  // libqjit.so registers its built-in baseline tier when it is loaded; a
  // static link keeps the registering object only when it is named.
  qjit::baseline::JavaBaselineTier::registerBuiltIn();
  SharedClassFiles shared;
  // The set's classes answer compiled for each other, read before the first
  // request (the reader is the compiler's, idle only between requests);
  // those whose file the reader refuses, and the excluded, take the
  // run-time road.
  std::set<std::string> compiledSet;
  std::map<std::string, std::string> refused;
  {
    HostHeap heap;
    ClassFileTypeInfoProvider reader(heap);
    reader.logCalls = false;
    for (const std::string& dir : request.classDirs) reader.addClassDir(dir);
    reader.shareClassFiles(shared);
    std::set<std::string> all;
    for (const std::string& dir : request.classDirs) {
      for (std::string& name : classesBelow(dir)) all.insert(std::move(name));
    }
    for (const std::string& name : all) {
      if (request.excluded.count(name) != 0) continue;
      const SharedClassFiles::File* file = shared.find(request.classDirs, name);
      if (file == nullptr) continue;
      try {
        std::string named;
        readClassTypes(*file->bytes, &named);
        // The compiler writes a class under the name its file gives.
        if (named != name) {
          refused[name] = "the class file names " + named + " (wrong name)";
          continue;
        }
      } catch (const std::runtime_error& e) {
        refused[name] = e.what();
        continue;
      }
      try {
        reader.info(name);
        compiledSet.insert(name);
      } catch (const std::exception&) {
        // A superclass without a class file: the class is still compiled,
        // its request reporting what it misses.
      }
    }
  }
  // Excluded and refused classes are absent for the others' requests, which
  // would otherwise compile them along (a class not compiled is compiled in
  // the request that reaches it).
  std::set<std::string> hidden = request.excluded;
  for (const auto& entry : refused) hidden.insert(entry.first);
  std::vector<ClassOutcome> outcomes;
  for (const std::string& cls : request.classes) {
    ClassOutcome outcome{cls, {}};
    if (request.excluded.count(cls) != 0) continue;
    auto reason = refused.find(cls);
    outcome.error = reason != refused.end() ? reason->second
                                            : compileOne(request, shared, compiledSet, hidden, cls);
    if (progress) progress(outcome);
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace qvm::aot

// The object-module writer as the build-time host drives it: libqjit.so
// loaded after the kernel's library, requests of the fake kernel without
// code in memory and with an output directory, each module read back by the
// checking reader.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aot/omf/OmfReader.h"
#include "tests/compiler/testing/FakeKernel.h"

namespace qvm::omf::testing {

namespace jit = qkrn::common::jit;
using Factory = jit::JITCompiler* (*)();

inline Factory compilerFactory() {
  static Factory f = [] {
    if (dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL) == nullptr) ADD_FAILURE() << dlerror();
    void* handle = dlopen(QJIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      ADD_FAILURE() << dlerror();
      return static_cast<Factory>(nullptr);
    }
    return reinterpret_cast<Factory>(dlsym(handle, "JIT_RT_intfModule_Compiler_new"));
  }();
  return f;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qomf-XXXXXX").string();
    path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
      std::filesystem::remove_all(path, ignored);
    }
  }
  std::string path;
};

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below the directory, relative to it, sorted.
inline std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One request writing `cls` into `dir`: the outcome text ("ok" or the
// kernel's error text).
struct FileRequest {
  qjit::testing::KernelRequest request;
  explicit FileRequest(const std::string& dir, const std::string& options = "") {
    request.arguments.jitToMem = false;
    request.arguments.hasTempDirectory = true;
    request.arguments.tempDirectory = dir;
    if (!options.empty()) request.arguments.compilerOptions = options;
  }
  std::string run(const std::string& cls) { return request.run(compilerFactory(), cls); }
};

}  // namespace qvm::omf::testing

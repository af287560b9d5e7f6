// Class files and compiled-class readings kept for the requests of one
// process that serve the same class directories. The real kernel holds its
// classes in memory: a host that makes one request per class (qaot, a
// benchmark, the library tests) shares one of these, so that every class
// file is read and parsed once. Files are assumed not to change while it
// lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "aot/host/CompiledClassInfo.h"
#include "aot/host/HostHeap.h"

namespace qvm::aot {

class SharedClassFiles {
 public:
  struct File {
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
  };

  // The class file of that name in the first of the directories that holds
  // one; null when none does. Every query must name the directories of the
  // first.
  const File* find(const std::vector<std::string>& dirs, const std::string& name) {
    if (!dirsKnown_) {
      dirs_ = dirs;
      dirsKnown_ = true;
    } else if (dirs != dirs_) {
      throw std::logic_error("shared class files: other class directories");
    }
    auto known = files_.find(name);
    if (known != files_.end()) return known->second.path.empty() ? nullptr : &known->second;
    File& file = files_[name];
    for (const std::string& dir : dirs_) {
      std::filesystem::path path = std::filesystem::path(dir) / (name + ".class");
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      file.bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>());
      file.path = path.string();
      return &file;
    }
    return nullptr;
  }

  // The readings of compiled classes by name, filled by the providers.
  std::map<std::string, CompiledClassInfo> infos;
  // The kernel's strings of the compiled classes' member names and
  // descriptors: the kernel interns them once, for as long as it holds the
  // classes, so every request is served the same objects.
  HostHeap heap;

 private:
  std::vector<std::string> dirs_;
  bool dirsKnown_ = false;
  std::map<std::string, File> files_;
};

}  // namespace qvm::aot

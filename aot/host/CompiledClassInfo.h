// What the host answers for a compiled class: its header and members as the
// class file holds them (class-file order), with the inheritance level and
// object size the host lays out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvm::aot {

struct CompiledClassInfo {
  struct Member {
    std::string name, descriptor;
    int32_t access = 0;
    int32_t offset = 0;
    // The kernel's strings of the name and descriptor, made once in the
    // heap of the shared readings (0 until asked for).
    mutable uint64_t nameString = 0, descriptorString = 0;
  };
  int32_t access = 0;
  std::string superName;
  std::vector<std::string> interfaces;
  std::vector<Member> fields, methods;
  int32_t level = 0;
  int32_t size = 0;
};

}  // namespace qvm::aot

// Heap objects in the kernel's layouts, as the host of compile requests
// (the build-time compiler `qaot` and the compiler's tests) hands them to the
// compiler: byte strings, byte arrays and the compile arguments record.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/jit/CompilerInterface.h"

namespace qvm::aot {

namespace jit = qkrn::common::jit;

// Heap objects in the kernel's layouts, alive as long as the heap. Strings
// of equal text are one object, as the kernel's interned names are.
class HostHeap {
 public:
  uint64_t byteArray(const void* bytes, size_t n) {
    uint8_t* object = allocate(jit::KernelBytes::kArrayBody + n);
    int32_t length = static_cast<int32_t>(n);
    std::memcpy(object + jit::KernelBytes::kArrayLength, &length, sizeof length);
    if (n != 0) std::memcpy(object + jit::KernelBytes::kArrayBody, bytes, n);
    return reinterpret_cast<uint64_t>(object) + 1;
  }
  uint64_t string(std::string_view text) {
    auto known = strings_.find(text);
    if (known != strings_.end()) return known->second;
    uint64_t value = byteArray(text.data(), text.size());
    uint8_t* object = allocate(40);
    int32_t offset = 0, count = static_cast<int32_t>(text.size());
    std::memcpy(object + jit::KernelBytes::kStringOffset, &offset, sizeof offset);
    std::memcpy(object + jit::KernelBytes::kStringValue, &value, sizeof value);
    std::memcpy(object + jit::KernelBytes::kStringCount, &count, sizeof count);
    return strings_[std::string(text)] = reinterpret_cast<uint64_t>(object) + 1;
  }

  struct Arguments {
    int32_t rtsProcVersion = 422;
    std::string jreVersion = "1.8.0_17";
    bool hasTempDirectory = false;
    std::string tempDirectory;
    std::string compilerOptions;
    std::string builtInComponentName = "rt-component";
    uint64_t compilerInterfaceClass = 0;
    bool fastJit = true, jitToMem = true, verifyAll = false, profileCFG = false,
         profileStartup = false;
  };
  // The arguments record, its texts as byte strings.
  uint64_t arguments(const Arguments& a) {
    using L = jit::CompilerArguments::Layout;
    uint8_t* object = allocate(L::SIZE);
    auto put = [object](int32_t offset, auto value) {
      std::memcpy(object + offset, &value, sizeof value);
    };
    put(L::rtsProcVersion_OFFS, a.rtsProcVersion);
    put(L::jreVersion_OFFS, string(a.jreVersion));
    put(L::tempDirectory_OFFS, a.hasTempDirectory ? string(a.tempDirectory) : uint64_t{0});
    put(L::compilerOptions_OFFS, string(a.compilerOptions));
    put(L::builtInComponentName_OFFS, string(a.builtInComponentName));
    put(L::compilerInterfaceClass_OFFS, a.compilerInterfaceClass);
    put(L::builtInFieldOffsets_OFFS, uint64_t{0});
    put(L::fastJit_OFFS, static_cast<uint8_t>(a.fastJit));
    put(L::jitToMem_OFFS, static_cast<uint8_t>(a.jitToMem));
    put(L::verifyAll_OFFS, static_cast<uint8_t>(a.verifyAll));
    put(L::profileCFG_OFFS, static_cast<uint8_t>(a.profileCFG));
    put(L::profileStartup_OFFS, static_cast<uint8_t>(a.profileStartup));
    return reinterpret_cast<uint64_t>(object) + 1;
  }

 private:
  uint8_t* allocate(size_t n) {
    blocks_.emplace_back((n + 7) / 8 + 1, uint64_t{0});
    return reinterpret_cast<uint8_t*>(blocks_.back().data());
  }
  std::deque<std::vector<uint64_t>> blocks_;
  std::map<std::string, uint64_t, std::less<>> strings_;
};

}  // namespace qvm::aot

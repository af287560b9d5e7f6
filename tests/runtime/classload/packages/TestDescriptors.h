// Package descriptors that the registry allocates in tests: from malloc,
// remembered, and freed when the test has reset the registry, so that a
// sanitizer run sees nothing left behind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qvm::testing::packages {

inline std::vector<void*>& allocatedDescriptors() {
  static std::vector<void*> blocks;
  return blocks;
}

inline void* allocateDescriptor(std::uint64_t size) noexcept {
  void* block = std::malloc(size);
  if (block != nullptr) allocatedDescriptors().push_back(block);
  return block;
}

// After PackageRegistry::resetForTesting: nothing refers to them any more.
inline void freeDescriptors() {
  for (void* block : allocatedDescriptors()) std::free(block);
  allocatedDescriptors().clear();
}

}  // namespace qvm::testing::packages

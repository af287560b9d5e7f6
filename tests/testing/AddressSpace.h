// What the kernel says of an address in this process: the permissions of the
// mapping that holds it (from /proc/self/maps) and whether its page is
// resident (mincore). Tests of reserving, committing and decommitting memory
// check their results against these.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace qvm::testing {

// The permissions of the mapping that holds an address ("rw-p", "---p"), or
// "" when no mapping holds it.
inline std::string permissionsAt(uint64_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms;
    in >> range >> perms;
    const auto dash = range.find('-');
    const uint64_t lo = std::stoull(range.substr(0, dash), nullptr, 16);
    const uint64_t hi = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (address >= lo && address < hi) return perms;
  }
  return "";
}

// Whether the system page holding an address is resident.
inline bool resident(uint64_t address) {
  unsigned char v = 0;
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  if (mincore(reinterpret_cast<void*>(address & ~(page - 1)), page, &v) != 0) return false;
  return (v & 1) != 0;
}

// Residency of every system page of [address, address + size); a failing
// mincore fails the calling test.
inline std::vector<bool> residentPages(const void* address, uint64_t size) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> vector((size + page - 1) / page);
  EXPECT_EQ(mincore(const_cast<void*>(address), size, vector.data()), 0) << strerror(errno);
  std::vector<bool> result;
  for (unsigned char byte : vector) result.push_back(byte & 1);
  return result;
}

}  // namespace qvm::testing

// What the thread tests read off the system: /proc/self/maps lines, the
// signal masks of /proc/self/task/<tid>/status, and the page size.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qkrn::os::testing {

struct MapLine {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string perms;
  std::string name;
};

inline std::vector<MapLine> readMaps() {
  std::vector<MapLine> lines;
  std::ifstream in("/proc/self/maps");
  std::string line;
  while (std::getline(in, line)) {
    MapLine m;
    unsigned long long s = 0, e = 0;
    char perms[8] = {};
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s%n", &s, &e, perms, &consumed) < 3)
      continue;
    m.start = s;
    m.end = e;
    m.perms = perms;
    std::string rest = line.substr(static_cast<std::size_t>(consumed));
    std::size_t first = rest.find_first_not_of(' ');
    m.name = first == std::string::npos ? "" : rest.substr(first);
    lines.push_back(m);
  }
  return lines;
}

// The mapping that holds the address, or an empty line.
inline MapLine mappingAt(std::uint64_t address) {
  for (const MapLine& m : readMaps()) {
    if (m.start <= address && address < m.end) return m;
  }
  return {};
}

// The bit mask of a "Sig...:" line of a task's status (e.g. "SigBlk").
inline std::uint64_t taskSignalMask(std::uint32_t tid, const std::string& field) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
  }
  return ~std::uint64_t{0};
}

// The state letter of a task ('R', 'S', ...), or 0 when it cannot be read.
inline char taskState(std::uint32_t tid) {
  if (tid == 0) return 0;
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 >= text.size()) return 0;
  return text[paren + 2];
}

inline bool maskHas(std::uint64_t mask, int signal) {
  return (mask >> (signal - 1)) & 1;
}

inline std::uint64_t pageSize() {
  return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace qkrn::os::testing

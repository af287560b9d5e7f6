/*
 * Finds the main class name in manifest text by first joining continued lines, then taking the
 * first line whose key matches without regard to ASCII case.
 */
#include "aot/host/MainClass.h"

#include <sstream>
#include <vector>

namespace qvm::aot {

std::string manifestMainClass(const std::string& manifest) {
  // Logical lines: a line that starts with one space continues the one before.
  std::vector<std::string> lines;
  std::istringstream in(manifest);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;
    // The one leading space is dropped: "Main-Class: a.Ma" followed by " in" gives "a.Main".
    if (line[0] == ' ' && !lines.empty()) {
      lines.back() += line.substr(1);
    } else {
      lines.push_back(line);
    }
  }
  constexpr std::string_view kKey = "main-class:";
  for (const std::string& line : lines) {
    if (line.size() < kKey.size()) continue;
    bool same = true;
    for (size_t i = 0; i < kKey.size() && same; ++i) {
      const char c =
          line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
      same = c == kKey[i];
    }
    if (!same) continue;
    std::string value = line.substr(kKey.size());
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // The first match decides, even when its value is empty, which callers cannot tell from an
    // absent attribute.
    return value;
  }
  return {};
}

}  // namespace qvm::aot

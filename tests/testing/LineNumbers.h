// Failure reports carry "<module path>:<line>"; tests that check the path
// but not the exact line replace the number with "N".
#pragma once

#include <cctype>
#include <string>

namespace qvm::testing {

inline std::string withoutLineNumbers(std::string text, const std::string& modulePath) {
  std::string key = modulePath + ":";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    std::size_t digits = at + key.size();
    std::size_t end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end > digits) text.replace(digits, end - digits, "N");
  }
  return text;
}

}  // namespace qvm::testing

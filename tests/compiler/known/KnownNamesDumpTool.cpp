// Prints the registry's tables, one line each: "class <c> <name>" and
// "row <k> <c> <name> <descriptor>" (the descriptor as stored, with '&').
#include <cstdio>
#include <string>

#include "compiler/known/KnownNames.h"

int main() {
  using qjit::known::KnownNames;
  for (int32_t c = 0; c < KnownNames::kClassCount; ++c) {
    std::printf("class %d %s\n", c, std::string(KnownNames::classRow(c).name).c_str());
  }
  for (int32_t k = 0; k < KnownNames::kMethodCount; ++k) {
    const auto& e = KnownNames::entry(k);
    std::printf("row %d %d %s %s\n", k, e.classNumber, std::string(e.name).c_str(),
                std::string(e.descriptor).c_str());
  }
  return 0;
}

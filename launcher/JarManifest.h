// What `qrun -jar FILE` needs from the jar before the runtime starts: the
// Main-Class of its manifest (META-INF/MANIFEST.MF, stored or deflated).
#pragma once

#include <string>

namespace qvm::launcher {

struct JarMainClass {
  enum class Outcome {
    kFound,        // mainClass holds the attribute's value
    kUnreadable,   // the file cannot be opened
    kCorrupt,      // a directory, not a zip archive, a damaged one, or one without a manifest
    kNoMainClass,  // no Main-Class in the manifest's main section
  };
  Outcome outcome = Outcome::kCorrupt;
  std::string mainClass;
};

JarMainClass readJarMainClass(const char* path);

// The Main-Class value of a manifest's main section, empty when it has none
// (names compared in any letter case, continuation lines joined).
std::string mainClassOf(const std::string& manifest);

}  // namespace qvm::launcher

// The class files of a jar, extracted into a directory so that the host
// serves them as it serves a class directory. The archive is read by the
// platform's zip library (libzip.so, loaded from the path given), over plain
// file calls. Entries other than "*.class" and the manifest
// ("META-INF/MANIFEST.MF") are skipped; an entry name that is
// absolute or has an empty, "." or ".." segment is refused.
#pragma once

#include <string>

namespace qvm::aot {

// Extracts every class file of `jar` (and its manifest) below `dir` (which
// exists) and answers their number. Throws std::runtime_error naming the jar and the reason: not
// a zip archive, an entry that cannot be read or has a hostile name, or a
// zip library that cannot be loaded.
int extractJarClasses(const std::string& zipLibrary, const std::string& jar,
                      const std::string& dir);

}  // namespace qvm::aot

// The main class of an application: the one `-main` names, else the
// "Main-Class" attribute of the jar's manifest (its main section, with
// continuation lines), in internal form.
#pragma once

#include <string>

namespace qvm::aot {

// The "Main-Class" value of a manifest's main section (up to its first blank
// line), dotted as written; empty when absent.
std::string manifestMainClass(const std::string& manifest);

}  // namespace qvm::aot

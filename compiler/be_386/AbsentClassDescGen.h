// The absent-class descriptors of a module: for each local type symbol (a
// placeholder class the module refers to) the kernel's absent type
// descriptor, attached to the symbol, and its member metadata, attached to
// a "reflection'" data object. The kernel resolves the class by its name
// through the referring class's loader when the code first uses it.
#pragma once

#include <cstdint>

namespace qjit::be {

class LocalTypeSymbol;

struct AbsentClassDescGen {
  // Writes the data of every local type symbol of the current module; the
  // number of symbols written.
  static int32_t writeAll();
  static void write(LocalTypeSymbol* symbol);
};

}  // namespace qjit::be

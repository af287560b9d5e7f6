// The first steps of qlink: object modules read by the checking reader,
// externals resolved by link name (a module's own public first, then the
// publics of every module), and one assembly file written: each segment in
// the section of its class, its bytes as data, and each fixup field as the
// expression that gives the target's address.
//
// Linked so far: kind 2 (self-relative 32-bit: target - (field + 4) +
// stored) and kind 10 (absolute 64-bit: target + stored, one dynamic
// relocation in a shared library). Refused by name: kinds 1 and 3 (absolute
// 32-bit, not position-independent), the kinds whose numbering or image
// base the linker does not make yet (4 to 9, 11 to 13), NULL segments,
// stack-trace modules, a symbol defined by two modules and an external no
// module defines (unless undefined symbols are allowed: then it stays an
// undefined symbol of the assembly, for the library the output joins).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "aot/omf/OmfReader.h"

namespace qvm::link {

class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LinkOptions {
  bool allowUndefined = false;
};

// The assembly text of the modules of the files, in file order.
std::string linkModules(const std::vector<omf::OmfFile>& files, const LinkOptions& options);

}  // namespace qvm::link

// qlink: object modules read by the checking reader, externals resolved by
// link name (a module's own public first, then the publics of every module),
// types and literals numbered across the component, and one assembly file
// written, with the kit's import, class and eclass lines beside it.
//
// Each fixup field becomes the expression or number its kind asks for:
//   2       target - (field + 4) + stored; an imported target is the 6-byte
//           `jmp [slot]` thunk over its JIMP slot, a runtime procedure the
//           kernel's symbol inside libqkrn, else a thunk over its slot of the
//           component's copy of the entry table (the first 148 slots)
//   4, 9    the target's types-table index: 16-bit in the table of the
//           module's class (4), component-wide (9; tables chain past 65,535)
//   5       the component-wide literal number
//   6       a member-name pool reference (24-bit offset, 7-bit length, bit 31
//           the long form)
//   7, 13   a 32-bit RVA (target - image base + stored), 11 a 64-bit one,
//           made by the kit's post-link RVA pass: no dynamic relocation
//   8, 12   the RVA of the target in the component, else of its thunk
//   10      a 64-bit address: one R_X86_64_RELATIVE; into another component
//           refused
// Refused by name: kinds 1 and 3 (absolute 32-bit, not position-independent),
// NULL segments, stack-trace modules, a class or symbol defined twice, an
// unresolved external (unless undefined symbols are allowed: it stays an
// undefined symbol of the assembly), a fixup into a descriptor that its
// field cannot take (a kind-10 word in a field the kernel relocates is a
// double relocation).
#pragma once

#include <cstdint>
#include <set>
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
  // The output joins libqkrn: runtime entries are the kernel's own symbols.
  bool inKernel = false;
  // Components whose imports are the output's own image (the image it
  // joins): their symbols are used directly and left to the final link.
  std::set<std::string> selfComponents = {};
  // Entries of one types table, entry 0 included; tables chain past it.
  uint32_t typesTableLimit = 65535;
};

struct LinkResult {
  std::string assembly;
  // The component description lines: one `import` per exporting component
  // with a `class` line per imported class (its elements), then `eclass`
  // lines of every exported class (its export table's symbols in
  // export-index order).
  std::string kitLines;
};

LinkResult link(const std::vector<omf::OmfFile>& files, const LinkOptions& options);

// The assembly text of the modules of the files, in file order.
inline std::string linkModules(const std::vector<omf::OmfFile>& files, const LinkOptions& options) {
  return link(files, options).assembly;
}

// The symbol the kit gives the JIMP slot of element `element` of class
// `dottedClass` imported from `component` (startup/kit/generate_component.py
// writes the same name).
std::string jimpSlotSymbol(const std::string& component, const std::string& dottedClass,
                           uint32_t element);

}  // namespace qvm::link

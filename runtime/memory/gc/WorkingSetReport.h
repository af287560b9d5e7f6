// The working-set report of "vex.print.ws.size": the own image's resident
// bytes (and those of a named library) measured from a base line taken at
// start-up, printed at exit ("Exe working set size: %d").
//
// TEMPORARY SEAM until the memory diagnostics are built: `start` and
// `finish` do nothing, and "vex.print.ws.size" is registered with a
// validator that is fatal ("WorkingSetReport not built: option
// vex.print.ws.size is set") when it is given.
#pragma once

namespace qkrn::vmopts {
class PropertyTable;
}

namespace qkrn::memory::gc {

struct WorkingSetReport {
  // "vex.print.ws.size", at its place in the memory manager's group.
  static bool registerOption(vmopts::PropertyTable* table) noexcept;
  // The base line (core initialisation) and the report (an exit action).
  static void start() noexcept {}
  static void finish() noexcept {}
};

}  // namespace qkrn::memory::gc

// The working-set report of "vex.print.ws.size": the own image's resident
// bytes (and those of a named library) measured from a base line taken at
// start-up, printed at exit ("Exe working set size: %d").
//
// TEMPORARY SEAM until the memory diagnostics are built: `start` and
// `finish` do nothing; the option registry refuses "vex.print.ws.size"
// (vmopts/UnbuiltFeatureOptions.h).
#pragma once

namespace qkrn::memory::gc {

struct WorkingSetReport {
  // The base line (core initialisation) and the report (an exit action).
  static void start() noexcept {}
  static void finish() noexcept {}
};

}  // namespace qkrn::memory::gc

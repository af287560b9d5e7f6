// The statistics of class files built on request ("vex.vcf.stat"): one
// record per request, totals for the process, printed at exit ("Number of
// VCF generated: %d" and the generation time, memory use and average size).
//
// TEMPORARY SEAM until class files built on request are: `print` does
// nothing, and "vex.vcf.stat" is registered with a validator that is fatal
// ("VcfStatistics not built: option vex.vcf.stat is set") when it is given.
#pragma once

namespace qkrn::vmopts {
class PropertyTable;
}

namespace qkrn::features::vcf {

struct VcfStatistics {
  // "vex.vcf.stat", at its place in the virtual class files' group.
  static bool registerOption(vmopts::PropertyTable* table) noexcept;
  // An exit action.
  static void print() noexcept {}
};

}  // namespace qkrn::features::vcf

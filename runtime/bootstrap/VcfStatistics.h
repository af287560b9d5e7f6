// The statistics of class files built on request ("vex.vcf.stat"): one
// record per request, totals for the process, printed at exit ("Number of
// VCF generated: %d" and the generation time, memory use and average size).
//
// TEMPORARY SEAM until class files built on request are: `print` does
// nothing; the option registry refuses "vex.vcf.stat"
// (vmopts/UnbuiltFeatureOptions.h).
#pragma once

namespace qkrn::features::vcf {

struct VcfStatistics {
  // An exit action.
  static void print() noexcept {}
};

}  // namespace qkrn::features::vcf

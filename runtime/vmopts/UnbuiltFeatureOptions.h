// The options of features this kernel does not build (the start-up
// accelerator, the working-set report, the statistics of class files built
// on request) are registered, so that their names are known and never
// warned about as unknown; giving one a value stops the process with
// "<feature> not built: option <option> is set", since the run would
// otherwise silently go without what the option asks for.
#pragma once

namespace qkrn::vmopts {

class PropertyTable;

struct UnbuiltFeatureOptions {
  // "vex.sa.disable", "vex.sa.create.map", "vex.shutdown.by.timeout",
  // "vex.sa.external.map": the start-up accelerator's group, in its order.
  static bool registerStartupAccelerator(PropertyTable* table) noexcept;
  // "vex.print.ws.size", at its place in the memory manager's group.
  static bool registerWorkingSetReport(PropertyTable* table) noexcept;
  // "vex.vcf.stat", at its place in the virtual class files' group.
  static bool registerVcfStatistics(PropertyTable* table) noexcept;
};

}  // namespace qkrn::vmopts

// The start-up accelerator: applies a working-set map of the executable's
// image right after the core initialisation and writes one at exit in
// map-creation mode.
//
// TEMPORARY SEAM until the accelerator is built: `init` and `saveMap` do
// nothing, and the group's options ("vex.sa.disable", "vex.sa.create.map",
// "vex.shutdown.by.timeout", "vex.sa.external.map") are registered with a
// validator that is fatal ("StartupAccelerator not built: option %s is
// set") when any of them is given.
#pragma once

namespace qkrn::vmopts {
class PropertyTable;
}

namespace qkrn::features::startup::accelerator {

struct StartupAccelerator {
  // The start-up accelerator's option group, in its registration order.
  static bool registerOptions(vmopts::PropertyTable* table) noexcept;
  // A core-initialisation step.
  static void init() noexcept {}
  // The first exit action.
  static void saveMap() noexcept {}
};

}  // namespace qkrn::features::startup::accelerator

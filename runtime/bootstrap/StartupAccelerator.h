// The start-up accelerator: applies a working-set map of the executable's
// image right after the core initialisation and writes one at exit in
// map-creation mode.
//
// TEMPORARY SEAM until the accelerator is built: `init` and `saveMap` do
// nothing; the option registry refuses the group's options
// (vmopts/UnbuiltFeatureOptions.h).
#pragma once

namespace qkrn::features::startup::accelerator {

struct StartupAccelerator {
  // A core-initialisation step.
  static void init() noexcept {}
  // The first exit action.
  static void saveMap() noexcept {}
};

}  // namespace qkrn::features::startup::accelerator

// The start-up chains of the compiler's front-end and baseline modules.
#pragma once

#include "compiler/fe/InitChain.h"

namespace qjit::fe {

// The runtime-constant module: once, the core kind codes.
struct RtConstInit {
  static void init();
  static bool initialised() noexcept;
  static const InitChain& chain() noexcept;
};

// The module set-up of the baseline front end: once, pcO, pcK, the class-file
// parser, JUtil, the baseline linkage, the baseline map, RtConstInit, the
// core kind codes and the name table, in this order.
struct ModuleSetup {
  static void init();
  static bool initialised() noexcept;
  static const InitChain& chain() noexcept;
};

// The baseline tier's set-up: once, ModuleSetup, Activation, MemUtilModule,
// the profile module, opStd, the compiler environment, the name table, the
// baseline linkage, the baseline map, CodeDef, opAttrs, pcO, pcK, the core
// kind codes and FormatIds, in this order.
struct BaselineSetup {
  static void init();
  static bool initialised() noexcept;
  static const InitChain& chain() noexcept;
};

// The baseline front end: once, the baseline map, ModuleSetup, the baseline
// set-up, pcO, the class-file parser, the core kind codes and the baseline
// linkage, in this order.
struct BaselineFrontInit {
  static void init();
  static bool initialised() noexcept;
  static const InitChain& chain() noexcept;
};

// The native baseline tier's module: once, the same steps as
// BaselineFrontInit.
struct CBaselineModule {
  static void init();
  static bool initialised() noexcept;
  static const InitChain& chain() noexcept;
};

}  // namespace qjit::fe

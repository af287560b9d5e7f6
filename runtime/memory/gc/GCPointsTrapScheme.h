// Starting the collector's safepoint trap scheme, which the component loader
// asks for when a component registers before core initialisation.
//
// Temporary: the collector sets the scheme up as GCPoints.initTrapScheme;
// until then starting it does nothing.
#pragma once

namespace qkrn::memory::gc {

struct GCPointsTrapScheme {
  static void initTrapScheme() noexcept {}
};

}  // namespace qkrn::memory::gc

// The settings class loading reads, with their defaults: the option
// registry binds the two options, -Xverify and the verification options set
// the mode, and the registration copies the runtime's version code from the
// version record. Tests may set them directly.
#pragma once

#include <cstdint>

namespace qkrn::classload {

struct ClassLoadingSettings {
  // "vex.jit.disable.loader.constraints": loader constraints are neither
  // recorded nor checked.
  static constinit inline bool disableLoaderConstraints = false;
  // "vex.log.loadclass": the loader-constraint trace on the console.
  static constinit inline bool logLoadClass = false;
  // 0 by default; 1 after -Xverify:all ("vex.jit.verify.all"); 2 after
  // -Xverify:none ("vex.jit.verify.none").
  static constinit inline int32_t verificationMode = 0;
  // The runtime's Java version code (8091 for 1.8.0_91).
  static constinit inline uint32_t javaVersionCode = 8091;
};

}  // namespace qkrn::classload

// The settings of the "vex.jit." group that the kernel's half of the
// run-time compiler reads: the variables of the registered run-time compiler
// options (vmopts/OptionRegistry.cpp binds each name to its variable; the
// two reservations through validators, the texts copied from the option's
// string). Tests set them directly.
#pragma once

#include <cstdint>

namespace qkrn::jit {

struct JitSettings {
  // vex.jit.memory.reserve: bytes of the code and data reservation.
  static constinit inline uint64_t memoryReserve = uint64_t{1} << 30;
  // vex.jit.dynamic.code.segments.memory.reserve: bytes for kernel stubs.
  static constinit inline uint64_t dynamicCodeSegmentsReserve = uint64_t{16} << 20;
  // vex.jit.compiler.options (null: empty).
  static constinit inline const char* compilerOptions = nullptr;
  // The bytecode-verification mode: 1 after -Xverify:all or
  // vex.jit.verify.all, 2 after -Xverify:none, else 0.
  static constinit inline int32_t verifyMode = 0;
  // vex.jit.loud, vex.jit.stat, vex.jit.show.total.time.
  static constinit inline bool loud = false;
  static constinit inline bool stat = false;
  static constinit inline bool showTotalTime = false;
  // vex.jit.progress.file (null: none).
  static constinit inline const char* progressFile = nullptr;
};

}  // namespace qkrn::jit

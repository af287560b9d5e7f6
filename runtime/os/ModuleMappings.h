// The mappings of one loaded module: a walk over the process's memory maps
// that keeps only the mappings whose path is exactly the module's file name.
#pragma once

#include <cstdint>

#include "runtime/os/ProcMaps.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

struct ModuleMappings {
  ProcMaps maps;
  util::BStringBuffer pathBuffer;
  util::BStringBuffer fileName;
  ProcMaps::Mapping current;
  uint8_t finished;

  // Walks the mappings of the module behind a dynamic-loader handle.
  static ModuleMappings* open(ModuleMappings* it, void* handle) noexcept;
  // Walks the mappings of a file given by its path.
  static ModuleMappings* openFile(ModuleMappings* it, const char* fileName) noexcept;
  // The next mapping of the module, or the end record; an error of the walk
  // also ends it as the end record.
  static const ProcMaps::Mapping* next(ModuleMappings* it) noexcept;
  // Closes the file and frees both buffers.
  static void close(ModuleMappings* it) noexcept;

  // The start of the main program's first mapping, 0 when none is found.
  static uint64_t mainProgramBase() noexcept;
};

}  // namespace qkrn::os

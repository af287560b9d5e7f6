// Which pages of a loaded module are resident, as the system reports them
// (mincore), recorded in the start-up accelerator's working-set map.
#pragma once

namespace qkrn::features::startup::accelerator {
struct WorkingSetMap;
}

namespace qkrn::os {

struct OSWorkingSetInfo {
  // Clears the map for a null handle; otherwise sets its page count to cover
  // the module's mappings from the first one's start, and marks the resident
  // pages. Pages beyond the map's capacity are ignored.
  static void collect(features::startup::accelerator::WorkingSetMap* map, void* handle) noexcept;
  // The same for the mappings of a file given by its path.
  static void collectFile(features::startup::accelerator::WorkingSetMap* map,
                          const char* fileName) noexcept;
};

}  // namespace qkrn::os

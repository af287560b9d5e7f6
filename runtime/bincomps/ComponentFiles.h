// The file each registered component was loaded from, by device and inode,
// taken when it registers. The dynamic loader matches a library it is asked
// to open again by its name, so opening an exporter's file a second time
// always gives the module already loaded, even when that file has since
// been replaced; comparing the file now at the path with the one loaded is
// what shows the replacement.
#pragma once

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::bincomps {

struct ComponentFiles {
  // Records the identity of the file now at path for the component (under
  // the registry lock); nothing when the file cannot be examined.
  static void remember(const ComponentDescriptor* cd, const char* path) noexcept;
  // Drops the component's record.
  static void forget(const ComponentDescriptor* cd) noexcept;
  // False when the file now at path is another one than the component was
  // loaded from; true when it is the same, or either identity is unknown.
  static bool unchanged(const ComponentDescriptor* cd, const char* path) noexcept;
};

}  // namespace qkrn::bincomps

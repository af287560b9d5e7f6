// The kernel's side of component loading. A compiled component's start-up
// code calls VR_Loader with its module handle and filled descriptor; the
// loader checks that the component was built for this kernel, copies the
// kernel's runtime entries into it, reads its configuration, finds its code,
// import and configuration areas, binds its imports to the exporters'
// tables (loading the exporters first when needed) and registers it. Library
// finalisation unregisters it through VR_UnregisterComponent.
#pragma once

#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/util/Export.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::bincomps {

// The exporter being bound, kept on the binder's stack.
struct BindingState;

// A descriptor whose configuration is searched for redirections, and whether
// that configuration has any.
struct RedirectionState {
  ComponentDescriptor* descriptor;
  uint8_t hasRedirections;
};

struct Loader {
  // Binds every record of the importer's table; false after a link error
  // (reported once, at the failing check; slots bound before it keep their
  // values).
  static bool bindImports(ComponentDescriptor* importer) noexcept;
  // The exporter's module handle, loading the library when needed; null
  // after a link error.
  static void* findExporter(BindingState* state, const char* name) noexcept;
  // True with the path when the descriptor's configuration redirects name
  // ("<name>=<path>", macros expanded).
  static bool findRedirection(RedirectionState* state, const char* name,
                              util::BStringBuffer* out) noexcept;
  static bool findRedirection_gc_aware(RedirectionState* state, const char* name,
                                       util::BStringBuffer* out) noexcept;
  // The first existing candidate on the library search path: the kernel's
  // directory, the executable's directory, then PATH.
  static bool searchLibraryPath(const char* name, util::BStringBuffer* out) noexcept;
  static bool searchLibraryPath_gc_aware(const char* name, util::BStringBuffer* out) noexcept;
  // Closes every exporter library whose handle the binder stored.
  static void releaseImports(ComponentDescriptor* cd) noexcept;

  // Hands the records to the early handler (late false) or to the late
  // handler with origin 2 (origin flag set) or 1.
  static bool applyConfiguration(ComponentDescriptor* cd, bool late, bool originFlag) noexcept;
  // The late records of every registered component, the executable's last.
  static bool applyAllConfigurations() noexcept;
  // Fills the allocator's size-class dispatch tables of the component and
  // prepares its string literals.
  static void prepareComponent(ComponentDescriptor* cd) noexcept;
  // Unmasks the class names of the component's type descriptors in place
  // with its name key (nothing for key 0).
  static void unmaskClassNames(ComponentDescriptor* cd) noexcept;
  static bool prepareAllComponents() noexcept;

  // Loads a component by file name (redirections of the executable's and the
  // kernel's configuration, then the library search path); its start-up
  // code registers it. The module handle or null.
  static void* loadComponentByName(const char* name) noexcept;
};

}  // namespace qkrn::bincomps

// Registers a component: 1 when it is registered, 0 otherwise (the reason is
// printed while the printers report).
QKRN_ENTRY int VR_Loader(void* handle, qkrn::bincomps::ComponentDescriptor* cd) noexcept;
// Unregisters a component (a second call does nothing).
QKRN_ENTRY void VR_UnregisterComponent(qkrn::bincomps::ComponentDescriptor* cd) noexcept;

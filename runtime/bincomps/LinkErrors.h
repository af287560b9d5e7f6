// Printers of the reasons why a compiled component could not be loaded or
// linked. The loader calls them at the failing check and then fails the load
// itself; the printers only print, one line each on standard error, and only
// while shouldReport() holds: before core initialisation has begun (the
// application's own components), or when "vex.show.load.errors" is set.
//
// Each takes the module handle, or the descriptor, of the component concerned
// first.
#pragma once

#include <cstdarg>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::errorhandling::report {

struct LinkErrors {
  static bool shouldReport() noexcept;

  // "Failed to load <file>: <detail>".
  static void componentFailed(void* handle, const char* detailFormat, ...) noexcept
      __attribute__((format(printf, 2, 3)));
  static void printFailedToLoad(void* handle, const char* detailFormat, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));

  static void noConfigSection(void* handle) noexcept;
  static void invalidConfigSection(void* handle) noexcept;
  static void wrongLinkerDataVersion(void* handle, int foundVersion) noexcept;
  static void foreignRuntime(void* handle, const char* importedComponent) noexcept;
  static void inconsistentWith(void* handle, const char* otherComponent) noexcept;
  static void entryTablesMismatch(void* handle) noexcept;
  static void startupMismatch(void* handle) noexcept;
  // The class name as stored in the import table (masked); it is unmasked
  // before it is printed.
  static void elementNotFound(void* handle, const char* exporter,
                              const char* storedClassName) noexcept;
  static void elementNotFoundByIndex(void* handle, const char* exporter, int element,
                                     const char* storedClassName) noexcept;

  static void libraryNotFound(void* referencingHandle, const char* missingLibrary) noexcept;
  static void libraryNotLoaded(void* referencingHandle, const char* library,
                               const char* reason) noexcept;
  // Two components built for different runtime profiles: the component and
  // the version record's reference component, each named by its module's
  // file and its compatibility text (none reads as the empty text).
  static void profilesIncompatible(const bincomps::ComponentDescriptor* component,
                                   const bincomps::ComponentDescriptor* reference) noexcept;
  // Printed regardless of shouldReport(), except while an Eclipse RCP
  // application shuts down.
  static void unregisterWithMountedFiles(const bincomps::ComponentDescriptor* component) noexcept;

  // The link version that components must carry: the declared data version
  // of the linker's tables.
  static constexpr int kLinkerDataVersion =
      jobject::ExportedDeclarations::LinkerGenerated::DATA_VERSION_VAL;
};

}  // namespace qkrn::errorhandling::report

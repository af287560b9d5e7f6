/*
 * Turns a failed load or link check into a message on the error output. Failures that fit the
 * common form go through componentFailed to printFailedToLoad, which joins the module's file name
 * and a formatted detail; the others print a text of their own. Nothing here returns a result or
 * stops the load, so a caller must report first and then return its own failure. The functions
 * share no state: every one builds its texts in local string buffers and frees them before
 * returning.
 */
#include "runtime/bincomps/LinkErrors.h"

#include "runtime/bootstrap/EclipseMainMethodLauncher.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/natives/ImportNameKey.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/TextScrambler.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::errorhandling::report {

using util::BStringBuffer;

namespace {

// The file name of the component's module, as the dynamic-library layer
// names it. A missing handle has no name to give.
void moduleFileName(void* handle, BStringBuffer* name) {
  // The length is reset first, so whatever the buffer held is replaced rather than added to.
  if (handle == nullptr) {
    name->setLength(0);
    name->append("<unknown>");
    return;
  }
  os::DynamicLibs::getFileName(handle, *name);
}

// The module handle a descriptor names; none for a missing descriptor.
void* handleOf(const bincomps::ComponentDescriptor* cd) {
  return cd != nullptr ? bincomps::ComponentDescriptor::moduleHandle(cd) : nullptr;
}

// Both a missing descriptor and a descriptor without a text give the empty string, because the
// result goes straight to a %s. Such a component shows as "VEX profile: []".
const char* compatibilityOf(const bincomps::ComponentDescriptor* cd) {
  const char* text =
      cd != nullptr ? reinterpret_cast<const char*>(cd->compatibilityString) : nullptr;
  return text != nullptr ? text : "";
}

// The format must contain exactly one %s, which receives the file name. There is no shouldReport()
// test here, so the caller decides whether to print.
void printWithFileName(void* handle, const char* format) {
  BStringBuffer name;
  moduleFileName(handle, &name);
  ErrorOutput::printf(format, name.chars());
  name.free();
}

// The name is unmasked in a private copy, so the import table keeps its stored form and can still
// be used for lookups. byIndex must agree with the format: true supplies exporter, element and
// class name for "%s ... %d ... %s", false leaves the element out. With exporter libA.so, element
// 7 and class p/C the detail reads "incompatible with libA.so: unable to find 7 element of p/C".
void printUnmaskedElement(void* handle, const char* format, const char* exporter, int element,
                          const char* storedClassName, bool byIndex) {
  BStringBuffer className;
  className.append(storedClassName);
  util::TextScrambler::unscramble(className.chars(), natives::kImportNameKey);
  if (byIndex) {
    LinkErrors::componentFailed(handle, format, exporter, element, className.chars());
  } else {
    LinkErrors::componentFailed(handle, format, exporter, className.chars());
  }
  className.free();
}

}  // namespace

bool LinkErrors::shouldReport() noexcept {
  return !bootstrap::Init::isStarted() || vmopts::VMOptions::showLoadErrors();
}

void LinkErrors::componentFailed(void* handle, const char* detailFormat, ...) noexcept {
  va_list args;
  va_start(args, detailFormat);
  printFailedToLoad(handle, detailFormat, args);
  va_end(args);
}

// The detail is formatted into its own buffer first, so the final printf has a fixed format and
// takes both texts as plain %s arguments. The argument list is used up here; a caller must not
// read from it again, only end it.
void LinkErrors::printFailedToLoad(void* handle, const char* detailFormat, va_list args) noexcept {
  if (!shouldReport()) return;
  BStringBuffer name;
  moduleFileName(handle, &name);
  BStringBuffer detail;
  detail.appendFormatV(detailFormat, args);
  ErrorOutput::printf("Failed to load %s: %s", name.chars(), detail.chars());
  detail.free();
  name.free();
}

void LinkErrors::noConfigSection(void* handle) noexcept {
  componentFailed(handle, "no configuration section");
}

void LinkErrors::invalidConfigSection(void* handle) noexcept {
  componentFailed(handle, "invalid configuration section");
}

void LinkErrors::wrongLinkerDataVersion(void* handle, int foundVersion) noexcept {
  componentFailed(handle, "incorrect linker generated data version (expected %d, found %d)",
                  kLinkerDataVersion, foundVersion);
}

void LinkErrors::foreignRuntime(void* handle, const char* importedComponent) noexcept {
  componentFailed(handle, "imported component %s links to another runtime", importedComponent);
}

void LinkErrors::inconsistentWith(void* handle, const char* otherComponent) noexcept {
  componentFailed(handle, "inconsistency with %s", otherComponent);
}

void LinkErrors::entryTablesMismatch(void* handle) noexcept {
  componentFailed(handle, "inconsistency of RT method tables");
}

void LinkErrors::startupMismatch(void* handle) noexcept {
  componentFailed(handle, "its startup is inconsistent with runtime");
}

void LinkErrors::elementNotFound(void* handle, const char* exporter,
                                 const char* storedClassName) noexcept {
  // Tested here as well as in printFailedToLoad, so that a silent failure does not pay for copying
  // and unmasking the name.
  if (!shouldReport()) return;
  // The 0 is a filler for the element number, which is not printed when byIndex is false.
  printUnmaskedElement(handle, "incompatible with %s: unable to find %s", exporter, 0,
                       storedClassName, false);
}

void LinkErrors::elementNotFoundByIndex(void* handle, const char* exporter, int element,
                                        const char* storedClassName) noexcept {
  if (!shouldReport()) return;
  printUnmaskedElement(handle, "incompatible with %s: unable to find %d element of %s", exporter,
                       element, storedClassName, true);
}

// The message does not begin with "Failed to load", so it cannot go through componentFailed and
// has to test shouldReport() itself. The handle is that of the component asking for the library,
// since the missing one has no module to name.
void LinkErrors::libraryNotFound(void* referencingHandle, const char* missingLibrary) noexcept {
  if (!shouldReport()) return;
  BStringBuffer name;
  moduleFileName(referencingHandle, &name);
  ErrorOutput::printf(
      "Unable to find %s (referenced from %s)\n\nIf you port compiled executables to other "
      "machines, please, use the Crateman II\ndeployment utility (see VEX User's Guide, "
      "\"Deployment Automation\" for details).\n",
      missingLibrary, name.chars());
  name.free();
}

void LinkErrors::libraryNotLoaded(void* referencingHandle, const char* library,
                                  const char* reason) noexcept {
  if (!shouldReport()) return;
  BStringBuffer name;
  moduleFileName(referencingHandle, &name);
  ErrorOutput::printf("Unable to load %s (referenced from %s)\nThe reason: %s\n", library,
                      name.chars(), reason);
  name.free();
}

void LinkErrors::profilesIncompatible(const bincomps::ComponentDescriptor* component,
                                      const bincomps::ComponentDescriptor* reference) noexcept {
  if (!shouldReport()) return;
  // Both file names appear in one printf call, so each needs a buffer that stays alive until the
  // call returns.
  BStringBuffer first;
  BStringBuffer second;
  moduleFileName(handleOf(component), &first);
  moduleFileName(handleOf(reference), &second);
  ErrorOutput::printf(
      "Error: application components are binary incompatible:\n\n\"%s\" is created using\nVEX "
      "profile: [%s];\n\n\"%s\" is created using\nVEX profile: [%s].\n\nHOW TO FIX: run VEX Setup "
      "to activate an appropriate VEX profile and then recompile the application.\n",
      first.chars(), compatibilityOf(component), second.chars(), compatibilityOf(reference));
  second.free();
  first.free();
}

void LinkErrors::unregisterWithMountedFiles(
    const bincomps::ComponentDescriptor* component) noexcept {
  // Both conditions are needed: an Eclipse RCP executable whose main method is still running gets
  // the message like any other program.
  bool eclipseShutdown =
      bootstrap::Init::entryPointKind() == bootstrap::EntryPointKind::kEclipseRcpExecutable &&
      bootstrap::EclipseMainMethodLauncher::isFinished();
  if (eclipseShutdown) return;
  printWithFileName(handleOf(component),
                    "Trying to unregister a component with mounted embedded files: %s");
}

}  // namespace qkrn::errorhandling::report

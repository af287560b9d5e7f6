// Every printer of component-linking failures: its exact text, and when it
// prints at all.
#include "runtime/bincomps/LinkErrors.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <string>

#include "runtime/bootstrap/EclipseMainMethodLauncher.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/natives/ImportNameKey.h"
#include "runtime/util/TextScrambler.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bootstrap::EclipseMainMethodLauncher;
using qkrn::bootstrap::EntryPointKind;
using qkrn::bootstrap::Init;
using qkrn::errorhandling::report::LinkErrors;
using qkrn::vmopts::VMOptions;
using qvm::testing::runInChild;

// Asks the kernel for the running binary's path. The printers name the main program by its full
// path, so every expected text is built from this one.
std::string executablePath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no closing zero, so the string takes its length from the return value and not
  // from the buffer.
  return std::string(path, static_cast<std::size_t>(n));
}

// A null name makes dlopen return the handle of the main program, so the printers have a real
// handle to name without a component library on disk.
void* mainHandle() {
  return dlopen(nullptr, RTLD_LAZY);
}

// A component descriptor of this program's module with this compatibility
// text (none for nullptr), kept for the process.
const qkrn::bincomps::ComponentDescriptor* descriptor(const char* compatibility) {
  // A deque leaves its existing elements in place when one is added at the end. A descriptor
  // handed out earlier thus stays valid when a second is made, as profilesIncompatible needs with
  // its two arguments.
  static std::deque<qkrn::bincomps::ComponentDescriptor> kept;
  qkrn::bincomps::ComponentDescriptor* cd = &kept.emplace_back();
  qkrn::bincomps::ComponentDescriptor::init(cd);
  cd->handle = reinterpret_cast<uint64_t>(mainHandle());
  // Stores the address of the text, not a copy, so the caller's text must outlive the descriptor.
  // The string literals passed in this file do; nullptr becomes 0.
  cd->compatibilityString = reinterpret_cast<uint64_t>(compatibility);
  return cd;
}

// A class name as the linker stores it in an import table.
std::string masked(std::string name) {
  // Masking reuses the unscrambling routine, so the tests rely on that transformation undoing
  // itself. The parameter is taken by value, so the caller's text stays plain.
  qkrn::util::TextScrambler::unscramble(name.data(), qkrn::natives::kImportNameKey);
  return name;
}

// Compares the whole of standard error for each printer, so a changed space or line break fails as
// surely as a changed word. Only LinkErrors calls belong in the print functions, because whatever
// else they write would end up in the comparison.
TEST(LinkErrors, EveryPrinterPrintsItsText) {
  const std::string exe = executablePath();
  const std::string failed = "Failed to load " + exe + ": ";
  struct Case {
    const char* name;
    std::function<void()> print;
    std::string err;
  };
  // Most texts end in one newline, but the ones about finding or loading a library and about
  // profiles end in an empty line too. The version case passes 5 as the version found, while the 7
  // is the runtime's own number, so raising that version means changing this text.
  const Case cases[] = {
      {"componentFailed", [] { LinkErrors::componentFailed(mainHandle(), "out of %s", "memory"); },
       failed + "out of memory\n"},
      {"noConfigSection", [] { LinkErrors::noConfigSection(mainHandle()); },
       failed + "no configuration section\n"},
      {"invalidConfigSection", [] { LinkErrors::invalidConfigSection(mainHandle()); },
       failed + "invalid configuration section\n"},
      {"wrongLinkerDataVersion", [] { LinkErrors::wrongLinkerDataVersion(mainHandle(), 5); },
       failed + "incorrect linker generated data version (expected 7, found 5)\n"},
      {"foreignRuntime", [] { LinkErrors::foreignRuntime(mainHandle(), "libother.so"); },
       failed + "imported component libother.so links to another runtime\n"},
      {"inconsistentWith", [] { LinkErrors::inconsistentWith(mainHandle(), "libpeer.so"); },
       failed + "inconsistency with libpeer.so\n"},
      {"entryTablesMismatch", [] { LinkErrors::entryTablesMismatch(mainHandle()); },
       failed + "inconsistency of RT method tables\n"},
      {"startupMismatch", [] { LinkErrors::startupMismatch(mainHandle()); },
       failed + "its startup is inconsistent with runtime\n"},
      {"elementNotFound",
       [] {
         // The masked name is a temporary that lives until the end of the full expression, so its
         // c_str() is valid throughout the call. The expected text has the plain name, which shows
         // that the printer unmasks it.
         LinkErrors::elementNotFound(mainHandle(), "libexp.so", masked("java/util/Map").c_str());
       },
       failed + "incompatible with libexp.so: unable to find java/util/Map\n"},
      {"elementNotFoundByIndex",
       [] {
         // The element number comes out in decimal as given, and the class name is again passed
         // masked and expected plain.
         LinkErrors::elementNotFoundByIndex(mainHandle(), "libexp.so", 12, masked("a/B$C").c_str());
       },
       failed + "incompatible with libexp.so: unable to find 12 element of a/B$C\n"},
      {"libraryNotFound", [] { LinkErrors::libraryNotFound(mainHandle(), "libgone.so"); },
       "Unable to find libgone.so (referenced from " + exe +
           ")\n\nIf you port compiled executables to other machines, please, use the Crateman "
           "II\ndeployment utility (see VEX User's Guide, \"Deployment Automation\" for "
           "details).\n\n"},
      {"libraryNotLoaded",
       [] { LinkErrors::libraryNotLoaded(mainHandle(), "libbad.so", "wrong ELF class"); },
       "Unable to load libbad.so (referenced from " + exe + ")\nThe reason: wrong ELF class\n\n"},
      {"profilesIncompatible",
       [] { LinkErrors::profilesIncompatible(descriptor("p1-x"), descriptor("p2-y")); },
       "Error: application components are binary incompatible:\n\n\"" + exe +
           "\" is created using\nVEX profile: [p1-x];\n\n\"" + exe +
           "\" is created using\nVEX profile: [p2-y].\n\nHOW TO FIX: run VEX Setup to activate "
           "an appropriate VEX profile and then recompile the application.\n\n"},
      // A component without a compatibility text, against no reference.
      {"profilesIncompatible without texts",
       [] { LinkErrors::profilesIncompatible(descriptor(nullptr), nullptr); },
       "Error: application components are binary incompatible:\n\n\"" + exe +
           "\" is created using\nVEX profile: [];\n\n\"<unknown>\" is created using\nVEX "
           "profile: [].\n\nHOW TO FIX: run VEX Setup to activate an appropriate VEX profile and "
           "then recompile the application.\n\n"},
      {"unregisterWithMountedFiles",
       [] { LinkErrors::unregisterWithMountedFiles(descriptor("p")); },
       "Trying to unregister a component with mounted embedded files: " + exe + "\n"},
  };
  for (const Case& c : cases) {
    auto result = runInChild(c.print);
    // Exit status 0 shows that a printer returns to its caller and leaves the process running.
    // What happens after a failure is the caller's decision.
    EXPECT_EQ(result.exitCode(), 0) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
  }
}

// Covers a handle other than the main program's: the text must have the path the library was
// loaded from, not the short name given to dlopen.
TEST(LinkErrors, LibraryHandlesAreNamedByTheirLoadedPath) {
  // RTLD_NOLOAD takes the library if the process already has it; the second dlopen loads it where
  // that finds nothing.
  void* handle = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) handle = dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  Dl_info info{};
  // The path differs between systems, so the test asks the loader for it through the address of a
  // function in the library. dli_fname is the file that contains the address.
  ASSERT_NE(dladdr(dlsym(handle, "cos"), &info), 0);
  auto result = runInChild([&] { LinkErrors::noConfigSection(handle); });
  EXPECT_EQ(result.err,
            "Failed to load " + std::string(info.dli_fname) + ": no configuration section\n");
}

// Before core initialisation everything prints; afterwards only with
// "vex.show.load.errors". unregisterWithMountedFiles ignores that rule and
// is silent only while an Eclipse RCP application shuts down.
TEST(LinkErrors, ReportingRules) {
  // The first four fields are the state set up in the child, the last two what must be printed in
  // that state.
  struct Case {
    bool started;
    bool showLoadErrors;
    EntryPointKind kind;
    bool eclipseFinished;
    bool linkErrorPrinted;
    bool unregisterPrinted;
  };
  // The last three rows separate the two rules. Before initialisation a finished Eclipse RCP
  // program still prints link errors but not the unregister message, whereas a plain executable
  // with the finished flag set prints both. So the flag counts only together with the entry point
  // kind.
  const Case cases[] = {
      {false, false, EntryPointKind::kExecutable, false, true, true},
      {true, false, EntryPointKind::kExecutable, false, false, true},
      {true, true, EntryPointKind::kExecutable, false, true, true},
      {false, true, EntryPointKind::kInvocationInterface, false, true, true},
      {true, false, EntryPointKind::kEclipseRcpExecutable, false, false, true},
      {true, false, EntryPointKind::kEclipseRcpExecutable, true, false, false},
      {false, false, EntryPointKind::kEclipseRcpExecutable, true, true, false},
      {true, true, EntryPointKind::kExecutable, true, true, true},
  };
  for (const Case& c : cases) {
    auto result = runInChild([&] {
      // These settings belong to the whole process. Setting all four inside the child gives each
      // row its full state and keeps it from leaking into the next row.
      Init::setStarted(c.started);
      VMOptions::setShowLoadErrors(c.showLoadErrors);
      Init::setEntryPointKind(c.kind);
      EclipseMainMethodLauncher::setFinished(c.eclipseFinished);
      // An expectation that failed in the child would not reach the parent's test result, so a
      // wrong answer from shouldReport becomes exit status 3, which the parent checks below.
      if (LinkErrors::shouldReport() != c.linkErrorPrinted) _exit(3);
      LinkErrors::startupMismatch(mainHandle());
      LinkErrors::libraryNotFound(mainHandle(), "x.so");
      // The name is passed unmasked, so what is printed for it means nothing; the parent looks
      // just for the fixed words before it.
      LinkErrors::elementNotFound(mainHandle(), "e.so", "n");
      LinkErrors::unregisterWithMountedFiles(descriptor("p"));
    });
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.err.find("its startup is inconsistent") != std::string::npos,
              c.linkErrorPrinted);
    EXPECT_EQ(result.err.find("Unable to find x.so") != std::string::npos, c.linkErrorPrinted);
    // The search respects case: "Unable to find x.so" from libraryNotFound does not match, so this
    // checks elementNotFound alone.
    EXPECT_EQ(result.err.find("unable to find") != std::string::npos, c.linkErrorPrinted);
    EXPECT_EQ(result.err.find("Trying to unregister") != std::string::npos, c.unregisterPrinted);
  }
}

}  // namespace

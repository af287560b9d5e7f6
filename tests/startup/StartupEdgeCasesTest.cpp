// The start-up module of components built with the kit, each case in a child
// process: the component is loaded (a library through dlopen, an executable
// run) with a PATH and a layout of its own, against a fake kernel that prints
// what it was handed.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/testing/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using qvm::testing::ChildResult;
using qvm::testing::runInChild;

// The result is both the path that dlopen gets and the path expected in the error texts: "profile"
// gives COMPONENTS_DIR/libstartup_profile.so.
std::string component(const std::string& name) {
  return std::string(COMPONENTS_DIR) + "/libstartup_" + name + ".so";
}

// A scratch directory with an installation home ("home/bin/<marker>", the
// profile and the kernel) and an application directory ("app").
class Layout {
 public:
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and not
  // a pointer to a literal. Only app/ is made here; home/ appears with the first with... call,
  // which lets a test leave out exactly the piece it is about.
  Layout() {
    char pattern[] = "/tmp/qvm-startup-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "app");
  }
  // remove_all deletes symbolic links without following them, so the fake kernel they point to
  // survives. The Layout has to stay in scope until the last child that uses its paths is done.
  ~Layout() { fs::remove_all(root_); }

  fs::path home() const { return root_ / "home"; }
  fs::path app() const { return root_ / "app"; }
  fs::path profile() const { return home() / (std::string("profile") + PROFILE_NAME); }
  fs::path kernelPath() const { return profile() / "jre" / "vexrt" / "libqkrn.so"; }

  Layout& withMarker() {
    fs::create_directories(home() / "bin");
    std::FILE* f = std::fopen((home() / "bin" / HOME_MARKER).c_str(), "w");
    std::fclose(f);
    return *this;
  }
  Layout& withProfile() {
    fs::create_directories(profile() / "jre" / "vexrt");
    return *this;
  }
  // Marker and profile come first because the link needs its directory. The link is named
  // libqkrn.so whatever its target is called. create_symlink throws when the link exists, so this
  // works once per Layout.
  Layout& withKernel(const char* kernel = FAKE_KERNEL) {
    withMarker().withProfile();
    fs::create_symlink(kernel, kernelPath());
    return *this;
  }
  // The component copied into app/, with the kernel in app/kernel/.
  std::string appComponent(const std::string& name, bool kernelNextToIt) {
    fs::copy_file(component(name), app() / ("libstartup_" + name + ".so"));
    if (kernelNextToIt) {
      fs::create_directories(app() / "kernel");
      fs::create_symlink(FAKE_KERNEL, app() / "kernel" / "libqkrn.so");
    }
    return (app() / ("libstartup_" + name + ".so")).string();
  }

 private:
  fs::path root_;
};

// Loads the component in a child with PATH set to path (unset when null);
// the child prints "loaded" and exits normally, which runs the components'
// DT_FINI entries.
ChildResult load(const std::string& file, const char* path, const char* preload = nullptr,
                 const char* loaderResult = nullptr) {
  // Environment and loaded libraries change only in the child. Both variables are set before the
  // first dlopen, because start-up code runs inside dlopen, the kernel's as well as the
  // component's.
  return runInChild([&] {
    if (path == nullptr) {
      unsetenv("PATH");
    } else {
      setenv("PATH", path, 1);
    }
    if (loaderResult != nullptr) setenv("FAKE_LOADER_RESULT", loaderResult, 1);
    if (preload != nullptr && dlopen(preload, RTLD_NOW) == nullptr) {
      std::printf("preload failed: %s\n", dlerror());
    }
    // A start-up failure ends the process inside this call, so neither text is printed then;
    // "dlopen failed" is left for errors that the dynamic loader itself reports.
    if (dlopen(file.c_str(), RTLD_NOW) == nullptr) {
      std::printf("dlopen failed: %s\n", dlerror());
    } else {
      std::printf("loaded\n");
    }
    std::fflush(stdout);
    std::exit(0);
  });
}

// Mirrors the printf of the fake VR_Loader, so the two change together. optional=0 says that none
// of the optional descriptor fields is set; 422/422/148 are the entry, minimum and copied counts
// of the table copy; main is 1 when the handle equals that of dlopen(nullptr).
std::string loaderLine(const std::string& name, int isExe = 0, int main = 0) {
  return "VR_Loader " + name + " magic=CDES version=5 isEXE=" + std::to_string(isExe) +
         " main=" + std::to_string(main) +
         " bias=l_addr optional=0 copy=422/422/148 splash=0/0/0\n";
}

const std::string kKernelRegisters = loaderLine("libqkrn.so");

// The whole output of a good run, in order: the kernel registers itself before the component that
// needed it, and on exit they go in reverse, component first.
std::string registersAndUnloads(const std::string& file) {
  return kKernelRegisters + loaderLine(file) + "loaded\nVR_UnregisterComponent " + file +
         "\nVR_UnregisterComponent libqkrn.so\n";
}

const char kInvalidFormat[] = "Invalid configuration section format.\n";

TEST(StartupEdgeCases, KernelFoundThroughPathAndProfile) {
  Layout layout;
  layout.withKernel();
  const std::string home = (layout.home() / "bin").string();
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"the bin directory", home},
      {"after a missing directory and with a trailing slash", "/nonexistent/bin:" + home + "/"},
      {"after an empty entry", ":" + home},
  };
  // The paths differ only in what surrounds the good directory, so identical output shows that a
  // useless entry is skipped and a final slash tolerated. The empty stderr shows that skipping is
  // silent.
  for (const Case& c : cases) {
    ChildResult child = load(component("profile"), c.path.c_str());
    EXPECT_EQ(child.exitCode(), 0) << c.name << child.err;
    EXPECT_EQ(child.out, registersAndUnloads("libstartup_profile.so")) << c.name;
    EXPECT_EQ(child.err, "") << c.name;
  }
  // Of two profile names the last counts.
  ChildResult child = load(component("two_profiles"), home.c_str());
  // The layout has a directory for PROFILE_NAME only, so finding the kernel shows which of the two
  // names was taken.
  EXPECT_EQ(child.out, registersAndUnloads("libstartup_two_profiles.so")) << child.err;
}

TEST(StartupEdgeCases, AKernelAlreadyLoadedIsUsedWithoutSearching) {
  // With no kernel loaded this component stops for want of a profile name, as the failure cases
  // below show; here PATH is unset too, so the preloaded library is the only source of a kernel.
  ChildResult child = load(component("no_profile"), nullptr, FAKE_KERNEL);
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  // The two were opened apart, so either may be finalised first.
  const std::string registered =
      kKernelRegisters + loaderLine("libstartup_no_profile.so") + "loaded\n";
  // Has to be an ASSERT: substr below throws when the output is shorter than the expected start.
  ASSERT_EQ(child.out.substr(0, registered.size()), registered);
  const std::string unregistered = child.out.substr(registered.size());
  EXPECT_TRUE(unregistered ==
                  "VR_UnregisterComponent libstartup_no_profile.so\n"
                  "VR_UnregisterComponent libqkrn.so\n" ||
              unregistered ==
                  "VR_UnregisterComponent libqkrn.so\n"
                  "VR_UnregisterComponent libstartup_no_profile.so\n")
      << unregistered;
}

TEST(StartupEdgeCases, RedirectedKernelNextToTheComponent) {
  Layout layout;
  // home/ is never created and PATH is unset, which leaves app/kernel/libqkrn.so as the only
  // kernel to be found.
  const std::string file = layout.appComponent("redirected", true);
  ChildResult child = load(file, nullptr);
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, registersAndUnloads("libstartup_redirected.so"));
}

// Each failure ends the process with status 1 and its text on standard
// error; nothing of it reaches standard output.
TEST(StartupEdgeCases, FailuresGiveTheirTextAndExitStatus1) {
  Layout layout;
  layout.withMarker();
  const std::string bin = (layout.home() / "bin").string();
  const std::string profileMissing =
      "Fatal error: \"" + component("profile") +
      "\" requires VEX profile \"" PROFILE_NAME "\" that cannot be found (\"" +
      layout.profile().string() +
      "\" does not exist).\n\nHOW TO FIX: run VEX Setup to create a new VEX profile and then "
      "recompile the application.\n\n";
  const std::string notFound =
      "Fatal error: Corvantis VEX 11.00 installation cannot be found.\n\nHOW TO FIX:\n\nIf you "
      "deploy the compiled executables to other machines, please,\nuse the CratemanII tool to "
      "prepare the installation package \n(see VEX User's Guide, \"Deployment Automation\" for "
      "details).\n\nOtherwise, include the VEX/bin directory into PATH or reinstall VEX.\n\n";
  auto unableToLoad = [](const std::string& name) {
    return "Unable to load libqkrn.so (referenced from " + component(name) + ")\n\n";
  };
  struct Case {
    const char* name;
    std::string component;
    const char* path;
    std::string err;
  };
  // bin is a named string because the cases keep pointers into it. The redirection cases are near
  // misses that must not count as a match; the format cases each break one rule of the
  // configuration block and share one text.
  const std::vector<Case> cases = {
      {"PATH unset", "profile", nullptr, notFound},
      {"no marker on PATH", "profile", "/nonexistent", notFound},
      {"profile missing", "profile", bin.c_str(), profileMissing},
      {"no profile name", "no_profile", bin.c_str(),
       "Invalid component configuration: VEX profile name is not defined\n"},
      {"redirections of other components only", "redirects_others", bin.c_str(),
       unableToLoad("redirects_others")},
      {"a redirection of a longer name", "redirect_suffix", bin.c_str(),
       unableToLoad("redirect_suffix")},
      {"a redirection without '='", "redirect_exact", bin.c_str(), unableToLoad("redirect_exact")},
      {"record count 0", "no_records", bin.c_str(), kInvalidFormat},
      {"magic", "bad_magic", bin.c_str(), kInvalidFormat},
      {"block version 3", "bad_version", bin.c_str(), kInvalidFormat},
      {"a record past the block", "record_overrun", bin.c_str(), kInvalidFormat},
      {"a text without its zero byte", "text_without_nul", bin.c_str(), kInvalidFormat},
      {"a number of two bytes", "short_number", bin.c_str(), kInvalidFormat},
  };
  for (const Case& c : cases) {
    ChildResult child = load(component(c.component), c.path);
    EXPECT_EQ(child.exitCode(), 1) << c.name;
    EXPECT_EQ(child.err, c.err) << c.name;
    EXPECT_EQ(child.out, "") << c.name;
  }
}

TEST(StartupEdgeCases, ADamagedProfileNamesTheKernelPath) {
  Layout layout;
  layout.withMarker().withProfile();
  ChildResult child = load(component("profile"), (layout.home() / "bin").c_str());
  EXPECT_EQ(child.exitCode(), 1);
  EXPECT_EQ(
      child.err,
      "Fatal error: \"" + component("profile") +
          "\" requires an outdated or damaged VEX profile \"" PROFILE_NAME "\" (located at \"" +
          layout.kernelPath().string() +
          "\").\n\nHOW TO FIX: run VEX Setup and repair VEX profile \"" PROFILE_NAME "\".\n\n");
  EXPECT_EQ(layout.kernelPath().string(),
            layout.home().string() + "/profile" PROFILE_NAME "/jre/vexrt/libqkrn.so");
}

TEST(StartupEdgeCases, AKernelWithoutLoaderEntry) {
  Layout layout;
  // The library is found and opened under its usual name, so the run gets as far as looking up
  // VR_Loader, which this build does not define.
  layout.withKernel(FAKE_KERNEL_WITHOUT_LOADER);
  ChildResult child = load(component("profile"), (layout.home() / "bin").c_str());
  EXPECT_EQ(child.exitCode(), 1);
  EXPECT_EQ(child.err, "Unable to find loader entry\n");
}

TEST(StartupEdgeCases, ALongRedirectionIsRefusedBeforeItOverflows) {
  Layout layout;
  ChildResult child = load(component("long_redirection"), nullptr);
  EXPECT_EQ(child.exitCode(), 1);
  // rfind with position 0 tests for a prefix; the rest of the long path is not compared. The exit
  // status and the signal check together show an orderly stop.
  EXPECT_EQ(child.err.rfind("Path is too long: " COMPONENTS_DIR "/d/d/d/", 0), 0u) << child.err;
  EXPECT_FALSE(child.signalled());
}

TEST(StartupEdgeCases, AFailedLoaderCallLeavesTheComponentUnregistered) {
  Layout layout;
  layout.withKernel();
  // Result 0 goes to the kernel's own registration as well as the component's. The fake fills slot
  // 134 before it returns, so the missing unregistration follows from the result and not from an
  // empty slot. Loading still succeeds.
  ChildResult child = load(component("profile"), (layout.home() / "bin").c_str(), nullptr, "0");
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  // Neither the kernel nor the component registered, so nothing unregisters.
  EXPECT_EQ(child.out, kKernelRegisters + loaderLine("libstartup_profile.so") + "loaded\n");

  // Without RTComponent the component's own loader entry is called.
  child = load(component("own_loader"), nullptr);
  EXPECT_EQ(child.out, "own VR_Loader\nloaded\n");
}

// An executable registers as the main program (isEXE 1), after the
// libraries, whether it is position independent or linked at a fixed address.
TEST(StartupEdgeCases, ExecutablesRegisterAsTheMainProgram) {
  Layout layout;
  layout.withKernel();
  const std::string path = (layout.home() / "bin").string();
  for (const char* name : {"startup_exe_pie", "startup_exe_nopie"}) {
    const std::string file = std::string(COMPONENTS_DIR) + "/" + name;
    // An executable has to be started, not opened, so the child replaces itself. execl hands on
    // the current environment, hence setenv first.
    ChildResult child = runInChild([&] {
      setenv("PATH", path.c_str(), 1);
      execl(file.c_str(), file.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails; _Exit then skips the exit handlers and static destructors
      // inherited from the test process.
      std::_Exit(127);
    });
    EXPECT_EQ(child.exitCode(), 0) << name << child.err;
    EXPECT_EQ(child.out, kKernelRegisters + loaderLine("<main program>", 1, 1) +
                             "main\nVR_UnregisterComponent <main program>\n"
                             "VR_UnregisterComponent libqkrn.so\n")
        << name;
  }
}

}  // namespace

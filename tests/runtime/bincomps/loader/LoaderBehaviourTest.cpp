// How registration applies configuration records, before and after core
// initialisation has begun, and what it copies into the descriptor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/memory/MemorySettings.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/TextScrambler.h"
#include "tests/runtime/bincomps/loader/LoaderHarness.h"

namespace {

using namespace qvm::testing;
using qkrn::bincomps::Loader;
using qkrn::bincomps::testing::ConfigBlock;
using qkrn::vmopts::OptionOrigin;
using qkrn::vmopts::VMOptions;

// FakeModule stores this value as both the module record's l_addr and the descriptor's
// baseAddress; the machine-facts test expects it back in imageRelocationDelta.
constexpr uint64_t kKernelBias = 0x7f0000000000;

// Builds a name as a component stores it by running the unmasking step over plain text. That
// relies on the transform undoing itself: unmasking the result with the same key must give the
// plain text back.
std::string maskedWith(const std::string& plain, uint8_t key) {
  std::string text = plain;
  for (char& c : text) c = static_cast<char>(qkrn::util::TextScrambler::unscrambleByte(c, key));
  return text;
}

// Three modules register before core initialisation is marked as started, so their records split
// into two groups. Early ones (profile, windowing system, runtime directory) are visible right
// after load(); class path, main class, heap limit and the like stay unset until
// applyAllConfigurations runs. The two groups of printed lines mark that boundary.
TEST(LoaderBehaviour, EarlyRecordsAtRegistrationLateOnesExecutableLast) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kKernelBias);
    ConfigBlock k = kernelConfig("");
    // Record 25 appears twice with different texts, and the expected profile is 1.8.0_91, so the
    // first one holds. The kernel also names a main class, which must not survive in the final
    // output.
    k.text(8, "k.jar").text(25, "1.8.0_91").text(19, "8091").text(25, "1.8.0_92");
    k.text(34, "gtk").text(6, "kernel.Main");
    kernel.setConfig(k);
    image.add(&kernel);

    FakeModule exe("/app/bin/app", 0x7f3000000000, 1);
    ConfigBlock e;
    // The key has to be the one given to maskedWith below, since registration copies it to the
    // descriptor and the class names are unmasked with it. 0x13 prints as 19.
    e.nameKey = 0x13;
    // The file name is /app/bin/app, so *{comp.dir} stands for /app/bin and this entry becomes
    // /app/bin/e.jar.
    e.text(8, "*{comp.dir}/e.jar").text(6, maskedWith("app.Main", 0x13));
    e.text(38, maskedWith("app.Service", 0x13)).text(11, "svc").text(21, "build 7");
    // The executable's "cocoa" must win over the kernel's "gtk". The runtime directory expands to
    // /app/bin/../jre, with the ".." left in place.
    e.text(34, "cocoa").number(12, 1).text(16, "*{comp.dir}/../jre");
    // 1 << 20 is the 1048576 expected as stack size, and -Xmx1g is the 1073741824 expected as heap
    // limit.
    e.number(2, 1 << 20).text(5, "-Xmx1g");
    exe.setConfig(e);
    image.add(&exe);

    FakeModule library("/app/lib/libl.so", 0x7f4000000000);
    ConfigBlock l;
    // A library's main class must not displace the executable's. "l.jar" has no *{comp.dir} and
    // reaches the class path unchanged, while the boot entry expands to /app/lib/boot.jar.
    l.text(8, "l.jar").text(6, "lib.Main").text(20, "*{comp.dir}/boot.jar").number(9, 1);
    library.setConfig(l);
    image.add(&library);

    // The kernel goes first because later components are checked against it. The executable is
    // registered before the library on purpose: its class path entry must still come last.
    const int kernelLoaded = kernel.load();
    const int exeLoaded = exe.load();
    const int libraryLoaded = library.load();
    std::printf("loaded %d %d %d\n", kernelLoaded, exeLoaded, libraryLoaded);
    // Early records only, so far.
    std::printf("early profile %s %s single %d ercp %s rt %s given %d\n", VMOptions::profileName(),
                VMOptions::profileCode(), VMOptions::singleComponent(),
                VMOptions::eclipseWindowingSystem(), VMOptions::runtimeDirectory(),
                VMOptions::runtimeDirectoryGiven());
    // Zeros here show that the late records read so far, such as the class path and -Xmx1g, are
    // held back and not applied during load().
    std::printf("late yet %d %d %d\n", VMOptions::classPathBuffer()->getLen(),
                VMOptions::mainClass() != nullptr,
                qkrn::memory::rtalloc::MemorySettings::heapLimitSource);
    std::printf("executable %d key %d\n",
                qkrn::bincomps::ComponentRegistry::getExecutableComponent() == &exe.cd,
                exe.cd.encryptionKey);

    // Applies the held-back records of all three components. The class path comes out as kernel,
    // library, executable, although the executable registered second.
    std::printf("applied %d\n", Loader::applyAllConfigurations());
    std::printf("class path %s\n", VMOptions::classPathBuffer()->chars());
    std::printf("boot %s\n", VMOptions::bootClassPathBuffer()->chars());
    std::printf("main %s service %s name %s info %s\n", VMOptions::mainClass(),
                VMOptions::serviceMainClass(), VMOptions::serviceName(),
                reinterpret_cast<const char*>(exe.cd.versionInfo));
    // The executable's "VMProperty" -Xmx1g reached the heap limit with
    // origin 1.
    std::printf(
        "heap limit %llu origin %u; stack %llu; no trace %d\n",
        static_cast<unsigned long long>(qkrn::memory::rtalloc::MemorySettings::getHeapLimit()),
        qkrn::memory::rtalloc::MemorySettings::heapLimitSource,
        static_cast<unsigned long long>(VMOptions::stackSize()), VMOptions::noStackTrace());
  });
  EXPECT_EQ(child.out,
            "loaded 1 1 1\n"
            "early profile 1.8.0_91 8091 single 1 ercp cocoa rt /app/bin/../jre given 1\n"
            "late yet 0 0 0\n"
            "executable 1 key 19\n"
            "applied 1\n"
            "class path k.jar:l.jar:/app/bin/e.jar\n"
            "boot /app/lib/boot.jar\n"
            "main app.Main service app.Service name svc info build 7\n"
            "heap limit 1073741824 origin 1; stack 1048576; no trace 1\n")
      << child.err;
  // The repeated profile record and the surplus main classes must be passed over silently, without
  // a message on stderr.
  EXPECT_EQ(child.err, "");
}

// Once initialisation has started there is no later batch to wait for, so load() itself must apply
// the late records.
TEST(LoaderBehaviour, AfterStartAComponentGetsItsLateRecordsWithOrigin2) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kKernelBias);
    // With an empty argument kernelConfig leaves out the compatibility record. The later component
    // has none either, and the two therefore match.
    kernel.setConfig(kernelConfig(""));
    image.add(&kernel);
    std::printf("kernel %d\n", kernel.load());
    // This must come after the kernel's load and before the later one, as the flag decides whether
    // a component's late records are applied during its registration.
    qkrn::bootstrap::Init::setStarted(true);
    FakeModule later("/app/liblater.so", 0x7f5000000000);
    ConfigBlock c;
    // The four records have different fates: the property and the class path entry take effect,
    // whereas the stack size stays 0 and the main class stays unset.
    c.number(2, 4096).text(5, "-Dx=y").text(8, "later.jar").text(6, "ignored.Main");
    later.setConfig(c);
    image.add(&later);
    std::printf("later %d\n", later.load());
    // The late "VMProperty" defines x; a late stack size changes nothing.
    const char* x = VMOptions::getProperty("x");
    // A missing property prints as "-", because passing a null pointer to %s is undefined.
    std::printf("property x=%s; stack %llu; class path %s; main %d\n", x != nullptr ? x : "-",
                static_cast<unsigned long long>(VMOptions::stackSize()),
                VMOptions::classPathBuffer()->chars(), VMOptions::mainClass() != nullptr);
  });
  EXPECT_EQ(child.out,
            "kernel 1\nlater 1\nproperty x=y; stack 0; class path "
            "later.jar; main 0\n")
      << child.err;
}

// Preparation fills a component's allocation dispatch tables: at
// registration once core initialisation has begun, in one batch before.
TEST(LoaderBehaviour, ComponentsArePreparedAtRegistrationOnlyAfterStart) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kKernelBias);
    kernel.setConfig(kernelConfig(""));
    image.add(&kernel);
    // The descriptor keeps this array's address as an integer, so the array must outlive both
    // load() and the batch preparation. It starts zeroed, which makes a nonzero slot proof that it
    // was filled.
    uint64_t kernelArrays[15] = {};
    kernel.cd.primArrayDispTable = reinterpret_cast<uint64_t>(kernelArrays);
    kernel.load();
    std::printf("before start %d\n", kernelArrays[0] != 0);
    // The kernel registered before the start, so its table is filled here. Slots 0, 6 and 14
    // sample the beginning, middle and end of the 15.
    const bool prepared = Loader::prepareAllComponents();
    std::printf("batch %d %d\n", prepared,
                kernelArrays[0] != 0 && kernelArrays[6] != 0 && kernelArrays[14] != 0);

    qkrn::bootstrap::Init::setStarted(true);
    FakeModule later("/app/liblater.so", 0x7f5000000000);
    later.setConfig(ConfigBlock{});
    image.add(&later);
    uint64_t arrays[15] = {};
    uint64_t strings[14] = {};
    // Both tables have to be attached before load(), since preparation happens inside it this
    // time.
    later.cd.primArrayDispTable = reinterpret_cast<uint64_t>(arrays);
    later.cd.keyStringDispTable = reinterpret_cast<uint64_t>(strings);
    later.load();
    std::printf("at registration %d %d\n", arrays[0] != 0 && arrays[14] != 0,
                strings[0] != 0 && strings[13] != 0);
  });
  EXPECT_EQ(child.out, "before start 0\nbatch 1 1\nat registration 1 1\n") << child.err;
}

// Expected values are computed on the running machine and only the comparisons are printed, so the
// output is the same on any host. If sysconf fails it returns -1, which counts here as a single
// processor.
TEST(LoaderBehaviour, MachineFactsAndTheLoadBiasAreCopiedIntoTheDescriptor) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kKernelBias);
    kernel.setConfig(kernelConfig(""));
    image.add(&kernel);
    kernel.load();
    const long processors = ::sysconf(_SC_NPROCESSORS_CONF);
    std::printf("multi %d features %d delta %d\n",
                kernel.cd.multiCPUenv == (processors > 1 ? 1u : 0u),
                kernel.cd.cpuFeatures == qkrn::os::CPUInfo::getFeatures(),
                kernel.cd.imageRelocationDelta == kKernelBias);
  });
  EXPECT_EQ(child.out, "multi 1 features 1 delta 1\n") << child.err;
}

}  // namespace

namespace {

// Resolves a bare library name through a "name=path" record of the executable, then checks that
// the library really was loaded and that a name without a redirection gives null.
TEST(LoaderBehaviour, LoadingByNameFollowsTheExecutablesRedirections) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kKernelBias);
    kernel.setConfig(kernelConfig(""));
    image.add(&kernel);
    kernel.load();
    // The main program stands as the executable component; its configuration
    // redirects the exporter library's name to where the build put it.
    FakeModule exe(::dlopen(nullptr, RTLD_LAZY), "/proc/self/exe");
    // The constructor taking a real handle leaves isEXE at 0, so it has to be set before load()
    // for this component's redirections to count as the executable's.
    exe.cd.isEXE = 1;
    ConfigBlock c;
    c.text(15, std::string(QVM_TEST_EXPORTER_NAME) + "=" + QVM_TEST_EXPORTER_PATH);
    exe.setConfig(c);
    image.add(&exe);
    std::printf("exe %d\n", exe.load());

    qkrn::bincomps::DynamicComponent loaded{};
    auto* result =
        qkrn::bincomps::ComponentRegistry::loadDynamicComponent(&loaded, QVM_TEST_EXPORTER_NAME);
    // RTLD_NOLOAD gives a handle only if the library is already in memory. A non-null result equal
    // to loaded.handle therefore proves that loadDynamicComponent did the loading.
    void* library = ::dlopen(QVM_TEST_EXPORTER_PATH, RTLD_LAZY | RTLD_NOLOAD);
    // A plain library registers nothing: the first new descriptor is the head.
    std::printf("loaded %d handle %d first-is-head %d\n", result == &loaded,
                loaded.handle == library && library != nullptr,
                loaded.first == qkrn::bincomps::Components::listHead());
    std::printf("unknown %d\n", qkrn::bincomps::ComponentRegistry::loadDynamicComponent(
                                    &loaded, "libnowhere_qvm.so") == nullptr);
  });
  EXPECT_EQ(child.out, "exe 1\nloaded 1 handle 1 first-is-head 1\nunknown 1\n") << child.err;
}

}  // namespace

namespace {

// The library search path: the kernel's directory, the executable's
// directory, then PATH in order; a candidate is the entry, a '/' unless the
// entry ends in one, and the name.
TEST(LoaderBehaviour, LibrarySearchPathTakesTheFirstExistingCandidate) {
  // The process id keeps concurrent test runs out of each other's directories.
  const std::string root = "/tmp/bincomps_search_" + std::to_string(::getpid());
  const std::string a = root + "/a";
  const std::string b = root + "/b";
  // libsearch exists only in b and libboth in both, so the first shows that the search goes on
  // past a and the second that it stops there.
  ASSERT_EQ(std::system(("mkdir -p " + a + " " + b + " && touch " + b + "/libsearch_qvm.so " + a +
                         "/libboth_qvm.so " + b + "/libboth_qvm.so")
                            .c_str()),
            0);
  // No component is registered in this child, so the hits come from PATH. It is ":<a>/:<b>": an
  // empty entry that must be passed over, an entry already ending in '/' that must not gain a
  // second one, and a plain entry.
  auto child = qvm::testing::runInChild([&] {
    ::setenv("PATH", (":" + a + "/:" + b).c_str(), 1);
    qkrn::util::BStringBuffer out;
    for (const char* name : {"libsearch_qvm.so", "libboth_qvm.so", "libmissing_qvm.so"}) {
      // Leftover text shows that the search replaces the buffer's content: a hit holds just the
      // path, and a miss leaves it empty, printed as [].
      out.append("stale");
      const bool found = Loader::searchLibraryPath(name, &out);
      std::printf("%s %d [%s]\n", name, found, out.chars());
    }
    out.free();
  });
  // Cleanup comes before the comparison and runs whatever the child printed.
  std::system(("rm -rf " + root).c_str());
  EXPECT_EQ(child.out, "libsearch_qvm.so 1 [" + b + "/libsearch_qvm.so]\nlibboth_qvm.so 1 [" + a +
                           "/libboth_qvm.so]\nlibmissing_qvm.so 0 []\n")
      << child.err;
}

}  // namespace

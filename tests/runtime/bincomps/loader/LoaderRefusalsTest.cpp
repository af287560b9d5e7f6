// What VR_Loader refuses, with the text of each refusal, and what it takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/bincomps/loader/LoaderHarness.h"

namespace {

using namespace qvm::testing;
using qkrn::bincomps::ComponentRegistry;
using qkrn::bincomps::testing::ConfigBlock;

// The kernel and the component get different biases, so a descriptor filled from the wrong module
// would show in imageRelocationDelta.
constexpr uint64_t kRefusalKernelBias = 0x7f0000000000;
constexpr uint64_t kBias = 0x7f1000000000;

// One departure from an acceptable component. The callback edits the module or its configuration
// before the block is serialised, and the expected text leaves out the final newline.
struct Refusal {
  const char* name;
  std::function<void(FakeModule&, ConfigBlock&)> change;
  std::string expected;  // "" : registered
};

// Starts from a component that registers and breaks one thing per case. The first case changes
// nothing, which shows that the later refusals come from the change and not from the shared setup.
// Counts are tried on both sides of the right value, 421 and 423 around 422, 147 and 149 around
// 148, so a mere minimum check would fail.
TEST(LoaderRefusals, EachMismatchIsRefusedWithItsText) {
  const std::string failed = "Failed to load /app/libcomp.so: ";
  const std::vector<Refusal> cases = {
      {"accepted as built", [](FakeModule&, ConfigBlock&) {}, ""},
      {"descriptor version 4", [](FakeModule& m, ConfigBlock&) { m.cd.version = 4; },
       failed + "its startup is inconsistent with runtime"},
      {"descriptor magic", [](FakeModule& m, ConfigBlock&) { m.cd.magic = 0x53454444; },
       failed + "its startup is inconsistent with runtime"},
      {"421 entries", [](FakeModule& m, ConfigBlock&) { m.table.header.entryCount = 421; },
       failed + "inconsistency of RT method tables"},
      {"423 entries", [](FakeModule& m, ConfigBlock&) { m.table.header.entryCount = 423; },
       failed + "inconsistency of RT method tables"},
      {"149 copied", [](FakeModule& m, ConfigBlock&) { m.table.header.copiedCount = 149; },
       failed + "inconsistency of RT method tables"},
      {"147 copied", [](FakeModule& m, ConfigBlock&) { m.table.header.copiedCount = 147; },
       failed + "inconsistency of RT method tables"},
      {"no entry table", [](FakeModule& m, ConfigBlock&) { m.cd.rtMethodTable = 0; },
       failed + "inconsistency of RT method tables"},
      {"no configuration", [](FakeModule& m, ConfigBlock&) { m.hasConfig = false; },
       failed + "no configuration section"},
      {"configuration magic", [](FakeModule&, ConfigBlock& c) { c.magic = 0x00425044; },
       failed + "invalid configuration section"},
      {"configuration version 3", [](FakeModule&, ConfigBlock& c) { c.version = 3; },
       failed + "invalid configuration section"},
      {"linker data 6", [](FakeModule&, ConfigBlock& c) { c.linkerDataVersion = 6; },
       failed + "incorrect linker generated data version (expected 7, found 6)"},
      {"records past the block", [](FakeModule&, ConfigBlock& c) { c.recordCount = 5; },
       failed + "invalid configuration section"},
      {"text without its zero byte",
       [](FakeModule&, ConfigBlock& c) {
         // The four characters go in without a terminator, so a reader treating them as a C string
         // would run past the record.
         Bytes b;
         b.raw("abcd");
         c.records.push_back({8, b});
       },
       failed + "invalid configuration section"},
      {"number shorter than 4 bytes",
       [](FakeModule&, ConfigBlock& c) {
         // Two bytes cannot hold the 32-bit value that this record's reader takes.
         Bytes b;
         b.raw("ab");
         c.records.push_back({2, b});
       },
       failed + "invalid configuration section"},
      {"product minor 1", [](FakeModule&, ConfigBlock& c) { c.minor = 1; },
       failed + "incompatible VEX version"},
      {"product major 12", [](FakeModule&, ConfigBlock& c) { c.major = 12; },
       failed + "incompatible VEX version"},
      {"java code 7080", [](FakeModule&, ConfigBlock& c) { c.javaVersionCode = 7080; },
       failed + "incompatible VEX profile"},
      {"no .text", [](FakeModule& m, ConfigBlock&) { m.hasText = false; },
       failed + "unable to find code section"},
  };
  for (const Refusal& r : cases) {
    // Each case has its own child process, so a kernel or component registered in one case cannot
    // influence the next.
    auto child = inChild([&](FakeImage& image) {
      FakeModule kernel("/rt/libqkrn.so", kRefusalKernelBias);
      kernel.setConfig(kernelConfig());
      image.add(&kernel);
      // Prints only on failure: the extra line then breaks the comparison of the output, and a
      // broken kernel setup is not mistaken for the refusal under test.
      if (kernel.load() != 1) std::printf("kernel refused\n");
      FakeModule component("/app/libcomp.so", kBias);
      ConfigBlock config = kernelConfig();
      // kernelConfig puts its RTComponent record first, so erasing the first element removes
      // exactly that one. The "p1" compatibility text stays and matches the kernel's.
      config.records.erase(config.records.begin());  // no RTComponent of its own
      // Must run before setConfig, which serialises the block; later edits to config would not
      // reach the module.
      r.change(component, config);
      component.setConfig(config);
      image.add(&component);
      const int result = component.load();
      // After a refusal the descriptor must be neither marked as registered nor reachable by
      // handle, so all three numbers are 0.
      std::printf("result %d registered %d handle %d\n", result, component.cd.registered,
                  ComponentRegistry::findByHandle(component.handle()) == &component.cd);
    });
    // A child killed by a signal stops the test here, so a crash is not read as a refusal.
    ASSERT_TRUE(child.exited()) << r.name << child.err;
    if (r.expected.empty()) {
      EXPECT_EQ(child.out, "result 1 registered 1 handle 1\n") << r.name << child.err;
      EXPECT_EQ(child.err, "") << r.name;
    } else {
      EXPECT_EQ(child.out, "result 0 registered 0 handle 0\n") << r.name;
      EXPECT_EQ(child.err, r.expected + "\n") << r.name;
    }
  }
}

// The texts must be equal in both directions: a component without one is refused by a "p1" kernel,
// and a "p2" component by a kernel without one. If both lack it, they match.
TEST(LoaderRefusals, CompatibilityTextsMustMatchAbsentReadingAsEmpty) {
  struct Case {
    std::string kernel, component;
    bool accepted;
  };
  const Case cases[] = {
      {"p1", "p1", true}, {"", "", true}, {"p1", "p2", false}, {"p1", "", false}, {"", "p2", false},
  };
  for (const Case& c : cases) {
    auto child = inChild([&](FakeImage& image) {
      FakeModule kernel("/rt/libqkrn.so", kRefusalKernelBias);
      kernel.setConfig(kernelConfig(c.kernel));
      image.add(&kernel);
      if (kernel.load() != 1) std::printf("kernel refused\n");
      FakeModule component("/app/libcomp.so", kBias);
      ConfigBlock config;
      // Leaves the record out altogether for an empty text, so the absent case is what gets
      // tested.
      if (!c.component.empty()) config.text(26, c.component);
      component.setConfig(config);
      image.add(&component);
      std::printf("result %d\n", component.load());
    });
    // The brackets keep an empty text visible in a failure message.
    const std::string label = "[" + c.kernel + "] [" + c.component + "]";
    EXPECT_EQ(child.out, c.accepted ? "result 1\n" : "result 0\n") << label << child.err;
    if (c.accepted) {
      EXPECT_EQ(child.err, "") << label;
    } else {
      // The message names the component first and the kernel second. An absent text appears as [],
      // just as an empty one would.
      const std::string expected =
          "Error: application components are binary incompatible:\n\n\"/app/libcomp.so\" is "
          "created using\nVEX profile: [" +
          c.component + "];\n\n\"/rt/libqkrn.so\" is created using\nVEX profile: [" + c.kernel +
          "].\n\nHOW TO FIX: run VEX Setup to activate an appropriate VEX profile and then "
          "recompile the application.\n\n";
      EXPECT_EQ(child.err, expected) << label;
    }
  }
}

// Unlike a refusal, which returns 0 to the caller, this ends the process with status 9. "returned"
// must therefore not appear.
TEST(LoaderRefusals, UnknownRuntimeKindIsFatal) {
  auto child = inChild([](FakeImage& image) {
    FakeModule kernel("/rt/libqkrn.so", kRefusalKernelBias);
    ConfigBlock config = kernelConfig();
    config.text(23, "TURBO");
    kernel.setConfig(config);
    image.add(&kernel);
    kernel.load();
    std::printf("returned\n");
  });
  EXPECT_EQ(child.exitCode(), 9);
  EXPECT_EQ(child.out, "");
  EXPECT_NE(child.err.find("Unable to set hardwired runtime kind"), std::string::npos) << child.err;
}

// Follows a successful registration through its results: the kernel becomes the version reference,
// and the component receives the kernel's entries and the address ranges of its own areas.
TEST(LoaderAccepts, KernelFirstThenComponentsGetTheKernelsEntries) {
  auto child = inChild([](FakeImage& image) {
    using qkrn::vmopts::VMOptions;
    FakeModule kernel("/rt/libqkrn.so", kRefusalKernelBias);
    ConfigBlock config = kernelConfig();
    // Major 11 and minor 0 are expected back as "1100". The block has no record 25, yet the JRE
    // text must read 1.8.0_91, in line with code 8091.
    config.major = 11;
    config.minor = 0;
    config.javaVersionCode = 8091;
    kernel.setConfig(config);
    image.add(&kernel);
    std::printf("kernel %d\n", kernel.load());
    std::printf("version %s %s %s\n", VMOptions::productVersionText(),
                VMOptions::jreVersionString(), VMOptions::compatibilityText());
    std::printf("reference %d\n", VMOptions::versionDescriptor() == &kernel.cd);

    FakeModule component("/app/libcomp.so", kBias);
    ConfigBlock own = kernelConfig();
    own.records.erase(own.records.begin());
    component.setConfig(own);
    image.add(&component);
    std::printf("component %d\n", component.load());
    const auto& k = VR_KernelEntryTable;
    // The component's table starts with zeroed entries. Registration must fill the first 148 from
    // the kernel's table and leave the header counts as they were.
    bool same = component.table.header.entryCount == 422 &&
                component.table.header.minimumCount == 422 &&
                component.table.header.copiedCount == 148;
    for (uint32_t i = 0; i < 148; ++i) same = same && component.table.entries[i] == k.entries[i];
    std::printf("entries %d\n", same);
    const ComponentDescriptor& cd = component.cd;
    // The end of the code range is exclusive: start plus the 64 bytes FakeModule supplies. The
    // configuration length is the unpadded byte count, and a module without import tables keeps
    // zero there.
    std::printf("ranges %d %d %d\n",
                cd.codeSectionStart == component.text.address() &&
                    cd.codeSectionEnd == component.text.address() + component.text.size,
                cd.parametersBlock == component.config.address() &&
                    cd.paramsBlockLen == component.config.size,
                cd.jidataSectionStart == 0 && cd.idataSectionStart == 0);
    std::printf("delta %d\n", cd.imageRelocationDelta == kBias);
  });
  EXPECT_EQ(child.out,
            "kernel 1\nversion 1100 1.8.0_91 p1\nreference 1\ncomponent 1\nentries 1\n"
            "ranges 1 1 1\ndelta 1\n")
      << child.err;
  EXPECT_EQ(child.err, "");
}

}  // namespace

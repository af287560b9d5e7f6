// Descriptor operations: RVAs, import areas, relocation, the configuration
// header words, the file name and the stand-in of the kernel's own
// descriptor.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/bootstrap/MachineWords.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace {

using qkrn::bincomps::ComponentDescriptor;

// Exercises the static operations of ComponentDescriptor on local descriptors, and the descriptor
// that stands in for the kernel. Most tests call init and then set just the fields that matter to
// the operation, such as baseAddress, the section bounds or parametersBlock. Those fields hold
// addresses as 64-bit integers, hence the casts. The last two tests take their expected values
// from the dynamic loader and /proc instead of constants.
constexpr uint64_t kBase = 0x7f1234560000;

TEST(ComponentDescriptorOps, RvaAndAddressConversions) {
  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  cd.baseAddress = kBase;
  struct Case {
    uint32_t rva;
    uint64_t address;
  };
  // RVA 0 gives null and not kBase, so the base address itself cannot be reached through an RVA.
  const Case toAddress[] = {
      {0, 0},  // no address, even with a nonzero base
      {1, kBase + 1},
      {0x1000, kBase + 0x1000},
      {0xFFFFFFFF, kBase + 0xFFFFFFFF},
  };
  for (const Case& c : toAddress) {
    EXPECT_EQ(reinterpret_cast<uint64_t>(ComponentDescriptor::rvaToAddress(&cd, c.rva)), c.address)
        << c.rva;
  }
  // The result is address minus base cut to 32 bits. kBase + 0x100000000 therefore gives 0, the
  // same answer as null, and only addresses less than 4 GiB above the base convert back to
  // themselves.
  const Case toRva[] = {
      {0, 0},  // null has no RVA
      {0x1234, kBase + 0x1234},
      {0xFFFFFFFF, kBase + 0xFFFFFFFF},
      {0, kBase + 0x100000000},    // the low 32 bits only
      {0xFFFFFFF0, kBase - 0x10},  // below the base wraps
  };
  for (const Case& c : toRva) {
    EXPECT_EQ(ComponentDescriptor::addressToRva(&cd, reinterpret_cast<void*>(c.address)), c.rva)
        << std::hex << c.address;
  }
}

TEST(ComponentDescriptorOps, InitClearsEverythingButTheMagic) {
  ComponentDescriptor cd;
  // Without this fill, a field that init forgot could pass by chance, because fresh stack memory
  // may already be zero.
  std::memset(static_cast<void*>(&cd), 0xA5, sizeof cd);
  ComponentDescriptor::init(&cd);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&cd);
  EXPECT_EQ(std::memcmp(bytes, "CDES", 4), 0);
  // Goes byte by byte after the four magic bytes, so padding has to be cleared too.
  for (size_t i = 4; i < sizeof cd; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(cd.version, 0u);
}

TEST(ComponentDescriptorOps, ImportAreasAreHalfOpenAndResolveThroughTheirSlots) {
  // One block with gaps: ".got" at words 1-3, the import table at 6-7.
  uint64_t area[10] = {0xA, 0x1111, 0x2222, 0x3333, 0xB, 0xC, 0x5555, 0x6666, 0xD, 0xE};
  auto at = [&area](int i) { return reinterpret_cast<uint64_t>(&area[i]); };
  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  cd.idataSectionStart = at(1);
  cd.idataSectionEnd = at(4);
  cd.jidataSectionStart = at(6);
  cd.jidataSectionEnd = at(8);
  struct Case {
    uint64_t address;
    bool inside;
    // Compared only when inside is true; the other rows expect the word to keep its old value.
    uint64_t resolved;
  };
  const Case cases[] = {
      {at(0), false, 0},     {at(1), true, 0x1111},
      {at(3), true, 0x3333}, {at(4), false, 0},  // the end is outside
      {at(5), false, 0},     {at(6), true, 0x5555},
      {at(7), true, 0x6666}, {at(8), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComponentDescriptor::isImportAddress(&cd, c.address), c.inside)
        << std::hex << c.address;
    // Resolving overwrites the word in place. A word that holds at(1) becomes 0x1111, the contents
    // of that slot, while one that points outside both areas stays as it is.
    uint64_t word = c.address;
    ComponentDescriptor::resolveImportedReference(&cd, &word);
    EXPECT_EQ(word, c.inside ? c.resolved : c.address);
  }
}

TEST(ComponentDescriptorOps, RelocationAddsTheDeltaToNonzeroWordsOnly) {
  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  uint64_t words[3] = {0, 0x1000, 0xFFFF0000};
  ComponentDescriptor::relocate(&cd, words, 3);  // delta 0: nothing changes
  EXPECT_EQ(words[1], 0x1000u);
  // From here on nonzero words move by the delta, and 0 stays 0 because it stands for no address.
  // 0xFFFF0000 + 0x10000 = 0x100000000 shows that the sum carries beyond 32 bits.
  cd.imageRelocationDelta = 0x10000;
  ComponentDescriptor::relocate(&cd, words, 3);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0x11000u);
  EXPECT_EQ(words[2], 0x100000000u);
  uint64_t one = 5;
  // Without a count a single word is relocated.
  ComponentDescriptor::relocate(&cd, &one);
  EXPECT_EQ(one, 0x10005u);
}

TEST(ComponentDescriptorOps, ConfigurationHeaderWords) {
  struct Case {
    // The length that the descriptor states; the array itself always has 36 bytes. The getters
    // must go by this value.
    uint32_t length;
    uint32_t code;
    uint32_t major, minor, expectedCode;
  };
  const Case cases[] = {
      {36, 8091, 11, 0, 8091}, {36, 6045, 11, 0, 6045},
      {36, 9001, 11, 0, 0},                           // no supported family
      {36, 0, 11, 0, 0},       {16, 8091, 11, 0, 0},  // too short for the code word
      {8, 8091, 0, 0, 0},                             // too short for any of them
  };
  for (const Case& c : cases) {
    // Word 2, bytes 8 to 11, holds the major number 11, and word 5, bytes 20 to 23, holds the
    // code. A length of 16 therefore still yields the major number but code 0, and a length of 8
    // yields neither.
    uint32_t header[9] = {0x00425043, 4, 11, 0, 0, c.code, 1, 0, 7};
    ComponentDescriptor cd;
    ComponentDescriptor::init(&cd);
    cd.parametersBlock = reinterpret_cast<uint64_t>(header);
    cd.paramsBlockLen = c.length;
    EXPECT_EQ(ComponentDescriptor::getProductMajor(&cd), c.major) << c.length;
    EXPECT_EQ(ComponentDescriptor::getProductMinor(&cd), c.minor) << c.length;
    EXPECT_EQ(ComponentDescriptor::getJavaVersionCode(&cd), c.expectedCode) << c.code;
  }
  ComponentDescriptor none;
  // init leaves the block address and its length at 0, so the getter has to answer 0 without
  // reading a header.
  ComponentDescriptor::init(&none);
  EXPECT_EQ(ComponentDescriptor::getProductMajor(&none), 0u);
}

TEST(ComponentDescriptorOps, FileNameIsMadeOnceFromTheModuleHandle) {
  void* library = ::dlopen("libm.so.6", RTLD_LAZY);
  ASSERT_NE(library, nullptr);
  // In glibc the handle from dlopen is the address of the module's link_map, which gives the
  // expected name directly.
  const link_map* module = static_cast<const link_map*>(library);
  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  cd.handle = reinterpret_cast<uint64_t>(library);
  const char* name = ComponentDescriptor::getFileName(&cd);
  EXPECT_STREQ(name, module->l_name);
  EXPECT_EQ(ComponentDescriptor::getFileName(&cd), name);  // kept
  ::dlclose(library);
  // The name is an allocation kept in fullName, so the test gives it back through the runtime
  // allocator's table.
  const auto* allocator = qkrn::memory::rtalloc::RuntimeAllocator::checkedMallocTable();
  allocator->release(reinterpret_cast<void*>(cd.fullName));

  ComponentDescriptor main;
  ComponentDescriptor::init(&main);
  // A null name opens the main program. glibc leaves its l_name empty, so the expected path comes
  // from /proc/self/exe instead.
  main.handle = reinterpret_cast<uint64_t>(::dlopen(nullptr, RTLD_LAZY));
  char exe[4096] = {};
  // readlink adds no terminating zero; the zero-filled array and the size less one provide it.
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_STREQ(ComponentDescriptor::getFileName(&main), exe);
  allocator->release(reinterpret_cast<void*>(main.fullName));
}

TEST(ComponentDescriptorOps, KernelStandInIsTheModuleThatHoldsTheKernel) {
  // The static kernel is linked into this test program: without the kit's
  // tables the program's own module stands in.
  ComponentDescriptor* own = ComponentDescriptor::ofThisComponent();
  EXPECT_EQ(own->magic, ComponentDescriptor::kMagic);
  EXPECT_EQ(own, ComponentDescriptor::ofThisComponent());
  Dl_info info;
  link_map* module = nullptr;
  // Looks up the module that contains the code of ofThisComponent itself; dladdr1 answers 0 when
  // it finds none.
  ASSERT_NE(::dladdr1(reinterpret_cast<void*>(&ComponentDescriptor::ofThisComponent), &info,
                      reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP),
            0);
  EXPECT_EQ(own->handle, reinterpret_cast<uint64_t>(module));
  EXPECT_EQ(own->baseAddress, module->l_addr);
  // Until the loader says otherwise the process counts as a multiprocessor.
  EXPECT_NE(qkrn::bootstrap::Q2J_multiCPUenv(), 0u);
}

}  // namespace

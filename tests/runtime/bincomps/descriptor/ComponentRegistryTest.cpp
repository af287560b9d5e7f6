// The component registry: order, lookup by handle, the executable, removal.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/bincomps/ComponentRegistry.h"

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ComponentIterator;
using qkrn::bincomps::ComponentRegistry;
using qkrn::bincomps::Components;

// Drives the process-wide component registry with made-up descriptors and reads the list back
// through listed, which walks it from the head with the iterator. Registration links the
// descriptors themselves through next and prev, so they have to stay in place while they are
// listed. Because the registry is shared, the fixture resets it around both tests.
std::vector<ComponentDescriptor*> listed() {
  std::vector<ComponentDescriptor*> result;
  ComponentIterator it;
  ComponentIterator::start(&it, Components::listHead());
  while (it.hasNext()) result.push_back(it.next());
  return result;
}

// The handles are plain keys for lookup, not real modules. The descriptor has to be registered
// after it is returned, because the list holds addresses and a later copy would not be the listed
// one.
ComponentDescriptor makeDescriptor(uint64_t handle, uint32_t isEXE) {
  ComponentDescriptor cd;
  ComponentDescriptor::init(&cd);
  cd.version = ComponentDescriptor::kVersion;
  cd.handle = handle;
  cd.isEXE = isEXE;
  return cd;
}

class ComponentRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ComponentRegistry::resetForTesting(); }
  void TearDown() override { ComponentRegistry::resetForTesting(); }
};

TEST_F(ComponentRegistryTest, EmptyListHeadLinksToItself) {
  const uint64_t head = Components::listHead();
  const auto* words = reinterpret_cast<const uint64_t*>(head);
  // Words 2 and 3, at byte offsets 16 and 24, are the head's two links. When both hold the head's
  // own address the ring has no members, and lastRegistered answers the head instead of null.
  EXPECT_EQ(words[2], head);
  EXPECT_EQ(words[3], head);
  EXPECT_EQ(ComponentRegistry::lastRegistered(), head);
  EXPECT_TRUE(listed().empty());
}

TEST_F(ComponentRegistryTest, RegistrationOrderLookupAndRemoval) {
  ComponentDescriptor kernel = makeDescriptor(0x100, 0);
  ComponentDescriptor exe1 = makeDescriptor(0x200, 1);
  ComponentDescriptor library = makeDescriptor(0x300, 0);
  ComponentDescriptor exe2 = makeDescriptor(0x400, 1);
  for (ComponentDescriptor* cd : {&kernel, &exe1, &library, &exe2}) {
    ComponentRegistry::registerComponent(cd);
    EXPECT_EQ(cd->registered, 1);
  }
  EXPECT_EQ(listed(), (std::vector<ComponentDescriptor*>{&kernel, &exe1, &library, &exe2}));
  EXPECT_EQ(ComponentRegistry::lastRegistered(), reinterpret_cast<uint64_t>(&exe2));
  // The later of two executables is the executable.
  EXPECT_EQ(ComponentRegistry::getExecutableComponent(), &exe2);

  struct Lookup {
    uint64_t handle;
    ComponentDescriptor* expected;
  };
  // 0x500 was never registered, so its lookup has to end with null.
  for (const Lookup& l : {Lookup{0x100, &kernel}, Lookup{0x300, &library}, Lookup{0x400, &exe2},
                          Lookup{0x500, nullptr}}) {
    EXPECT_EQ(ComponentRegistry::findByHandle(reinterpret_cast<void*>(l.handle)), l.expected)
        << l.handle;
  }

  ComponentRegistry::remove(&library);
  EXPECT_EQ(library.registered, 0);
  // Links of 0 and a cleared flag mark a descriptor that is not listed.
  EXPECT_EQ(library.next, 0u);
  EXPECT_EQ(library.prev, 0u);
  EXPECT_EQ(listed(), (std::vector<ComponentDescriptor*>{&kernel, &exe1, &exe2}));
  ComponentRegistry::remove(&library);  // a second removal does nothing
  EXPECT_EQ(listed(), (std::vector<ComponentDescriptor*>{&kernel, &exe1, &exe2}));
  EXPECT_EQ(ComponentRegistry::findByHandle(reinterpret_cast<void*>(0x300)), nullptr);

  ComponentRegistry::remove(&exe2);
  // Removal leaves the executable pointer alone.
  EXPECT_EQ(ComponentRegistry::getExecutableComponent(), &exe2);
  // Takes out the first member and then the only one left, after which the head must be the last
  // registered again.
  ComponentRegistry::remove(&kernel);
  ComponentRegistry::remove(&exe1);
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(ComponentRegistry::lastRegistered(), Components::listHead());
}

}  // namespace

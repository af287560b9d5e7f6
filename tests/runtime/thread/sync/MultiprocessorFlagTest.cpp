// The multiprocessor flag is one word, the kernel descriptor's multiCPUenv:
// the atomic operations, the hand-written lock routines, the kernel's fences
// and the runtime entry table all read the word that the loader sets.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bootstrap/MachineWords.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/common/MultiCPUenv.h"

extern "C" const std::uint64_t* flagAddressSeenByAssembly();

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::common::AtomicOps;

TEST(MultiprocessorFlag, IsTheKernelDescriptorsWordAndStartsAsMultiprocessor) {
  const std::uint64_t* word = &ComponentDescriptor::ofThisComponent()->multiCPUenv;
  EXPECT_EQ(word, &VR_ComponentDescriptor.multiCPUenv);
  EXPECT_EQ(&AtomicOps::multiprocessor, word);
  EXPECT_EQ(&qkrn::common::Q2J_multiCPUenv, word);
  EXPECT_EQ(flagAddressSeenByAssembly(), word);
  EXPECT_EQ(VR_KernelEntryTable.entries[qkrn::bincomps::RuntimeEntrySlot::Q2J_multiCPUenv],
            reinterpret_cast<std::uint64_t>(word));
  // Nothing has loaded the kernel here: the locked forms hold until then.
  EXPECT_EQ(*word, 1u);
}

TEST(MultiprocessorFlag, WhatTheLoaderStoresEveryReaderSees) {
  ComponentDescriptor* kernel = ComponentDescriptor::ofThisComponent();
  for (std::uint64_t value : {0u, 1u}) {
    kernel->multiCPUenv = value;
    EXPECT_EQ(qkrn::bootstrap::Q2J_multiCPUenv(), value);
    EXPECT_EQ(AtomicOps::multiprocessor, value);
    // Both forms of the operations work on one thread.
    uint32_t word = 5;
    EXPECT_EQ(AtomicOps::cas32(&word, 5, 7), 1);
    EXPECT_EQ(AtomicOps::cas32(&word, 5, 9), 0);
    AtomicOps::or32(&word, 0x10);
    AtomicOps::add32(&word, -1);
    EXPECT_EQ(word, 0x16u);
  }
}

}  // namespace

/*
 * Checks the kernel's runtime entry table against the slot list it is described by. The list is
 * expanded again here with local macros, which turns each row into a number, a name and a flag
 * that the tests compare with the table's header, addresses and slot constants. Slots without a
 * built entry are called for real, each in a child process because the call ends the process it
 * runs in.
 */
#include "runtime/bincomps/RuntimeEntryTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/bincomps/ThisComponent.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::bincomps {
namespace {

struct Slot {
  uint32_t slot;
  std::string name;  // empty for a reserved slot
  // True for rows that give an address; the other rows, reserved ones included, must hold
  // placeholders.
  bool built;
};

// Rows are appended in list order, so using a slot number as an index is right only while the list
// ascends from 0 without gaps; the first test checks that.
std::vector<Slot> definedSlots() {
  std::vector<Slot> slots;
#define QVM_RUNTIME_ENTRY_LIST
// The name is stringized as spelled in the list; convention and kind are dropped.
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) slots.push_back({slot, #name, false});
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address) \
  slots.push_back({slot, #name, true});
#define QVM_RUNTIME_RESERVED(slot) slots.push_back({slot, "", false});
#include "runtime/bincomps/RuntimeEntries.inc"
#undef QVM_RUNTIME_ENTRY
#undef QVM_RUNTIME_ENTRY_AT
#undef QVM_RUNTIME_RESERVED
#undef QVM_RUNTIME_ENTRY_LIST
  return slots;
}

TEST(RuntimeEntryTable, KernelTableHasItsHeaderAndNoNullSlot) {
  EXPECT_EQ(VR_KernelEntryTable.header.entryCount, 422u);
  EXPECT_EQ(VR_KernelEntryTable.header.minimumCount, 422u);
  EXPECT_EQ(VR_KernelEntryTable.header.copiedCount, 148u);
  EXPECT_EQ(VR_KernelEntryTable.header.reserved, 0u);
  const std::vector<Slot> slots = definedSlots();
  ASSERT_EQ(slots.size(), 422u);
  for (uint32_t i = 0; i < 422; ++i) {
    // Together with the size check this rules out gaps, duplicates and misplaced rows.
    EXPECT_EQ(slots[i].slot, i);
    EXPECT_NE(VR_KernelEntryTable.entries[i], 0u) << "slot " << i;
  }
  // The kernel's own copy: the header the compiler writes, zero slots.
  EXPECT_EQ(VR_RTMethodTable.header.entryCount, 422u);
  EXPECT_EQ(VR_RTMethodTable.header.minimumCount, 422u);
  EXPECT_EQ(VR_RTMethodTable.header.copiedCount, 148u);
}

TEST(RuntimeEntryTable, FixedSlotsHoldTheirNames) {
  const std::vector<Slot> slots = definedSlots();
  const std::vector<std::pair<uint32_t, const char*>> fixed = {
      {0, "JNI_CreateJavaVM"},
      {1, "JNI_GetCreatedJavaVMs"},
      {2, "JNI_GetDefaultJavaVMInitArgs"},
      {18, "VR_EXPAND_ARRAY"},
      {19, "VR_EntryPoint"},
      {134, "VR_UnregisterComponent"},
      {53, "VR_NEW"},
      {54, "VR_NEW16"},
      {64, "VR_NEW96"},
      {65, "VR_NEW_ARRAY104"},
      {66, "VR_NEW_ARRAY112"},
      {67, "VR_NEW_ARRAY24"},
      {76, "VR_NEW_ARRAY96"},
      {77, "VR_NEW_ARRAY_2D"},
      {80, "VR_NEW_ARRAY_MD_REVERSE"},
      {81, "VR_NEW_CHAR_ARRAY"},
      {82, "VR_NEW_OBJECT_ARRAY"},
      {83, "VR_NEW_STRING104"},
      {88, "VR_NEW_STRING144"},
      {89, "VR_NEW_STRING56"},
      {94, "VR_NEW_STRING96"},
  };
  for (const auto& [slot, name] : fixed) EXPECT_EQ(slots[slot].name, name) << slot;
  // The allocation family fills 53 to 94 in byte order of the names.
  for (uint32_t i = 54; i <= 94; ++i) {
    // Byte order is not numeric order: VR_NEW_ARRAY104 (65) precedes VR_NEW_ARRAY24 (67) because
    // '1' sorts before '2', and VR_NEW96 (64) precedes both because digits sort before '_'. The
    // strict comparison also excludes repeated names.
    EXPECT_LT(slots[i - 1].name, slots[i].name) << i;
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(slots[i].name.rfind("VR_NEW", 0), 0u) << i;
  }
  EXPECT_EQ(RuntimeEntrySlot::VR_EntryPoint, 19u);
  EXPECT_EQ(RuntimeEntrySlot::VR_UnregisterComponent, 134u);
  EXPECT_EQ(RuntimeEntrySlot::VR_EXPAND_ARRAY, 18u);
  EXPECT_EQ(RuntimeEntrySlot::JNI_GetDefaultJavaVMInitArgs, 2u);
  EXPECT_LT(RuntimeEntrySlot::VR_FatalError, kRuntimeEntriesCopied);
}

TEST(RuntimeEntryTable, DescriptorWordsPointIntoTheKernelsDescriptor) {
  const auto base = reinterpret_cast<uint64_t>(&VR_ComponentDescriptor);
  EXPECT_EQ(VR_KernelEntryTable.entries[RuntimeEntrySlot::VR_ComponentDescriptor], base);
  // The slot holds the field's address, not its value.
  EXPECT_EQ(VR_KernelEntryTable.entries[RuntimeEntrySlot::Q2J_multiCPUenv],
            base + offsetof(ComponentDescriptor, multiCPUenv));
  EXPECT_EQ(VR_KernelEntryTable.entries[RuntimeEntrySlot::Q2J_CPUFlags],
            base + offsetof(ComponentDescriptor, cpuFeatures));
}

// Every slot that no built entry holds is a placeholder: called, it prints
// its name and "\r\n" and ends the process with status 42.
TEST(RuntimeEntryTable, EveryPlaceholderPrintsItsNameAndExitsWith42) {
  // Serves two checks: that no two slots share a placeholder, and that no built slot holds one.
  std::set<uint64_t> placeholders;
  const std::vector<Slot> slots = definedSlots();
  for (const Slot& s : slots) {
    if (s.built) continue;
    // A reserved slot has no name, so slot 7, were it reserved, would print "reserved runtime
    // entry 7".
    const std::string expected =
        (s.name.empty() ? "reserved runtime entry " + std::to_string(s.slot) : s.name) + "\r\n";
    const uint64_t address = VR_KernelEntryTable.entries[s.slot];
    // The assembly neither restores the stack pointer nor lists the registers a call may change,
    // which is acceptable only because control never returns to the lambda.
    qvm::testing::ChildResult child = qvm::testing::runInChild([address] {
      // Enter with the stack off by 8 from the C convention, as compiled
      // code may; the call does not come back.
      asm volatile("subq $8, %%rsp\n\tcall *%0" : : "r"(address) : "memory");
    });
    EXPECT_EQ(child.exitCode(), 42) << s.slot;
    EXPECT_EQ(child.out, expected) << s.slot;
    EXPECT_TRUE(placeholders.insert(address).second) << "one placeholder per slot: " << s.slot;
    // Puts the name in the test report without its trailing "\r\n".
    RecordProperty("placeholder_" + std::to_string(s.slot),
                   expected.substr(0, expected.size() - 2));
  }
  // A second pass, since a built slot can come before placeholders that the first loop has yet to
  // collect.
  for (const Slot& s : slots) {
    if (s.built) {
      EXPECT_EQ(placeholders.count(VR_KernelEntryTable.entries[s.slot]), 0u) << s.name;
    }
  }
}

}  // namespace
}  // namespace qkrn::bincomps

#include "compiler/u/IrDumpInit.h"

#include <gtest/gtest.h>

#include "compiler/u/LocationRecord.h"

namespace qjit::u {
namespace {

// Nothing else in this process sets the marker up, so the test sees the
// whole life of the module: none, the default record, the extended one.
TEST(IrDumpInit, DefaultMarkerThenTheExtendedOneOnce) {
  EXPECT_EQ(IrDumpInit::realSize(), nullptr);
  IrDumpInit::init();
  const RealSizeRecord* first = IrDumpInit::realSize();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value(), 255);
  IrDumpInit::init();  // once: the record stays
  EXPECT_EQ(IrDumpInit::realSize(), first);
  RealSizeSetup::init();
  ASSERT_NE(IrDumpInit::realSize(), nullptr);
  EXPECT_EQ(IrDumpInit::realSize()->value(), 10);
  IrDumpInit::init();  // a later default initialisation does not undo it
  EXPECT_EQ(IrDumpInit::realSize()->value(), 10);
}

// The two kinds the code generator derives: each adds its own fields.
TEST(LocationRecord, KindAndFlagOfTheDerivedRecords) {
  struct InRegister final : LocationRecord {
    InRegister(const void* r, int32_t v) : LocationRecord(1, true), ref(r), value(v) {}
    const void* ref;
    int32_t value;
  };
  struct InFrame final : LocationRecord {
    InFrame(const void* r, int32_t v) : LocationRecord(2, false), ref(r), value(v) {}
    const void* ref;
    int32_t value;
  };
  int anchor = 0;
  InRegister a(&anchor, 7);
  InFrame b(nullptr, -16);
  const LocationRecord& ra = a;
  const LocationRecord& rb = b;
  EXPECT_EQ(ra.kind(), 1);
  EXPECT_TRUE(ra.flag());
  EXPECT_EQ(rb.kind(), 2);
  EXPECT_FALSE(rb.flag());
  EXPECT_EQ(a.ref, &anchor);
  EXPECT_EQ(b.value, -16);
}

}  // namespace
}  // namespace qjit::u

// The auxiliary records: the machine-word rule of well-known descriptors
// under the target option, the definitions module's once flag, and the front
// end's special names renewed with every request's name table.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "compiler/rts/AuxiliaryRecords.h"
#include "tests/compiler/testing/ModelFixture.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::rts {
namespace {

TEST(KnownNameEntry, MachineWordFollowsTheTargetOption) {
  constexpr KnownNameEntry none;
  EXPECT_EQ(none.classNumber, 0);
  EXPECT_TRUE(none.methodName.empty() && none.descriptor.empty());
  constexpr KnownNameEntry arraycopy(6, "arraycopy", "(Ljava/lang/Object;ILjava/lang/Object;II)V");
  EXPECT_EQ(arraycopy.machineDescriptor(true), arraycopy.descriptor);

  struct Row {
    const char* cpu;  // null: the equation is not declared
    bool wordIsLong;
  };
  const Row rows[] = {
      {"amd64", true}, {"x86", false}, {"AMD64", false}, {"", false}, {nullptr, false}};
  const KnownNameEntry word(0, "hash", "(&)I");
  const KnownNameEntry two(7, "pair", "(&&I)&");
  for (const Row& r : rows) {
    testing::ModelFixture fixture;
    if (r.cpu != nullptr) {
      fixture.options().setEquation("target_platform_cpu", fe::NameTable::intern(r.cpu));
    }
    bool isLong = KnownNameEntry::targetWordIsLong();
    EXPECT_EQ(isLong, r.wordIsLong) << (r.cpu ? r.cpu : "(none)");
    EXPECT_EQ(word.machineDescriptor(isLong), r.wordIsLong ? "(J)I" : "(I)I");
    EXPECT_EQ(two.machineDescriptor(isLong), r.wordIsLong ? "(JJI)J" : "(III)I");
  }
}

TEST(CommonDefs, InitSetsTheFlagOnce) {
  EXPECT_FALSE(CommonDefs::initialised());
  CommonDefs::init();
  CommonDefs::init();
  EXPECT_TRUE(CommonDefs::initialised());
}

TEST(FrontEndNamesOp, SpecialNamesAreCanonicalInEveryRequest) {
  static constexpr std::array<std::string_view, 4> kTexts{"Code", "<clinit>", "java/lang/Object",
                                                          "\xC3\xA9t\xC3\xA9"};
  static std::array<fe::Name, 4> slots;
  static FrontEndNamesOp op(kTexts, slots);
  fe::NameTable::retain(&op);  // between requests: no table yet
  for (int request = 0; request < 3; ++request) {
    testing::RequestScope scope;
    for (size_t i = 0; i < kTexts.size(); ++i) {
      ASSERT_FALSE(slots[i].isNone());
      EXPECT_EQ(slots[i].view(), kTexts[i]);
      // The same canonical name a class file's text finds in this request.
      EXPECT_TRUE(slots[i].sameAs(fe::NameTable::intern(kTexts[i]))) << request << " " << i;
    }
  }
}

}  // namespace
}  // namespace qjit::rts

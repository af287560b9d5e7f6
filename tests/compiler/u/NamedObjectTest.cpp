/*
 * Checks that the name registry finds a cell whatever the case of the letters, and that an object
 * source's next and hasNext can be drained into a vector by toArray.
 */
#include "compiler/u/NamedObject.h"

#include <gtest/gtest.h>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

TEST(NamedObject, NamesAreFoldedAndFoundNewestFirst) {
  testing::RequestScope request;
  NamedObject registry;
  NameListCell mem, omf, again;
  registry.addName(fe::Text::of("MEM"), &mem);
  registry.addName(fe::Text::of("OMF"), &omf);
  EXPECT_EQ(registry.findText(fe::Text::of("mem")), &mem);
  EXPECT_EQ(registry.findText(fe::Text::of("Omf")), &omf);
  EXPECT_EQ(registry.findText(fe::Text::of("ASM")), nullptr);
  // "mem" and "MEM" are one name here, so the later cell shadows the first instead of being
  // refused.
  registry.addName(fe::Text::of("mem"), &again);
  EXPECT_EQ(registry.findText(fe::Text::of("MEM")), &again);
}

TEST(ObjectSource, ToArrayHasExactlyTheObjects) {
  class Three final : public ObjectSource {
   public:
    // The pointers are only numbers, never dereferenced: left_ runs 1, 2, 3, giving 8, 16 and 24.
    fe::IRObject* next() override { return reinterpret_cast<fe::IRObject*>(++left_ * 8); }
    bool hasNext() override { return left_ < 3; }

   private:
    intptr_t left_ = 0;
  } three;
  std::vector<fe::IRObject*> all = three.toArray();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], reinterpret_cast<fe::IRObject*>(24));
  // With neither method overridden, toArray must fail instead of returning an empty vector.
  class Base final : public ObjectSource {
  } base;
  try {
    base.toArray();
    ADD_FAILURE();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "assert at src/be_386/JavaDesc:861");
  }
}

}  // namespace
}  // namespace qjit::u

// The baseline runner: a fresh reference cache per class, installed after
// the support has marked the class and removed before the marks go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/fe/JClass.h"
#include "compiler/fe_jbc/BaselineRunner.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe_jbc {
namespace {

class RecordingSupport final : public BaselineClassSupport {
 public:
  void findMethod(fe::JClass* cls) override {
    log.push_back(std::string("find ") + (rts::RTSConstants::current() ? "cache" : "none") +
                  (cls == expected ? "" : " other"));
  }
  void clearMethodAttrs(fe::JClass* cls) override {
    log.push_back(std::string("clear ") + (rts::RTSConstants::current() ? "cache" : "none") +
                  (cls == expected ? "" : " other"));
  }
  fe::JClass* expected = nullptr;
  std::vector<std::string> log;
};

TEST(BaselineRunner, EachClassGetsItsOwnCacheBetweenTheSupportsSteps) {
  qjit::testing::ModelFixture f;
  f.cls("p/A").method("run", "()V");
  fe::JClass* a = f.get("p/A");
  fe::JMethod* run = f.method("p/A", "run", "()V");
  RecordingSupport support;
  support.expected = a;
  BaselineRunner runner(support);
  ASSERT_EQ(rts::RTSConstants::current(), nullptr);

  runner.begin(a);
  rts::ReferenceCache* first = rts::RTSConstants::current();
  ASSERT_NE(first, nullptr);
  rts::MethodRef* ref = rts::RTSConstants::methodRefOf(run);
  EXPECT_EQ(rts::RTSConstants::methodRefOf(run), ref);
  runner.end(a);
  EXPECT_EQ(rts::RTSConstants::current(), nullptr);
  // The marks are cleared after the cache is gone; they were made before it
  // came.
  EXPECT_EQ(support.log, (std::vector<std::string>{"find none", "clear none"}));

  // The next class starts with an empty cache.
  runner.begin(a);
  ASSERT_NE(rts::RTSConstants::current(), nullptr);
  EXPECT_EQ(rts::RTSConstants::current()->size(), 0u);
  rts::RTSConstants::methodRefOf(run);
  EXPECT_EQ(rts::RTSConstants::current()->size(), 2u);  // the method and its owner
  runner.end(a);
  EXPECT_EQ(rts::RTSConstants::current(), nullptr);
}

}  // namespace
}  // namespace qjit::fe_jbc

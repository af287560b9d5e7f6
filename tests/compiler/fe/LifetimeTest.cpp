// Names and records of a request die with it: a kept name raises "stale
// name", a raw read of freed arena memory is caught by the sanitizer, and many
// requests in one process give the same results.
#include <gtest/gtest.h>

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

TEST(RequestLifetime, NameKeptPastItsRequestIsStale) {
  Name kept;
  Name process = ProcessNames::copy("lives on");
  {
    testing::RequestScope request;
    kept = NameTable::intern("short-lived");
    EXPECT_EQ(kept.view(), "short-lived");
  }
  EXPECT_THROW(kept.view(), u::InternalError);
  try {
    (void)kept.length();
    ADD_FAILURE();
  } catch (const u::InternalError& e) {
    EXPECT_STREQ(e.what(), "stale name");
  }
  testing::RequestScope next;
  // Even an equal name of the next request does not revive it.
  EXPECT_TRUE(NameTable::intern("short-lived").equals(std::string_view("short-lived")));
  EXPECT_THROW(kept.hashCode(), u::InternalError);
  EXPECT_EQ(process.view(), "lives on");
}

TEST(RequestLifetime, HundredRequestsGiveIdenticalResults) {
  std::string first;
  size_t firstBytes = 0;
  for (int r = 0; r < 100; ++r) {
    testing::RequestScope request;
    std::string dump;
    for (int i = 0; i < 300; ++i) {
      Name n = NameTable::intern("p/C" + std::to_string(i % 150));
      dump += std::to_string(n.hashCode()) + ",";
    }
    dump += std::to_string(NameTable::size());
    if (r == 0) {
      first = dump;
      firstBytes = RequestArena::current().bytesInUse();
    }
    EXPECT_EQ(dump, first);
    EXPECT_EQ(RequestArena::current().bytesInUse(), firstBytes);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// A released request's chunks are freed, or kept poisoned for the next
// request: either way a read through a stale pointer is reported.
TEST(RequestLifetimeDeathTest, RawReadOfAReleasedArenaIsReported) {
  EXPECT_DEATH(
      {
        const uint8_t* raw;
        {
          testing::RequestScope request;
          raw = NameTable::intern("gone").data();
        }
        volatile uint8_t byte = raw[0];
        (void)byte;
      },
      "heap-use-after-free|use-after-poison");
}
#endif

}  // namespace
}  // namespace qjit::fe

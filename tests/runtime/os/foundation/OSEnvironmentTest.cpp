/*
 * Checks environment lookups and the quoted command line against values set here and against real
 * processes. Lookups overwrite a buffer the caller passes in, so stale text is planted first to
 * expose a missed clear. Command lines are tested twice: through a probe program started with
 * chosen arguments, and by feeding raw NUL-separated bytes to the quoter, where finish() must
 * follow the last feed().
 */
#include "runtime/os/OSEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::CommandLineQuoter;
using qkrn::os::OSEnvironment;
using qkrn::util::BStringBuffer;

TEST(OSEnvironment, GetenvDistinguishesUnsetFromEmpty) {
  setenv("QVM_TEST_EMPTY", "", 1);
  setenv("QVM_TEST_VALUE", "some value", 1);
  setenv("CLASSPATH", "/a.jar:/b", 1);
  unsetenv("QVM_TEST_UNSET");
  BStringBuffer value;
  value.append("stale");
  EXPECT_FALSE(OSEnvironment::getenv("QVM_TEST_UNSET", &value));
  EXPECT_STREQ(value.chars(), "");
  EXPECT_TRUE(OSEnvironment::getenv("QVM_TEST_EMPTY", &value));
  EXPECT_STREQ(value.chars(), "");
  EXPECT_TRUE(OSEnvironment::getenv("QVM_TEST_VALUE", &value));
  EXPECT_STREQ(value.chars(), "some value");
  EXPECT_TRUE(OSEnvironment::getClasspath(&value));
  EXPECT_STREQ(value.chars(), "/a.jar:/b");

  // Created after the plain lookups, so only the three GC-aware calls below count; the failed
  // lookup enters a region too.
  GCSafeCounter counter;
  EXPECT_TRUE(OSEnvironment::getenv_gc_aware("QVM_TEST_VALUE", &value));
  EXPECT_STREQ(value.chars(), "some value");
  EXPECT_TRUE(OSEnvironment::getClasspath_gc_aware(&value));
  EXPECT_STREQ(value.chars(), "/a.jar:/b");
  EXPECT_FALSE(OSEnvironment::getenv_gc_aware("QVM_TEST_UNSET", &value));
  EXPECT_EQ(counter.enters(), 3);
  EXPECT_TRUE(counter.balanced());
}

// Runs the probe program with these arguments (argv[0] included) and
// returns what it printed.
std::string commandLineOf(const std::vector<std::string>& args) {
  const char* probe = QVM_CMDLINE_PROBE;
  auto result = qvm::testing::runInChild([&] {
    std::vector<char*> argv;
    // The pointers refer into args, which outlives the exec; execv needs the closing null pointer
    // to find the end of the list.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(probe, argv.data());
    // Reached only when execv fails; the nonzero code turns into "<failed>", which no expected
    // text equals.
    _exit(127);
  });
  return result.exitCode() == 0 ? result.out : "<failed>";
}

TEST(OSEnvironment, CommandLineQuotesEveryArgumentOfARealProcess) {
  // Distinct letters at offsets 1023 and 1024 make a byte lost, doubled or swapped there visible
  // among the equal ones.
  std::string longArgument(3000, 'k');
  longArgument[1023] = 'X';
  longArgument[1024] = 'Y';
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // An empty argument in the middle shows as "" while a trailing one is dropped, and inner quotes
  // and backslashes stay unescaped.
  const Case cases[] = {
      {{"prog", "a b", ""}, "\"prog\" \"a b\""},
      {{"prog"}, "\"prog\""},
      {{"prog", "", "x"}, "\"prog\" \"\" \"x\""},
      {{"prog", "say \"hi\"", "back\\slash"}, "\"prog\" \"say \"hi\"\" \"back\\slash\""},
      {{"prog", longArgument, "z"}, "\"prog\" \"" + longArgument + "\" \"z\""},
  };
  for (const Case& c : cases) EXPECT_EQ(commandLineOf(c.args), c.expected);
}

// Arguments cut anywhere by the chunks they arrive in come out whole.
TEST(OSEnvironment, QuoterJoinsArgumentsAcrossChunks) {
  // The 21 bytes include the literal's own terminator, so the input ends in an empty argument that
  // the expected text omits.
  const std::string raw("first\0sec ond\0\0last\0", 21);
  const std::string expected = "\"first\" \"sec ond\" \"\" \"last\"";
  // Size 5 cuts just before the first NUL, size 6 just after it, and size 21 feeds everything at
  // once.
  for (std::size_t chunk = 1; chunk <= raw.size(); ++chunk) {
    BStringBuffer out;
    CommandLineQuoter quoter(&out);
    for (std::size_t at = 0; at < raw.size(); at += chunk) {
      quoter.feed(raw.data() + at, std::min(chunk, raw.size() - at));
    }
    quoter.finish();
    EXPECT_EQ(std::string(out.chars()), expected) << "chunk " << chunk;
  }
  // A last argument without its NUL still gets its closing quote.
  BStringBuffer out;
  CommandLineQuoter quoter(&out);
  quoter.feed("a\0open", 6);
  quoter.finish();
  EXPECT_STREQ(out.chars(), "\"a\" \"open\"");
}

TEST(OSEnvironment, CommandLineIsCachedAndStable) {
  BStringBuffer first;
  BStringBuffer second;
  ASSERT_TRUE(OSEnvironment::getCommandLine(&first));
  second.append("stale");
  ASSERT_TRUE(OSEnvironment::getCommandLine(&second));
  EXPECT_STREQ(first.chars(), second.chars());
  EXPECT_EQ(first.chars()[0], '"');
  first.free();
  second.free();
}

}  // namespace

// The typed property table: parsing of boolean, integer and string options,
// the unknown-property warning, redefinition, and size parsing (overflow is
// unparsable).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace {

using qkrn::vmopts::OptionOrigin;
using qkrn::vmopts::PropertyEntry;
using qkrn::vmopts::PropertyTable;
using qkrn::vmopts::VMOptions;

// Exercises size parsing and the property table, which binds named options to variables by address
// and writes parsed values through them. The table tests define options, set them by name, then
// compare three things: the bound variable, the entry kept in the table, and what was printed to
// stderr. Each test gets a fresh table from the fixture. The fixture clears it only after the test
// body's locals are gone, so clearing must not reach through the bound addresses.
struct TableFixture : ::testing::Test {
  PropertyTable table;
  ~TableFixture() override { table.clear(); }
};

TEST(ParseSize, DigitsWithOneMultiplierAndNoOverflow) {
  struct Case {
    const char* text;
    bool ok;
    std::uint64_t value;
  };
  // The large cases sit on both sides of the 64-bit limit. 17179869183 is 2^34 - 1, and times 2^30
  // it still fits; 17179869184G is exactly 2^64 and does not. 18014398509481984K is 2^54 times
  // 2^10, again 2^64.
  const Case cases[] = {
      {"0", true, 0},
      {"2k", true, 2048},
      {"2K", true, 2048},
      {"3m", true, 3u << 20},
      {"3g", true, 3ull << 30},
      {"3G", true, 3ull << 30},
      {"18446744073709551615", true, UINT64_MAX},
      {"17179869183G", true, 17179869183ull << 30},
      {"18446744073709551616", false, 0},
      {"99999999999999999999", false, 0},
      {"17179869184G", false, 0},
      {"18014398509481984K", false, 0},
      {"", false, 0},
      {"2k5", false, 0},
      {"-1", false, 0},
      {"0x10", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"k", false, 0},
      {"3kB", false, 0},
      {"3x", false, 0},
  };
  for (const Case& c : cases) {
    // A marker no case yields: a refused text must leave the caller's variable as it was, so 12345
    // is expected back after each failure.
    std::uint64_t value = 12345;
    EXPECT_EQ(VMOptions::parseSize(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;
  }
  std::uint64_t value = 0;
  EXPECT_FALSE(VMOptions::parseSize(nullptr, &value));
}

TEST_F(TableFixture, BooleanOptionsParseEverythingButFalseAsTrue) {
  // Both variables start at the opposite of what is expected after the definition, so the checks
  // show that defining an option writes its default. The inverted option's default goes in as it
  // stands; only values set later are negated.
  bool gcStat = true;
  bool signalsUsed = false;
  ASSERT_TRUE(table.defineBooleanOption("vex.gc.stat", &gcStat, false, false, nullptr));
  ASSERT_TRUE(table.defineBooleanOption("vex.nosignals", &signalsUsed, true, true, nullptr));
  EXPECT_FALSE(gcStat);
  EXPECT_TRUE(signalsUsed);  // the default, inverted meaning: signals are used
  struct Case {
    const char* value;
    bool expected;
  };
  // Only the whole word "false" counts as false, in the three spellings tried; "falsey" shows that
  // a prefix is not enough. A null value, an option given without one, means true.
  const Case cases[] = {{nullptr, true},  {"", true},       {"False", false},
                        {"FALSE", false}, {"false", false}, {"no", true},
                        {"0", true},      {"off", true},    {"falsey", true}};
  for (const Case& c : cases) {
    EXPECT_TRUE(table.setProperty("vex.gc.stat", c.value, OptionOrigin::kCommandLine));
    EXPECT_EQ(gcStat, c.expected) << (c.value ? c.value : "(none)");
    EXPECT_TRUE(table.setProperty("vex.nosignals", c.value, OptionOrigin::kCommandLine));
    // The same text gives the opposite result here: "no" parses as true, so signalsUsed becomes
    // false.
    EXPECT_EQ(signalsUsed, !c.expected) << (c.value ? c.value : "(none)");
  }
}

TEST_F(TableFixture, IntegerOptionsRejectUnparsableValuesAndKeepTheVariable) {
  std::int64_t depth = 0;
  ASSERT_TRUE(table.defineIntegerOption("vex.max.stack.trace.depth", &depth, 1024, nullptr));
  EXPECT_EQ(depth, 1024);
  EXPECT_TRUE(table.setProperty("vex.max.stack.trace.depth", "2k", OptionOrigin::kCommandLine));
  EXPECT_EQ(depth, 2048);
  // The variable keeps 2048 from the last good value through all the refusals, while the entry
  // takes over each bad text. After a refusal the two therefore disagree.
  for (const char* bad : {"2k5", "-1", "0x10", "", "99999999999999999999"}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(table.setProperty("vex.max.stack.trace.depth", bad, OptionOrigin::kCommandLine));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Invalid system property value: ") + bad + "\n");
    EXPECT_EQ(depth, 2048) << bad;
    // The entry holds the rejected text and counts as specified.
    EXPECT_STREQ(table.getProperty("vex.max.stack.trace.depth"), bad);
  }
  ::testing::internal::CaptureStderr();
  // Null is refused here, unlike for a boolean option, and prints as an empty text.
  EXPECT_FALSE(table.setProperty("vex.max.stack.trace.depth", nullptr, OptionOrigin::kCommandLine));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Invalid system property value: \n");
}

TEST_F(TableFixture, UnknownNamesUnderVexWarnAndStayPlainProperties) {
  ::testing::internal::CaptureStderr();
  // An unknown name is no failure: the property is stored and the call answers true. The exact
  // match of the captured text also shows that "my.own", outside the "vex." prefix, draws no
  // warning.
  EXPECT_TRUE(table.setProperty("vex.no.such.option", "1", OptionOrigin::kCommandLine));
  EXPECT_TRUE(table.setProperty("my.own", "2", OptionOrigin::kCommandLine));
  // The format ends with a line feed and the printer adds one: an empty line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: unknown VEX property: vex.no.such.option\n\n");
  const PropertyEntry* entry = table.find("vex.no.such.option");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->specified);
  // A null variable is what sets a plain property apart from a registered option.
  EXPECT_EQ(entry->variable, nullptr);
  EXPECT_STREQ(table.getProperty("my.own"), "2");
}

TEST_F(TableFixture, RedefinitionKeepsTheOptionAndParsesWithOrigin6) {
  // Static, because the validator lambda captures nothing and can reach only variables of static
  // storage. The starting origin differs from the one expected, so the check proves that the
  // validator ran.
  static OptionOrigin seen = OptionOrigin::kConfigAtStartup;
  static std::int64_t stored = 0;
  std::int64_t variable = 0;
  ASSERT_TRUE(table.defineIntegerOption("vex.some.size", &variable, 7,
                                        [](std::int64_t value, OptionOrigin origin) noexcept {
                                          seen = origin;
                                          stored = value;
                                          return true;
                                        }));
  std::int64_t other = 99;
  qkrn::vmopts::OptionDescriptor plain;
  // The second definition supplies only a value. "3k" goes through the integer parser and
  // validator of the first one, giving 3 * 1024 = 3072, and neither the new descriptor nor the new
  // variable replaces the old.
  EXPECT_TRUE(table.defineOption("vex.some.size", "3k", true, &plain, &other));
  EXPECT_EQ(seen, OptionOrigin::kKernel);
  EXPECT_EQ(stored, 3072);
  EXPECT_EQ(other, 99);
  EXPECT_EQ(table.find("vex.some.size")->variable, &variable);
}

TEST_F(TableFixture, RegisteredButUnsetOptionsAreUnspecifiedAndIterationFollowsBuckets) {
  bool flag = false;
  char* text = nullptr;
  // Defining an option with a default leaves it unspecified, whereas defining a plain property
  // with a value marks it specified; the loop below relies on this difference.
  table.defineBooleanOption("vex.a", &flag, false, false, nullptr);
  table.defineStringOption("vex.b", &text, "dflt", nullptr, nullptr, false);
  table.defineOption("plain.value", "v", true, nullptr, nullptr);
  EXPECT_STREQ(text, "dflt");
  std::vector<std::pair<std::string, bool>> seen;
  std::uint32_t lastBucket = 0;
  table.forEach([&](const PropertyEntry& e) {
    // The low bits of the hash pick the bucket, which needs kBuckets to be a power of two. Entries
    // may share a bucket, so the order may stay level but never fall.
    const std::uint32_t bucket = e.hash & (PropertyTable::kBuckets - 1);
    EXPECT_GE(bucket, lastBucket);
    lastBucket = bucket;
    seen.emplace_back(e.name, e.specified);
  });
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& [name, specified] : seen) EXPECT_EQ(specified, name == "plain.value") << name;
  // Setting a registered option to its default makes it visible.
  table.setProperty("vex.a", "false", OptionOrigin::kCommandLine);
  EXPECT_TRUE(table.find("vex.a")->specified);
  // Each step multiplies by 31 and adds the next character: 97 * 31 + 98 = 3105.
  EXPECT_EQ(PropertyTable::hashOf("ab"), 97u * 31 + 98);
  table.setProperty("vex.b", "x", OptionOrigin::kCommandLine);
  EXPECT_STREQ(text, "x");
  // Once set, the text behind the variable comes from this allocator, and the test has to give it
  // back itself.
  qkrn::memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(text);
}

TEST_F(TableFixture, GcAwareTwinsRunTheSameOperationInOneSafeRegion) {
  using qkrn::memory::gc::sections::testing::GCSafeCounter;
  char* text = nullptr;
  {
    GCSafeCounter counter;
    EXPECT_TRUE(table.defineStringOption_gc_aware("s", &text, "d", nullptr, nullptr, false));
    EXPECT_TRUE(table.defineOption_gc_aware("p", "1", true, nullptr, nullptr));
    EXPECT_TRUE(table.setProperty_gc_aware("s", "v", OptionOrigin::kCommandLine));
    // An existing property counts as success too, yet its value stays "1", as checked below.
    EXPECT_TRUE(table.setPropertyIfAbsent_gc_aware("p", "2"));
    EXPECT_TRUE(table.setPropertyIfAbsent_gc_aware("q", "3"));
    // Five calls, five entries into the safe region: the call that found "p" present and changed
    // nothing is counted as well.
    EXPECT_EQ(counter.enters(), 5);
    EXPECT_TRUE(counter.balanced());
  }
  EXPECT_STREQ(text, "v");
  EXPECT_STREQ(table.getProperty("p"), "1");
  EXPECT_STREQ(table.getProperty("q"), "3");
  qkrn::memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(text);
}

}  // namespace

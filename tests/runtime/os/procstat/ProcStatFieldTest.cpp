/*
 * Checks how ProcStat finds and reads numbered fields in stat text that the tests build
 * themselves. The command name is the hard part, since it may hold blanks and parentheses that
 * look like the end of the field. fieldAt answers with a pointer into the caller's text, while
 * parseField turns the field into a number and reports failure through an OSErrorInfo. The CPU
 * time readers signal failure with -1 and startStack with 0, so the tests also check the error
 * code to tell a real 0 from a failure.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/ProcStat.h"

namespace {

using qkrn::os::OSErrorInfo;
using qkrn::os::ProcStat;

// A stat line of a task with the given command name: field n (n >= 4) holds
// n * 10, so every field's value names its number.
std::string statLine(const std::string& command) {
  std::string line = "4242 (" + command + ") S";
  for (int n = 4; n <= 52; ++n) line += " " + std::to_string(n * 10);
  return line + "\n";
}

TEST(ProcStatField, FindsNumberedFieldsBehindAnyCommandName) {
  const char* commands[] = {
      "", "a", "a) b", ") ) ) ) ) ) ) )", "(((", "x y z", "123456789012345", "a) b) c) d) e)"};
  for (const char* command : commands) {
    std::string line = statLine(command);
    EXPECT_EQ(std::strncmp(ProcStat::fieldAt(line.c_str(), 1), "4242 ", 5), 0) << command;
    // "4242 " is five characters long, so field 2 starts at offset 5, on the opening parenthesis.
    EXPECT_EQ(ProcStat::fieldAt(line.c_str(), 2), line.c_str() + 5) << command;
    EXPECT_EQ(*ProcStat::fieldAt(line.c_str(), 3), 'S') << command;
    for (int n = 4; n <= 52; ++n) {
      OSErrorInfo error;
      EXPECT_EQ(ProcStat::parseField(line.c_str(), n, &error), static_cast<uint64_t>(n * 10))
          << command << " field " << n;
      EXPECT_EQ(error.get(), 0);
    }
    // User time, system time and stack start are fields 14, 15 and 28, hence 140, 150 and 280.
    EXPECT_EQ(ProcStat::userTime(line.c_str()), 140);
    EXPECT_EQ(ProcStat::systemTime(line.c_str()), 150);
    EXPECT_EQ(ProcStat::startStack(line.c_str()), 280u);
  }
}

TEST(ProcStatField, NegativeFieldsAreSkippedWhole) {
  // Field 4 is -1, field 5 is -22, field 6 is 3, field 7 is -444 and field 8 is 5. A minus sign
  // must not count as a field of its own, or later numbers would shift.
  std::string line = "7 (cmd) R -1 -22 3 -444 5 6 7 8 9 10 11 12 13 14 15";
  EXPECT_EQ(std::strncmp(ProcStat::fieldAt(line.c_str(), 5), "-22 ", 4), 0);
  EXPECT_EQ(std::strncmp(ProcStat::fieldAt(line.c_str(), 8), "5 ", 2), 0);
}

TEST(ProcStatField, UnreadableFieldsGiveTheSpecifiedFallbacks) {
  struct Case {
    const char* value;  // written into fields 14, 15 and 28
    uint64_t startStack;
    // -1 stands for a value that does not fit in int64_t, even where parseField itself reports no
    // error.
    int64_t cpuTime;
    int32_t error;
  };
  const Case cases[] = {
      {"18446744073709551616", 0, -1, ERANGE},  // 2^64
      {"99999999999999999999999", 0, -1, ERANGE},
      {"18446744073709551615", UINT64_MAX, -1, 0},  // fits, but not in a signed count
      {"9223372036854775807", 9223372036854775807u, INT64_MAX, 0},
      {"abc", 0, 0, 0},  // no number at all reads as 0
      {"0", 0, 0, 0},
  };
  // The value stands in one field at a time; the others hold 7.
  auto lineWith = [](int field, const char* value) {
    std::string line = "1 (x) S";
    for (int n = 4; n <= 30; ++n) {
      line += " ";
      line += n == field ? value : "7";
    }
    return line;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProcStat::startStack(lineWith(28, c.value).c_str()), c.startStack) << c.value;
    EXPECT_EQ(ProcStat::userTime(lineWith(14, c.value).c_str()), c.cpuTime) << c.value;
    EXPECT_EQ(ProcStat::systemTime(lineWith(15, c.value).c_str()), c.cpuTime) << c.value;
    OSErrorInfo error;
    ProcStat::parseField(lineWith(28, c.value).c_str(), 28, &error);
    EXPECT_EQ(error.get(), c.error) << c.value;
  }
}

TEST(ProcStatField, MissingFieldsAreErrorsNotZero) {
  // The longest text ends at field 7, so fields 14 and 28 are absent from each one.
  const char* texts[] = {"", "1", "1 (", "1 (abc", "1 (abc)", "1 (abc) S", "1 (abc) S 2 3 4 5"};
  for (const char* text : texts) {
    EXPECT_EQ(ProcStat::userTime(text), -1) << text;
    EXPECT_EQ(ProcStat::startStack(text), 0u) << text;
    OSErrorInfo error;
    EXPECT_EQ(ProcStat::parseField(text, 14, &error), 0u);
    // EINVAL separates an absent field from one that is present without digits, such as "abc",
    // which reads as 0 with error 0.
    EXPECT_EQ(error.get(), EINVAL) << text;
  }
}

TEST(ProcStatField, SkippingTheStateFieldStopsAtTheEnd) {
  EXPECT_STREQ(ProcStat::skipStateField("S 12"), "12");
  // With no blank behind the state letter, the result must rest on the terminating NUL and not
  // step over it.
  EXPECT_STREQ(ProcStat::skipStateField("S"), "");
  EXPECT_STREQ(ProcStat::skipStateField(""), "");
}

}  // namespace

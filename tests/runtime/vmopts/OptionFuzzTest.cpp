// Seeded fuzzing of the option parser and the class-to-library map parser:
// 100,000 generated inputs each, from vocabularies of the forms each parser
// acts on, their near misses and random bytes. A small model of the
// documented rules is the oracle: the option's result, what it printed, the
// property it defined (name and value by its origin's colon rule, path
// macros expanded), the typed option's value; for the map, the component of
// every class and package it named, and the fatal text of the first
// malformed line (checked in child processes for a sample, since the text
// ends the process; the lines before it are parsed in-process every time).
#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bincomps::ClassToDllMapping;
using qkrn::vmopts::OptionOrigin;
using qkrn::vmopts::PropertyTable;
using qkrn::vmopts::VMOptions;
using qkrn::vmopts::VMOptionsParser;

// Both tests generate an input from a fixed seed, compute the expected outcome with a model
// written here, run the real parser and compare. The option test keeps one property table for its
// whole run, so earlier inputs influence later expectations, while the map test empties the
// mapping before each input. Both finish by checking how many inputs of each kind occurred, so
// that a change to the generators cannot quietly leave a branch untested.
constexpr int kInputs = 100000;

// The list must not be empty, since its size is the divisor.
std::string pickFrom(std::mt19937_64& random, const std::vector<std::string>& words) {
  return words[random() % words.size()];
}

// Random bytes but NUL (options are C strings), biased to the characters
// the parsers split at.
std::string noise(std::mt19937_64& random, int maxLength) {
  // The loop below picks from sizeof minus one characters, which leaves out the terminating NUL of
  // this literal.
  static const char kSpecial[] = "=:*{}.\"\\ \t-kKmMgG0123456789";
  std::string s;
  // The length runs from 0 to maxLength inclusive, so the result can be empty.
  const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
  for (int i = 0; i < length; ++i) {
    // Half of the characters come from the special set. The others are 1 + (0..254), that is any
    // byte from 1 to 255, including those that are negative as a signed char.
    s.push_back(random() % 2 ? kSpecial[random() % (sizeof kSpecial - 1)]
                             : static_cast<char>(1 + random() % 255));
  }
  return s;
}

// The size syntax: decimal digits within 64 bits (strtoull is the judge),
// optionally one of k, m, g in either case, which must not push the value
// beyond 64 bits either.
std::optional<std::uint64_t> modelSize(const std::string& text) {
  // Each unit's two cases are neighbours, so index / 2 gives 0 for k, 1 for m and 2 for g.
  static const std::string kUnits = "kKmMgG";
  // When the text is all digits this is npos, and number takes the whole text. When the text
  // starts with another character it is 0, number is empty, and the text is refused.
  const std::size_t digits = text.find_first_not_of("0123456789");
  const std::string number = text.substr(0, digits);
  const std::string unit = digits == std::string::npos ? "" : text.substr(digits);
  if (number.empty() || unit.size() > 1) return std::nullopt;
  if (!unit.empty() && kUnits.find(unit[0]) == std::string::npos) return std::nullopt;
  // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
  // refuse a good number.
  errno = 0;
  const unsigned long long n = std::strtoull(number.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  // For "4g" the index is 4, so the shift is 10 * (1 + 2) = 30 and the result is 4 << 30 =
  // 4294967296.
  const unsigned shift =
      unit.empty() ? 0 : 10 * (1 + static_cast<unsigned>(kUnits.find(unit[0])) / 2);
  // Comparing before shifting catches bits that would be lost. 17179869184G is refused because
  // 2^64 - 1 shifted right by 30 is 17179869183, one less than the number.
  if (shift != 0 && n > (UINT64_MAX >> shift)) return std::nullopt;
  return static_cast<std::uint64_t>(n) << shift;
}

// One pass from left to right: inserted text is not scanned again, and anything that is not one of
// the two macros, such as "*{nope}", is copied character by character.
std::string expandModel(const std::string& value, const std::string& exeDir) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    // compare clamps the length near the end of the string, so a macro that is cut short simply
    // does not match.
    if (value.compare(i, 11, "*{comp.dir}") == 0) {
      i += 11;  // no component: empty
    } else if (value.compare(i, 10, "*{exe.dir}") == 0) {
      out += exeDir;
      i += 10;
    } else {
      out.push_back(value[i++]);
    }
  }
  return out;
}

// Searching backwards from position 0 can only match at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The defaults stand for an option that is accepted and prints nothing. The branches below
// overwrite them only where the rules demand a refusal or a warning.
struct Expected {
  bool result = true;
  std::string err;
};

TEST(OptionParserFuzz, SeededOptionsAgreeWithTheRules) {
  PropertyTable& table = VMOptions::properties();
  VMOptions::resetPropertiesForTesting();
  std::int64_t sizeOption = 0;
  bool flagOption = false;
  char* textOption = nullptr;
  // The three typed options cover different rules: the integer refuses text that is not a size,
  // while the boolean and the string accept any value. The table writes through these pointers, so
  // the variables must outlive its use of them.
  ASSERT_TRUE(table.defineIntegerOption("fz.size", &sizeOption, 7, nullptr));
  ASSERT_TRUE(table.defineBooleanOption("fz.flag", &flagOption, false, false, nullptr));
  ASSERT_TRUE(table.defineStringOption("fz.text", &textOption, "none", nullptr, nullptr, false));
  char exe[PATH_MAX];
  // readlink does not terminate its result, so the string below is built from the returned length.
  const ssize_t exeLength = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(exeLength, 0);
  const std::string exePath(exe, static_cast<std::size_t>(exeLength));
  const std::string exeDir = exePath.substr(0, exePath.rfind('/'));

  // The list includes the empty name, names that contain a separator themselves, and an
  // unregistered "vex." name that brings out the warning.
  const std::vector<std::string> names = {"fz.size",        "fz.flag", "fz.text", "a",   "a.b",
                                          "vex.fz.unknown", "",        "x y",     "q:r", "k=v"};
  // The numbers sit on the limits: 18446744073709551615 is the largest 64-bit value, the next one
  // overflows as digits, and 17179869184G overflows only through its unit.
  const std::vector<std::string> values = {"",
                                           "1",
                                           "12k",
                                           "3M",
                                           "4g",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "17179869184G",
                                           "9q",
                                           "true",
                                           "false",
                                           "*{exe.dir}/lib",
                                           "*{comp.dir}x",
                                           "*{nope}",
                                           "a:b",
                                           "=",
                                           "\"q\""};
  // Some entries are complete options and others are prefixes. With a tail appended they give
  // valid options, near misses such as "-ea1", and unknown ones.
  const std::vector<std::string> vmForms = {"-Xss",
                                            "-Xmx",
                                            "-ea",
                                            "-da",
                                            "-esa",
                                            "-dsa",
                                            "-enableassertions",
                                            "-disablesystemassertions",
                                            "-javaagent:",
                                            "-verbose:gc",
                                            "-Xverify:none",
                                            "-Xverify:all",
                                            "-XX:MaxDirectMemorySize=",
                                            "-Xrt:",
                                            "-Xms",
                                            "-Xgui",
                                            "-X",
                                            "-",
                                            "-unknown",
                                            "-showversion",
                                            "-dll:",
                                            "-XXvex."};
  const OptionOrigin origins[] = {OptionOrigin::kConfigAtStartup, OptionOrigin::kConfigLater,
                                  OptionOrigin::kEnvironment, OptionOrigin::kInvocationInterface,
                                  OptionOrigin::kCommandLine};
  std::mt19937_64 random(0x0b7105);
  int defined = 0, vmOptions = 0, refused = 0;
  std::string expectedErr;
  ::testing::internal::CaptureStderr();
  for (int n = 0; n < kInputs; ++n) {
    const OptionOrigin origin = origins[random() % std::size(origins)];
    const bool ignore = random() % 2 == 0;
    // Configuration and environment definitions split at ':' as well as '='. The other two origins
    // split at '=' alone.
    const bool colonSplits = origin == OptionOrigin::kConfigAtStartup ||
                             origin == OptionOrigin::kConfigLater ||
                             origin == OptionOrigin::kEnvironment;
    std::string text;
    Expected want;
    if (random() % 2 == 0) {
      // A property definition.
      std::string name = random() % 5 == 0 ? noise(random, 6) : pickFrom(random, names);
      std::string rest;
      switch (random() % 4) {
        case 0:
          break;  // -Dname
        case 1:
          rest = "=" + pickFrom(random, values);
          break;
        case 2:
          rest = ":" + pickFrom(random, values);
          break;
        default:
          rest = "=" + noise(random, 10);
      }
      text = "-D" + name + rest;
      // The model: the first separator of the origin splits name and value.
      const std::string body = text.substr(2);
      // "-Dq:r=1" gives the name "q" and the value "r=1" from the environment, but the name "q:r"
      // and the value "1" from the command line. The model works on the finished text because a
      // generated name may contain separators too.
      const std::size_t cut = body.find_first_of(colonSplits ? "=:" : "=");
      const std::string key = body.substr(0, cut);
      const bool hasValue = cut != std::string::npos;
      // Macros are expanded in the value only, after the split, so the name keeps its text as
      // written.
      const std::string value = hasValue ? expandModel(body.substr(cut + 1), exeDir) : "";
      // An empty value is not a size either, so "-Dfz.size" without a value is among the refused
      // inputs.
      if (key == "fz.size") {
        const auto size = modelSize(value);
        if (!size) {
          want = {false, "Invalid system property value: " + value + "\nFailed to set property " +
                             key + "\n"};
        }
      } else if (key != "fz.flag" && key != "fz.text" && startsWith(key, "vex.") &&
                 !table.hasProperty(key.c_str())) {
        // The warning is expected only while the name is not in the table. This must be decided
        // before parseOption runs, because the definition itself adds the name and a second one is
        // silent.
        want.err = "Warning: unknown VEX property: " + key + "\n\n";
      }
      const bool result =
          VMOptionsParser::parseOption(text.c_str(), ignore, nullptr, origin, &table);
      ASSERT_EQ(result, want.result) << text;
      const char* stored = table.getProperty(key.c_str());
      // The text is stored even when the typed option refuses it, so this check and the next also
      // hold for refused sizes.
      ASSERT_NE(stored, nullptr) << text;
      ASSERT_EQ(std::string(stored), value) << text;
      if (key == "fz.size" && want.result) {
        // The option is a signed 64-bit variable, so a size above its maximum shows up as a
        // negative number. 18446744073709551615 is held as -1, and the cast makes both sides
        // unsigned.
        ASSERT_EQ(static_cast<std::uint64_t>(sizeOption), *modelSize(value)) << text;
      }
      if (key == "fz.flag") {
        // Only "false", in any case, clears the flag. An empty value or "12k" sets it.
        ASSERT_EQ(flagOption, strcasecmp(value.c_str(), "false") != 0) << text;
      }
      if (key == "fz.text") {
        ASSERT_EQ(std::string(textOption), value) << text;
      }
      ++defined;
    } else {
      // A virtual-machine option.
      const std::string form = pickFrom(random, vmForms);
      std::string tail;
      switch (random() % 3) {
        case 0:
          break;
        case 1:
          tail = pickFrom(random, values);
          break;
        default:
          tail = (random() % 2 ? ":" : "") + noise(random, 8);
      }
      text = form + tail;
      // The form "-" followed by noise can produce "-D", which the rules of this branch do not
      // model.
      if (startsWith(text, "-D")) text[1] = 'Q';  // no definition here: those are above
      // The loop never empties the agent list, so the test compares its length before and after
      // each option instead of expecting a fixed number.
      const std::size_t agentsBefore = [] {
        std::size_t count = 0;
        for (auto* a = VMOptionsParser::javaAgents(); a != nullptr; a = a->next) ++count;
        return count;
      }();
      // These are prefix tests, so misspelt directives such as "-eax" are judged by the assertion
      // rules too, with their own error text.
      const bool assertion = startsWith(text, "-ea") || startsWith(text, "-da") ||
                             startsWith(text, "-enableassertions") ||
                             startsWith(text, "-disableassertions") || startsWith(text, "-esa") ||
                             startsWith(text, "-dsa") ||
                             startsWith(text, "-enablesystemassertions") ||
                             startsWith(text, "-disablesystemassertions");
      if (assertion) {
        // A directive is the bare form or "<non-system form>:<name>".
        static const char* kForms[] = {
            "-enableassertions",       "-ea",  "-disableassertions",       "-da",
            "-enablesystemassertions", "-esa", "-disablesystemassertions", "-dsa"};
        std::string matched;
        for (const char* f : kForms) {
          if (startsWith(text, f)) {
            matched = f;
            break;
          }
        }
        const std::string rest = text.substr(matched.size());
        const bool system =
            matched.find("system") != std::string::npos || matched == "-esa" || matched == "-dsa";
        // With ignore off, "-ea:x" passes, "-eax" is refused for lack of a colon, and "-esa:x" is
        // refused because the system forms take no name. With ignore on, all of them pass
        // silently.
        if (!rest.empty() && (system || rest[0] != ':') && !ignore) {
          // This message has no colon after "option", unlike the one for other unknown options
          // below.
          want = {false, "Unrecognized option " + text + "\n"};
        }
      } else if (startsWith(text, "-Xss")) {
        const auto size = modelSize(text.substr(4));
        // Only a valid size above 2^31 - 1 is refused, whatever ignore says. "-Xss4g" fails, while
        // "-Xss18446744073709551616" does not fit in 64 bits, counts as no size at all and is
        // accepted.
        if (size && *size > 2147483647u) {
          want = {false, "Stack size specified in -Xss option is too large\n"};
        }
      } else if (!ignore && !startsWith(text, "-Xmx") && !startsWith(text, "-javaagent:") &&
                 !startsWith(text, "-verbose:gc") && !startsWith(text, "-Xverify:none") &&
                 !startsWith(text, "-Xverify:all") &&
                 !startsWith(text, "-XX:MaxDirectMemorySize=") && !startsWith(text, "-Xrt:") &&
                 !startsWith(text, "-Xrt=") && !startsWith(text, "-Xms") &&
                 !startsWith(text, "-Xgui") && !startsWith(text, "-showversion") &&
                 !startsWith(text, "-dll:") && !startsWith(text, "-XXvex.qjavaXX") &&
                 !startsWith(text, "-XXvex.stagebay.trial.runXX")) {
        // Known options are matched by prefix, so an odd tail after "-Xmx" or "-Xgui" is no error.
        // What matches none of them is refused only when ignore is off.
        want = {false, "Unrecognized option: " + text + "\n"};
      }
      const bool result =
          VMOptionsParser::parseOption(text.c_str(), ignore, nullptr, origin, &table);
      ASSERT_EQ(result, want.result) << text;
      std::size_t agentsAfter = 0;
      for (auto* a = VMOptionsParser::javaAgents(); a != nullptr; a = a->next) ++agentsAfter;
      // Each "-javaagent:" option adds exactly one record, even with an empty tail, and no other
      // option may add any.
      ASSERT_EQ(agentsAfter, agentsBefore + (startsWith(text, "-javaagent:") ? 1 : 0)) << text;
      ++vmOptions;
    }
    if (!want.result) ++refused;
    // The text is appended in input order, so a message that is missing, extra or out of place
    // makes the batch comparison fail.
    expectedErr += want.err;
    // Compare what was printed in batches (the capture holds one file).
    if (n % 1000 == 999 || n == kInputs - 1) {
      // Reading the captured text ends the capture, so a new one starts for the next batch. After
      // the last input none is started, and the final checks print normally.
      const std::string err = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(err, expectedErr) << "inputs up to " << n;
      expectedErr.clear();
      if (n != kInputs - 1) ::testing::internal::CaptureStderr();
    }
  }
  // Each branch is taken about half the time, so a third is a loose lower bound that still notices
  // a generator leaning to one side.
  EXPECT_GT(defined, kInputs / 3);
  EXPECT_GT(vmOptions, kInputs / 3);
  EXPECT_GT(refused, 1000);
  // The table was given pointers to this function's variables, so it is reset before they go out
  // of scope.
  VMOptions::resetPropertiesForTesting();
  // The "-dll:" options among the inputs can add entries to the class map, which would otherwise
  // reach later tests.
  ClassToDllMapping::resetForTesting();
  // The string left in textOption goes back to the runtime's allocator, not to free.
  qkrn::memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(textOption);
}

// ---- The class-to-library map ----------------------------------------------------

struct MapModel {
  // A name given twice keeps the component of its last line, because the model assigns over the
  // earlier entry.
  std::map<std::string, std::string> classes, packages;  // name as written -> component
  // Each component is listed once, in order of first appearance, so the size is the expected
  // componentCount.
  std::vector<std::string> components;
  std::size_t validPrefix = 0;  // bytes before the first malformed line
  std::string fatal;            // its text, "" when none
};

// Each turn of the loop handles one line and returns at the first malformed one, with the entries
// of the lines before it already recorded.
MapModel modelMap(const std::string& text) {
  MapModel m;
  std::string current;
  // This flag is separate from current because a component name can be empty: in "D " followed by
  // a NUL the name is one byte long, and the cut at the NUL leaves nothing.
  bool haveCurrent = false;
  std::size_t i = 0;
  // CR and LF each end a line alone. "\r\n" is therefore a line end followed by an empty line,
  // which the loop skips.
  auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  for (;;) {
    while (i < text.size() && isEnd(text[i])) ++i;
    // The mark is set after the line ends and before the command, so it stops just short of a
    // malformed line. For a text without one it ends up as the full length.
    m.validPrefix = i;
    if (i >= text.size()) break;
    const char command = text[i++];
    // The blank is checked before the command letter, so "X" directly before a line end reports
    // the missing whitespace and not an unexpected command.
    if (i >= text.size() || (text[i] != ' ' && text[i] != '\t')) {
      m.fatal = "whitespace expected after command";
      return m;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && !isEnd(text[i])) ++i;
    // A missing name is also reported before the command is looked at, so "C " as the very first
    // line gives this text and not the one about a missing D line.
    if (i == start) {
      m.fatal = "non-empty name should follow command";
      return m;
    }
    // A name ends at an embedded NUL (the parser cuts C strings).
    std::string name = text.substr(start, i - start);
    // Without a NUL, find returns npos and the whole name stays.
    name = name.substr(0, name.find('\0'));
    if (command == 'D') {
      current = name;
      haveCurrent = true;
      bool known = false;
      for (const std::string& c : m.components) known |= c == name;
      if (!known) m.components.push_back(name);
    } else if (command == 'C' || command == 'P') {
      if (!haveCurrent) {
        m.fatal = "C or P line before any D line";
        return m;
      }
      (command == 'C' ? m.classes : m.packages)[name] = current;
    } else {
      char message[64];
      // The cast to unsigned char keeps bytes above 0x7f at two hex digits. A negative char
      // widened directly would print as 0xffffff and the byte.
      std::snprintf(message, sizeof message, "unexpected command %c (0x%x)", command,
                    static_cast<unsigned>(static_cast<unsigned char>(command)));
      m.fatal = message;
      return m;
    }
  }
  return m;
}

TEST(MapParserFuzz, SeededMapsAgreeWithTheRules) {
  const std::vector<std::string> names = {"lib.so", "libtwo.so",    "a.b.C", "a/b/C",
                                          "x.y",    "with blanks ", "Top",   "p.q.R$S"};
  // The empty end joins two lines: "D lib.so" directly followed by "C Top" is one component named
  // "lib.soC Top".
  const std::vector<std::string> ends = {"\n", "\r", "\r\n", "\n\n", ""};
  std::mt19937_64 random(0x3a9d11);
  int clean = 0, malformed = 0, checkedInChildren = 0;
  for (int n = 0; n < kInputs; ++n) {
    std::string text;
    const int lines = static_cast<int>(random() % 10);
    for (int l = 0; l < lines; ++l) {
      // Of 20 shapes, 12 are well-formed lines, though a C or P may still come too early. Another
      // 6 are a good or bad command letter followed by noise, and 2 are noise alone, a quarter of
      // those with a NUL at the end.
      const int shape = static_cast<int>(random() % 20);
      std::string line;
      if (shape < 12) {
        line = std::string(1, "DCPDC"[random() % 5]) + (random() % 2 ? " " : "\t ") +
               pickFrom(random, names);
      } else if (shape < 18) {
        line = std::string(1, "DCPXd\x01"[random() % 6]) + noise(random, 8);
      } else {
        line = noise(random, 12);
        if (random() % 4 == 0) line.push_back('\0');
      }
      text += line + pickFrom(random, ends);
    }
    // One in ten maps starts with a component line, so that most are clean.
    if (random() % 10 != 0) text = "D first.so\n" + text;
    const MapModel m = modelMap(text);
    ClassToDllMapping::resetForTesting();
    // Only the bytes before the malformed line are passed, so this parse must succeed and its
    // entries can be compared in this process.
    ASSERT_TRUE(ClassToDllMapping::parse(text.data(), m.validPrefix)) << n;
    ASSERT_EQ(ClassToDllMapping::componentCount(), m.components.size()) << n;
    for (const auto& [name, component] : m.classes) {
      const auto* r = ClassToDllMapping::lookupClass(name.c_str());
      ASSERT_NE(r, nullptr) << n << " class " << name;
      ASSERT_EQ(std::string(r->getText()), component) << n << " class " << name;
    }
    // Packages are looked up by their own name, so a P line is checked without inventing a class
    // inside it.
    for (const auto& [name, component] : m.packages) {
      const auto* r = ClassToDllMapping::lookupPackage(name.c_str());
      ASSERT_NE(r, nullptr) << n << " package " << name;
      ASSERT_EQ(std::string(r->getText()), component) << n << " package " << name;
    }
    if (m.fatal.empty()) {
      ++clean;
      continue;
    }
    ++malformed;
    // The whole text ends the process with the first malformed line's text.
    if (malformed % 200 != 1) continue;
    // Children start for the 1st, 201st, 401st malformed map and so on, because one for every
    // malformed map would make the test very slow.
    ++checkedInChildren;
    auto child = qvm::testing::runInChild([&] {
      ClassToDllMapping::resetForTesting();
      ClassToDllMapping::parse(text.data(), text.size());
    });
    ASSERT_EQ(child.exitCode(), 9) << n << child.err;
    // The line end after the text makes the match cover the end of the message, so extra words
    // behind it would fail.
    ASSERT_NE(child.err.find("Invalid class-to-DLL mapping file: " + m.fatal + "\n"),
              std::string::npos)
        << n << "\n"
        << child.err;
  }
  ClassToDllMapping::resetForTesting();
  EXPECT_GT(clean, kInputs / 4);
  EXPECT_GT(malformed, kInputs / 4);
  // This follows from the check above: 25,001 malformed maps already start 126 children.
  EXPECT_GT(checkedInChildren, 100);
}

}  // namespace

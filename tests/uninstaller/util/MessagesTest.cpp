// The catalogue in all nine languages, language detection and selection, and
// the console with its captions and the yes/no question.
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <vector>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/MessageCatalogue.h"
#include "uninstaller/util/Messages.h"

namespace uninstaller::util {
namespace {

using ::uninstaller::testing::StdinFeed;
using ::uninstaller::testing::StdoutCapture;

// The expected message numbers, built on the first call and then reused. The ranges include both
// ends and do not overlap, giving 124 distinct numbers, which lets the list's size be compared
// with the set of numbers found in a block.
const std::vector<int>& catalogueNumbers() {
  static const std::vector<int> numbers = [] {
    std::vector<int> result;
    auto range = [&](int from, int to) {
      for (int n = from; n <= to; ++n) result.push_back(n);
    };
    range(51, 68), range(83, 95), range(101, 105), range(121, 123), range(141, 145);
    range(161, 161), range(163, 166), range(181, 181), range(201, 210), range(221, 231);
    range(241, 247), range(261, 261), range(265, 269), range(301, 308), range(311, 315);
    range(401, 416), range(741, 751);
    return result;
  }();
  return numbers;
}

const MessageBlock& blockOfBase(int base) {
  for (std::size_t i = 0; i < kMessageBlockCount; ++i)
    if (kMessageBlocks[i].base == base) return kMessageBlocks[i];
  // A reference has to be returned even when no block matches, so the test is marked as failed and
  // continues with the first block.
  ADD_FAILURE() << "no block with base " << base;
  return kMessageBlocks[0];
}

// Returns null for a number the block does not have, so callers have to check before reading the
// text.
const wchar_t* textOf(const MessageBlock& block, int number) {
  for (std::size_t i = 0; i < block.count; ++i)
    if (block.entries[i].number == number) return block.entries[i].text;
  return nullptr;
}

// The sequence of conversions of a text, such as "sd" for "%s ... %d".
std::wstring conversions(const wchar_t* text) {
  // An "l" is skipped, which makes "%ls" equal to "%s", and "%%" adds nothing because it takes no
  // argument. "ASSERT: file %s, line %d" therefore gives "sd".
  std::wstring result;
  for (const wchar_t* p = text; *p != L'\0'; ++p)
    if (*p == L'%' && p[1] != L'\0') {
      ++p;
      if (*p == L'l') ++p;
      if (*p != L'%') result.push_back(*p);
    }
  return result;
}

bool hasNonAscii(const wchar_t* text) {
  for (const wchar_t* p = text; *p != L'\0'; ++p)
    if (*p > 0x7F) return true;
  return false;
}

// The code selects a language and the base identifies its block; neither follows from the other,
// as German has code 5 but base 2000. The yes and no words are the expected texts of messages 741
// and 742.
struct LanguageRow {
  const char* name;
  int code;
  int base;
  const wchar_t* yes;
  const wchar_t* no;
  int probe;  // the message that must have letters outside ASCII, 0 for English
  bool has751;
};

const LanguageRow kLanguageRows[] = {
    {"English", 2, 1000, L"yes", L"no", 0, false},
    {"Russian", 3, 3000, L"yes", L"no", 51, false},
    {"French", 4, 4000, L"oui", L"non", 51, true},
    {"German", 5, 2000, L"ja", L"nein", 51, true},
    {"Japanese", 6, 5000, L"yes", L"no", 51, true},
    {"Polish", 7, 6000, L"yes", L"no", 51, true},
    {"Spanish", 8, 7000, L"sí", L"no", 58, true},
    {"Italian", 9, 8000, L"Si", L"No", 58, true},
    {"Portuguese (Brazilian)", 10, 9000, L"sim", L"não", 51, true},
};

TEST(MessageCatalogue, EveryLanguageFollowsTheCatalogueRules) {
  ASSERT_EQ(kMessageBlockCount, 9u);
  const MessageBlock& english = blockOfBase(1000);
  std::set<std::wstring> confirmations;
  for (const LanguageRow& row : kLanguageRows) {
    SCOPED_TRACE(row.name);
    const MessageBlock& block = blockOfBase(row.base);
    std::set<int> seen;
    for (std::size_t i = 0; i < block.count; ++i) {
      EXPECT_TRUE(seen.insert(block.entries[i].number).second)
          << "duplicate " << block.entries[i].number;
    }
    for (int number : catalogueNumbers()) {
      const wchar_t* text = textOf(block, number);
      // Only some languages have 751, so its presence is held against the row. The English block
      // lacks it, which is why the comparison with the English conversions below has to be
      // skipped.
      if (number == 751) {
        EXPECT_EQ(text != nullptr, row.has751);
        continue;
      }
      // This has to stop the test, since conversions would otherwise read through a null pointer.
      ASSERT_NE(text, nullptr) << "missing " << number;
      // Callers pass the same arguments whatever the language, so a translation has to use the
      // same conversions in the same order as the English text.
      EXPECT_EQ(conversions(text), conversions(textOf(english, number))) << "message " << number;
    }
    // The numbers are unique and the expected ones present, so an equal size proves that the block
    // holds no number outside the list: 124 with message 751, 123 without it.
    EXPECT_EQ(seen.size(), catalogueNumbers().size() - (row.has751 ? 0 : 1));
    EXPECT_STREQ(textOf(block, 741), row.yes);
    EXPECT_STREQ(textOf(block, 742), row.no);
    if (row.probe != 0) {
      EXPECT_TRUE(hasNonAscii(textOf(block, row.probe)));
    }
    confirmations.insert(textOf(block, 747));
    EXPECT_EQ(languageName(row.code), std::wstring(row.name, row.name + std::strlen(row.name)));
  }
  // Nine different texts of message 747 show that no language borrowed the question from another.
  EXPECT_EQ(confirmations.size(), 9u);
  // Spanish and Italian probe with 58 because their 51 is plain ASCII.
  EXPECT_FALSE(hasNonAscii(textOf(blockOfBase(7000), 51)));
  EXPECT_FALSE(hasNonAscii(textOf(blockOfBase(8000), 51)));
}

TEST(MessageCatalogue, EnglishTextsAreTheStoredOnes) {
  const MessageBlock& english = blockOfBase(1000);
  const std::pair<int, const wchar_t*> rows[] = {
      {52, L"ASSERT: file %s, line %d"},
      {102, L"Unable to read file %s"},
      {261, L"Installation log file %s corrupted"},
      {265, L"Unable to delete file %s\r\n"},
      {404, L"Severe error"},
      {747, L"Are you sure you want to completely remove %s from your computer (yes/no)?"},
      {748, L"All components of %s were successfully removed from your computer."},
  };
  for (const auto& [number, text] : rows) EXPECT_STREQ(textOf(english, number), text) << number;
  EXPECT_STREQ(textOf(blockOfBase(2000), 404), L"Schwerwiegender Fehler");
  EXPECT_STREQ(textOf(blockOfBase(4000), 404), L"Erreur Grave");
  EXPECT_STREQ(textOf(blockOfBase(4000), 403), L"Avertissement");
}

TEST(LanguageDetection, LocaleNamesSelectTheirLanguage) {
  std::string longName(79, 'x');
  // At 12 + 90 = 102 characters this name is longer than the 79 letters above, yet its beginning
  // still has to select German.
  std::string longGerman = "de_DE.UTF-8@" + std::string(90, 'e');
  // The literal in the first row is split because the "a" after \xe7 would otherwise be read as a
  // further hex digit. Letter case is not ignored in general: pt_br and pt_BR both match, but
  // DE_de falls back to English, as does pt_PT, since only the Brazilian variant is known.
  const std::pair<std::string, int> rows[] = {
      {"fran\xe7"
       "ais",
       4},
      {"french", 4},
      {"russian", 3},
      {"ru_RU.UTF-8", 3},
      {"C", 2},
      {"POSIX", 2},
      {"", 2},
      {"pt_br", 10},
      {"pt_BR", 10},
      {"pt_BR.UTF-8", 10},
      {"pt_PT.UTF-8", 2},
      {"de_DE@euro", 5},
      {"deutsch", 5},
      {"ja_JP.eucJP", 6},
      {"pl_PL", 7},
      {"es_ES.UTF-8", 8},
      {"it_IT", 9},
      {"DE_de", 2},
      {longName, 2},
      {longGerman, 5},
  };
  for (const auto& [name, code] : rows)
    EXPECT_EQ(languageFromLocaleName(name.c_str()), code) << name;
  EXPECT_EQ(languageFromLocaleName(nullptr), 2);
}

class LanguageSelection : public ::testing::Test {
 protected:
  // Environment, selection and locale belong to the whole process, so they are reset to keep one
  // test from influencing the next.
  void TearDown() override {
    unsetenv("LC_ALL");
    clearLanguageSelection();
    std::setlocale(LC_CTYPE, "C");
  }
  void useLocale(const char* name) {
    // The variable has to change before the selection is cleared and made anew, because selecting
    // a language takes the locale from the environment.
    setenv("LC_ALL", name, 1);
    clearLanguageSelection();
  }
};

TEST_F(LanguageSelection, FallsBackToEnglishWhereTheProbeCannotBeShown) {
  // Each row gives the locale, the language asked for and the one that results. German under "C"
  // ends as English because its probe message has letters that locale cannot encode, while
  // "C.UTF-8" keeps it. The call returns 0 in both cases, so only currentLanguage reveals the
  // fallback.
  const std::pair<const char*, std::pair<int, int>> rows[] = {
      {"C", {5, 2}},       {"C.UTF-8", {5, 5}}, {"C", {3, 2}}, {"C.UTF-8", {3, 3}},
      {"C.UTF-8", {8, 8}}, {"C", {8, 2}},       {"C", {2, 2}}, {"C.UTF-8", {10, 10}},
  };
  for (const auto& [locale, codes] : rows) {
    useLocale(locale);
    EXPECT_EQ(selectLanguage(codes.first), 0);
    EXPECT_EQ(currentLanguage(), codes.second) << locale << " " << codes.first;
  }
  useLocale("C");
  // Codes outside the known range raise instead of falling back to English.
  EXPECT_THROW(selectLanguage(0), AssertionFailedError);
  EXPECT_THROW(selectLanguage(11), AssertionFailedError);
}

TEST_F(LanguageSelection, MissingMessageNamesNumberAndBase) {
  useLocale("C");
  selectLanguage(2);
  try {
    (void)messageText(999);
    FAIL() << "no exception";
  } catch (const FatalError& error) {
    // The number in parentheses is the base of the selected language, 1000 for English.
    EXPECT_EQ(error.message(), L"Message 999 not found (error 1000)");
  }
}

TEST_F(LanguageSelection, ConsolePrintsCaptionsOfTheLanguage) {
  useLocale("C.UTF-8");
  selectLanguage(5);
  StdoutCapture capture;
  consolePrint(kPrintSevereError, "abc");
  consolePrint(kPrintWarning, "w");
  consolePrint(kPrintPlain, "plain");
  // Captions come from messages 404 and 403 of the German block, followed by a colon. Plain output
  // gets no caption, and each call ends its line.
  EXPECT_EQ(capture.finish(), "Schwerwiegender Fehler: abc\nWarnung: w\nplain\n");
  EXPECT_THROW(consolePrint(5, "x"), AssertionFailedError);
}

TEST_F(LanguageSelection, AskYesNoIgnoresCaseAndAsksAgain) {
  useLocale("C.UTF-8");
  selectLanguage(2);
  struct Row {
    const char* input;
    int answer;
    int prompts;
  };
  // Only the full word counts, in any case: "y" is asked again, giving two prompts, and two empty
  // lines plus "maybe" before "No" give four.
  const Row rows[] = {
      {"yes\n", kAnswerYes, 1},  {"YES\n", kAnswerYes, 1},          {"Yes\n", kAnswerYes, 1},
      {"y\nno\n", kAnswerNo, 2}, {"\n\nmaybe\nNo\n", kAnswerNo, 4},
  };
  for (const Row& row : rows) {
    StdinFeed feed(row.input);
    StdoutCapture capture;
    EXPECT_EQ(askYesNo(L"Go on?", L"yes", L"no"), row.answer) << row.input;
    std::string shown = capture.finish();
    std::size_t prompts = 0;
    // Moving one character past each match lets the next search find the following prompt instead
    // of the same one again.
    for (std::size_t at = 0; (at = shown.find("Go on?: ", at)) != std::string::npos; ++at)
      ++prompts;
    EXPECT_EQ(prompts, static_cast<std::size_t>(row.prompts)) << row.input << " shown: " << shown;
  }
  // A line that is not text in the locale matches neither word; the end of
  // input stops the question.
  {
    // The input byte 0xFF is not valid UTF-8, while the word L"\xff" is the character U+00FF. The
    // two must not be taken as equal, so the first line is passed over and "no" answers.
    StdinFeed feed("\xff\nno\n");
    StdoutCapture capture;
    EXPECT_EQ(askYesNo(L"?", L"\xff", L"no"), kAnswerNo);
  }
  {
    // Input ends after one unusable answer, and the question has to raise then, as asking again
    // could never succeed.
    StdinFeed feed("maybe\n");
    StdoutCapture capture;
    EXPECT_THROW(askYesNo(L"?", L"yes", L"no"), OperationAbortedException);
  }
}

TEST(ConsoleReadLine, AnswersTheDefaultForAnEmptyLine) {
  StdinFeed feed("\nvalue\n");
  StdoutCapture capture;
  // The empty first line selects the default, which the prompt shows in brackets. With a null
  // default the brackets disappear and the typed text is returned.
  EXPECT_EQ(consoleReadLine(L"Name", L"dflt"), std::wstring(L"dflt"));
  EXPECT_EQ(consoleReadLine(L"Name", nullptr), std::wstring(L"value"));
  EXPECT_EQ(capture.finish(), "Name[dflt]: Name: ");
}

TEST(CustomTexts, FindsRowsByExactKey) {
  const CustomText* row = findCustomText(L"customRebootAction");
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->textName, L"USRMSG_FINISH_REBOOT_NOW");
  EXPECT_EQ(row->number, 19);
  // Keys are compared with their letter case, so the same word in lower case finds no row.
  EXPECT_EQ(findCustomText(L"customrebootaction"), nullptr);
  EXPECT_EQ(languageBaseFromCode("GER"), 2000);
  // Language codes are case-sensitive as well, and one that is not found gives -1 instead of an
  // exception.
  EXPECT_EQ(languageBaseFromCode("ger"), -1);
  EXPECT_EQ(selectLanguageByCode(L"XYZ", 0), -1);
  EXPECT_THROW(selectLanguageByCode(L"RUS", 0), AssertionFailedError);
}

}  // namespace
}  // namespace uninstaller::util

// The option and equation store: option lines, declarations, aliases,
// warning switches, levels, the bit mirror and the environment's helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/u/OptionStore.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::RequestScope;

std::string textOf(const fe::Name& name) {
  return name.isNone() ? "<none>" : name.str();
}

class Store : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so the request scope is open before
  // newStore() runs. The fixture holds the store by reference and does not delete it; the store
  // goes with its request.
  Store() : store(*qmConfig::newStore()) {}
  RequestScope request;
  OptionStore& store;
};

// One option line applied to a store that has XDEBUG declared off and errlim
// declared with the value 7: the status, the name answered, and the state.
struct LineCase {
  const char* line;
  // -1 answers a line that set an option, -2 one that set an equation, 0 a blank line or a
  // comment. A positive status is not always a refusal: the rows with 3 still answer XDEBUG and
  // switch it on, while those with 4 and 5 answer no name and leave both settings as they were.
  int16_t status;
  const char* answered;  // "<none>" when no name is answered
  bool xdebug;
  const char* errlim;
};

TEST(OptionLines, SetDeclareOrRefuseAsTheirGrammarSays) {
  // After a leading '-' a trailing sign decides, so "-XDEBUG+" switches on, but a second sign
  // after a leading '+' is refused. A '=' makes even a '-' line an equation. Blanks around a value
  // are dropped and inner ones kept: "#errlim = 5 x  " gives "5 x".
  const LineCase cases[] = {
      {"+XDEBUG", -1, "XDEBUG", true, "7"},
      {"-XDEBUG", -1, "XDEBUG", false, "7"},
      {"-XDEBUG-", -1, "XDEBUG", false, "7"},
      {"-XDEBUG+", -1, "XDEBUG", true, "7"},
      {"+XDEBUG+", 5, "<none>", false, "7"},
      {"  +XDEBUG   % a comment", -1, "XDEBUG", true, "7"},
      {"+XDEBUG junk", 5, "<none>", false, "7"},
      {"+", 5, "<none>", false, "7"},
      {"XDEBUG", 5, "<none>", false, "7"},
      {"% +XDEBUG", 0, "<none>", false, "7"},
      {"", 0, "<none>", false, "7"},
      {"   \t", 0, "<none>", false, "7"},
      {"#errlim=50", -2, "errlim", false, "50"},
      {"-errlim=50", -2, "errlim", false, "50"},
      {"#errlim", -2, "errlim", false, ""},
      {"#errlim = 5 x  ", -2, "errlim", false, "5 x"},
      {"#errlim:a b", -2, "errlim", false, "a b"},
      {"#errlim:=50", 4, "<none>", false, "7"},
      {"#errlim!50", 4, "<none>", false, "7"},
      {"#", 5, "<none>", false, "7"},
      {"+xdebug", -1, "XDEBUG", true, "7"},
      {"#ERRLIM=3", -2, "errlim", false, "3"},
      {"-XDEBUG:+", 3, "XDEBUG", true, "7"},
      {":XDEBUG+", 3, "XDEBUG", true, "7"},
  };
  for (const LineCase& c : cases) {
    RequestScope request;  // each line on a fresh store
    OptionStore& s = *qmConfig::newStore();
    OptionDecl::declareOption(s, "XDEBUG", false);
    OptionDecl::declareEquation(s, "errlim");
    // Starting from 7 lets the table tell a refused line, which leaves 7, from "#errlim", which
    // empties the value.
    s.setEquation("errlim", fe::NameTable::intern("7"));
    fe::Name answered = s.applyLine(c.line);
    // The status has to be compared before the reads below, because option() and equation() set a
    // status of their own.
    EXPECT_EQ(s.status(), c.status) << c.line;
    EXPECT_EQ(textOf(answered), c.answered) << c.line;
    EXPECT_EQ(s.option("XDEBUG"), c.xdebug) << c.line;
    EXPECT_EQ(textOf(s.equation("errlim")), c.errlim) << c.line;
  }
}

// A '+' or '#' line with an unknown name creates and sets it, yet reports it as undefined. A ':'
// before or after the name makes the line a declaration, which reports no such thing.
TEST_F(Store, NewNamesAreCreatedByLinesWithTheirOwnStatus) {
  store.applyLine("#newequ=1");
  EXPECT_EQ(store.status(), OptionStore::kEquationUndefined);
  EXPECT_EQ(textOf(store.equation("newequ")), "1");
  store.applyLine("+newopt");
  EXPECT_EQ(store.status(), OptionStore::kOptionUndefined);
  EXPECT_TRUE(store.option("newopt"));
  store.applyLine(":declared+");
  EXPECT_EQ(store.status(), OptionStore::kLineSetOption);
  EXPECT_TRUE(store.option("declared"));
  store.applyLine("-declared2:");
  EXPECT_EQ(store.status(), OptionStore::kLineSetOption);
  EXPECT_FALSE(store.option("declared2"));
  // This is the status of the read just above; it has replaced the one the line left.
  EXPECT_EQ(store.status(), OptionStore::kDone);
}

TEST_F(Store, AnAliasAnswersAndSwitchesItsTarget) {
  OptionDecl::declareOption(store, "XDEBUG", false);
  // In a line the new name comes first and its target second; defineAlias() takes them the other
  // way round, target first.
  store.applyLine(":NEWNAME:XDEBUG");
  EXPECT_EQ(store.status(), OptionStore::kLineSetOption);
  // The alias has no value of its own: it reads off because XDEBUG is off, and follows when XDEBUG
  // changes.
  EXPECT_FALSE(store.option("NEWNAME"));
  store.setOption("XDEBUG", true);
  EXPECT_TRUE(store.option("NEWNAME"));
  store.setOption("NEWNAME", false);
  EXPECT_FALSE(store.option("XDEBUG"));
  store.applyLine("+newname");
  EXPECT_TRUE(store.option("XDEBUG"));
  // An alias of the alias switches the same option.
  store.defineAlias("NEWNAME", "THIRD");
  store.setOption("THIRD", false);
  EXPECT_FALSE(store.option("XDEBUG"));
  // A name in use, an undefined target.
  store.defineAlias("XDEBUG", "THIRD");
  // THIRD already names an option, so it cannot be given to a second alias, even one that leads to
  // the same target.
  EXPECT_EQ(store.status(), OptionStore::kOptionRedefined);
  store.defineAlias("NOSUCH", "FOURTH");
  EXPECT_EQ(store.status(), OptionStore::kOptionUndefined);
  // The failed definition left nothing behind: reading FOURTH reports an undefined option.
  store.option("FOURTH");
  EXPECT_EQ(store.status(), OptionStore::kOptionUndefined);
  // A warning switch as target is declared off first.
  store.defineAlias("WOFF12", "W12");
  EXPECT_EQ(store.status(), OptionStore::kDone);
  store.setOption("W12", true);
  EXPECT_TRUE(store.option("WOFF12"));
  // ":A:" names no target.
  store.applyLine(":A:");
  EXPECT_EQ(store.status(), OptionStore::kSyntaxError);
}

// The table fits one rule: WOFF, WON, NOFF or NON in capitals, followed by nothing but digits, or
// by nothing at all. "NON7a" fails on its last letter, and "woff1" on its case, although option
// names otherwise ignore case.
TEST_F(Store, WarningSwitchesExistWithoutDeclaration) {
  struct Case {
    const char* name;
    bool isSwitch;
  } const cases[] = {{"WOFF325", true}, {"WON", true},  {"NOFF12", true}, {"NON", true},
                     {"NON7a", false},  {"WOF", false}, {"woff1", false}, {"XWOFF1", false},
                     {"WOFF", true},    {"NONE", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(OptionStore::isWarningSwitch(c.name), c.isSwitch) << c.name;
    EXPECT_FALSE(store.option(c.name)) << c.name;
    EXPECT_EQ(store.status(), c.isSwitch ? 0 : 1) << c.name;
    // optionState() answers 0 for off, 1 for on and 2 for a name that is not defined, so a switch
    // that was never mentioned reads as off rather than undefined.
    EXPECT_EQ(CompilerEnv::optionState(c.name), c.isSwitch ? 0 : 2) << c.name;
  }
  // A switch counts as defined from the start, so its first declaration is already a redefinition.
  // The flag is still taken over, as the state 1 shows.
  OptionDecl::declareOption(store, "WOFF9", true);
  EXPECT_EQ(store.status(), OptionStore::kOptionRedefined);
  EXPECT_EQ(CompilerEnv::optionState("WOFF9"), 1);
  store.setOption("WON3", true);
  EXPECT_EQ(store.status(), OptionStore::kDone);
}

TEST_F(Store, RedefinitionChangesTheFlagButReportsUnlessAllowed) {
  OptionDecl::declareOption(store, "GCAUTO", true);
  EXPECT_EQ(store.status(), OptionStore::kDone);
  OptionDecl::declareOption(store, "GCAUTO", false);
  EXPECT_EQ(store.status(), OptionStore::kOptionRedefined);
  EXPECT_FALSE(store.option("GCAUTO"));
  OptionDecl::declareEquation(store, "errlim");
  OptionDecl::declareEquation(store, "errlim");
  EXPECT_EQ(store.status(), OptionStore::kEquationRedefined);
  // The permission is itself an option in the same store. Once it is on, the same repeated
  // declarations answer kDone.
  store.setOption("AllowOptsAndEqusRedefinition", true);
  OptionDecl::declareOption(store, "GCAUTO", true);
  EXPECT_EQ(store.status(), OptionStore::kDone);
  EXPECT_TRUE(store.option("GCAUTO"));
  OptionDecl::declareEquation(store, "errlim");
  EXPECT_EQ(store.status(), OptionStore::kDone);
}

TEST_F(Store, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  OptionDecl::declareOption(store, "BaselineAll", false);
  store.setOption("Baselineall", true);
  EXPECT_TRUE(store.option("BASELINEALL"));
  OptionDecl::declareEquation(store, "OBJFMT");
  store.setEquation("objfmt", fe::NameTable::intern("MEM"));
  EXPECT_EQ(textOf(store.equation("ObjFmt")), "MEM");
  // Both spellings reached one entry. The count has to be taken before the names with high bytes
  // are added below.
  EXPECT_EQ(store.options().count(), 1);
  auto it = store.options().newIterator(true);
  EXPECT_EQ(it.next().key.str(), "BaselineAll");
  auto eq = store.equations().newIterator(true);
  EXPECT_EQ(eq.next().key.str(), "OBJFMT");
  // Only ASCII letters fold: bytes above 0x7F and other characters stay.
  store.setOption("x\xC4y", true);
  // 0xC4 and 0xE4 differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
  // wrongly make these two names one.
  EXPECT_FALSE(store.option("x\xE4y"));
  EXPECT_TRUE(store.option("X\xC4Y"));
}

// The spellings that writers and readers of one setting use.
TEST_F(Store, EachSpellingOfASettingReachesItsReader) {
  struct Pair {
    const char* written;  // as a line
    const char* read;
    bool option;
    const char* value;  // of an equation
  } const pairs[] = {
      {"+Baselineall", "BaselineAll", true, nullptr},
      {"+Verifyall", "VerifyAll", true, nullptr},
      {"+XGENASSERTS", "xgenasserts", true, nullptr},
      {"+GENDLL", "gendll", true, nullptr},
      {":intrinsic+", "INTRINSIC", true, nullptr},
      {"#ClassAbsence=HANDLE", "CLASSABSENCE", false, "HANDLE"},
      {"#objfmt=MEM", "OBJFMT", false, "MEM"},
  };
  for (const Pair& p : pairs) {
    store.applyLine(p.written);
    if (p.option) {
      EXPECT_TRUE(store.option(p.read)) << p.written;
      EXPECT_EQ(CompilerEnv::optionState(p.read), 1) << p.written;
    } else {
      EXPECT_EQ(textOf(store.equation(p.read)), p.value) << p.written;
    }
    // This is the status of the reads, not of the line: a '+' line with a new name would have left
    // kOptionUndefined. A reader whose spelling missed the entry would fail here.
    EXPECT_EQ(store.status(), OptionStore::kDone) << p.written;
  }
}

TEST_F(Store, LevelsReplaceValueRecordsWhileOneLevelUpdatesInPlace) {
  OptionDecl::declareOption(store, "opt", true);
  // The address of the value record is kept to tell an update in place, where it stays the same,
  // from a replacement, where it changes.
  const SettingValue* first = store.options().get(fe::NameTable::intern("opt"))->lastSet->value;
  store.setOption("opt", false);
  SettingEntry* entry = store.options().get(fe::NameTable::intern("opt"));
  EXPECT_EQ(entry->lastSet->value, first);  // same level: in place
  EXPECT_EQ(entry->lastSet->level, 0);
  store.pushLevel();
  EXPECT_EQ(store.level(), 1);
  EXPECT_NE(store.levelMark(), nullptr);
  store.setOption("opt", true);
  // The entry fetched before the push is still the current one; setting at level 1 gave it another
  // value record and left the level 0 record's address behind.
  EXPECT_NE(entry->lastSet->value, first);
  EXPECT_EQ(entry->lastSet->level, 1);
  EXPECT_TRUE(store.option("opt"));
  store.setEquation("e", fe::NameTable::intern("v"));
  EXPECT_EQ(store.equations().get(fe::NameTable::intern("e"))->lastSet->level, 1);
}

TEST_F(Store, BitOptionsMirrorEverySettingIntoTheFlagWord) {
  OptionDef* index = qOptions::newBitOption("xCHECKINDEX", 10);
  store.defineOption(index, true);
  OptionDef* nulls = qOptions::newBitOption("xCHECKNULL", 6);
  store.defineOption(nulls, true);
  // Bits 10 and 6 together make 1024 + 64 = 1088. Defining an option as on sets its bit at once,
  // without a later setOption().
  EXPECT_EQ(store.flags(), (1u << 10) | (1u << 6));
  store.applyLine("-xcheckindex");  // same level: updated in place
  EXPECT_EQ(store.flags(), 1u << 6);
  store.pushLevel();
  store.applyLine("+XCHECKINDEX");
  store.applyLine("-xCHECKNULL");
  // The two lines at level 1 replace value records instead of updating them, and the word must
  // follow here too: bit 10 comes on and bit 6 goes off.
  EXPECT_EQ(store.flags(), 1u << 10);
  // Bit 10 already belongs to xCHECKINDEX, and a bit serves one option. The indexes -1 and 31 lie
  // outside the range.
  EXPECT_EQ(failureOf([] { qOptions::newBitOption("taken", 10); }), "assert at src/u/qOptions:49");
  EXPECT_EQ(failureOf([] { qOptions::newBitOption("neg", -1); }), "assert at src/u/qOptions:45");
  EXPECT_EQ(failureOf([] { qOptions::newBitOption("big", 31); }), "assert at src/u/qOptions:46");
}

TEST_F(Store, EnvironmentHelpersDeclareFixedLines) {
  // The names run together, and the sign after each both ends it and gives its value. That is why
  // "GCAUTO+XDEBUG", whose last name has no sign, ends in an assertion below.
  CompilerEnv::applyOptions("GCAUTO+XDEBUG-");
  EXPECT_TRUE(store.option("GCAUTO"));
  EXPECT_FALSE(store.option("XDEBUG"));
  EXPECT_EQ(store.status(), OptionStore::kDone);
  CompilerEnv::applyEquations("A=1;B;C=x y");
  EXPECT_EQ(textOf(store.equation("A")), "1");
  EXPECT_EQ(textOf(store.equation("B")), "<none>");
  EXPECT_EQ(store.status(), OptionStore::kDone);
  EXPECT_EQ(textOf(store.equation("C")), "x y");
  EXPECT_EQ(failureOf([] { CompilerEnv::applyOptions("GCAUTO+XDEBUG"); }),
            "assert at src/u/qiEnv:611");
  EXPECT_EQ(failureOf([] { CompilerEnv::applyEquations(std::string(32768, 'a')); }),
            "assert at src/u/qiEnv:631");
}

TEST_F(Store, InvalidNamesAndBrokenRecordsAreAssertions) {
  EXPECT_EQ(failureOf([&] { store.setOption("", true); }), "assert at src/u/qmConfig:208");
  EXPECT_EQ(failureOf([&] { store.setOption(" x", true); }), "assert at src/u/qmConfig:209");
  // Reads check the name as well as writes, and equations by the same assertion as options.
  EXPECT_EQ(failureOf([&] { store.equation(""); }), "assert at src/u/qmConfig:208");
  OptionDecl::declareOption(store, "opt", true);
  SettingEntry* entry = store.options().get(fe::NameTable::intern("opt"));
  // This changes the definition alone and not the entry's last setting, so the two disagree and
  // the next read asserts.
  entry->definition->setValue(OptionValue::make(false));  // behind the store's back
  EXPECT_EQ(failureOf([&] { store.option("opt"); }), "assert at src/u/qmConfig:423");
}

TEST_F(Store, DisposeEmptiesTheNamesAndTheStoreEndsWithItsRequest) {
  OptionDecl::declareOption(store, "a", true);
  OptionDecl::declareEquation(store, "b");
  // The count covers both tables: one option and one equation.
  EXPECT_EQ(store.nameCount(), 2);
  EXPECT_EQ(CompilerEnv::store(), &store);
  qmConfig::dispose();
  EXPECT_EQ(store.nameCount(), 0);
  // From here on the reference `store` must not be used. The checks go through CompilerEnv, which
  // without a store answers off for an option and no name for an equation.
  request.end();
  EXPECT_EQ(CompilerEnv::store(), nullptr);
  EXPECT_FALSE(CompilerEnv::option("a"));
  EXPECT_TRUE(CompilerEnv::equation("b").isNone());
}

// Random option lines keep the status within its table and never throw: a
// bad text is answered by the status alone. Every option the lines made
// still reads consistently afterwards.
TEST_F(Store, RandomLinesKeepTheStatusInRange) {
  // A fixed seed makes a failing line come up again on the next run.
  std::mt19937 random(20261217);
  // The letters W, O, F and N let warning switches turn up among the random names, next to signs,
  // blanks and comments.
  const std::string alphabet = "+-:#=!% \tabAB_9WOFN";
  for (int i = 0; i < 100000; ++i) {
    std::string line;
    int length = static_cast<int>(random() % 24);
    for (int j = 0; j < length; ++j) line += alphabet[random() % alphabet.size()];
    store.applyLine(line);
    EXPECT_GE(store.status(), -2) << line;
    EXPECT_LE(store.status(), 9) << line;
  }
  // No result is compared: option() itself asserts when an entry's records disagree, so reading
  // the names through is the check.
  for (auto it = store.options().newIterator(true); it.hasNext();) store.option(it.next().key);
}

}  // namespace
}  // namespace qjit::u

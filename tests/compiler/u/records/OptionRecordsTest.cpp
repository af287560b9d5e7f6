// The option store's records: plain option definitions, aliases that answer
// for their target, and options that mirror their flag into a bit of a flag
// word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/u/AliasOptionEntry.h"
#include "compiler/u/OptionBitMirror.h"
#include "compiler/u/OptionSetting.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using testing::failureOf;
using testing::RequestScope;

fe::Name nameOf(const char* text) {
  return fe::NameTable::intern(std::string_view(text));
}

// The object belongs to the current request's arena, so each test opens a RequestScope first and
// deletes nothing.
template <class T, class... Args>
T* arenaMake(Args&&... args) {
  return fe::RequestArena::current().make<T>(std::forward<Args>(args)...);
}

TEST(OptionDef, FlagOfTheValueRecordFalseWithoutOneTypeErrorForAnEquationValue) {
  RequestScope request;
  auto* option = arenaMake<OptionDef>(nameOf("XDEBUG"));
  EXPECT_EQ(option->name.view(), "XDEBUG");
  EXPECT_EQ(option->next, nullptr);
  EXPECT_EQ(option->value(), nullptr);
  EXPECT_FALSE(option->boolValue());
  option->setBool(true);
  EXPECT_TRUE(option->boolValue());
  SettingValue* on = option->value();
  option->setBool(false);
  EXPECT_FALSE(option->boolValue());
  EXPECT_NE(option->value(), on);  // each setting is a new value record
  // A plain option accepts an equation value when it is set; the mismatch shows only when the flag
  // is read.
  option->setValue(EquationValue::make(nameOf("1")));
  EXPECT_EQ(failureOf([&] { option->boolValue(); }), "class cast: OptionValue");
}

TEST(SettingDef, AnEquationHasNoBoolean) {
  RequestScope request;
  auto* equation = arenaMake<EquationDef>(nameOf("errlim"));
  equation->setValue(EquationValue::make(nameOf("100")));
  EXPECT_EQ(static_cast<EquationValue*>(equation->value())->text.view(), "100");
  EXPECT_EQ(failureOf([&] { equation->boolValue(); }), "assert at src/u/qiEnv:347");
}

TEST(AliasOptionEntry, AnswersForItsTargetAndRefusesAValueOfItsOwn) {
  RequestScope request;
  auto* target = arenaMake<OptionDef>(nameOf("XDEBUG"));
  auto* entry = arenaMake<SettingEntry>();
  // The alias is given the entry, not the definition, and the entry must have its definition by
  // then: the constructor refuses an empty one.
  entry->definition = target;
  auto* alias = arenaMake<AliasOptionEntry>(nameOf("NEWNAME"), entry);
  EXPECT_EQ(alias->target(), entry);

  // (target's value) -> (alias's value record, alias's flag)
  EXPECT_EQ(alias->value(), nullptr);
  EXPECT_FALSE(alias->boolValue());
  // Comparing record pointers, not just flags, shows that the alias reads through to the target on
  // each call and keeps no copy.
  for (bool flag : {true, false, true}) {
    target->setBool(flag);
    EXPECT_EQ(alias->value(), target->value());
    EXPECT_EQ(alias->boolValue(), flag);
  }

  // An alias of an alias answers for the final target.
  auto* aliasEntry = arenaMake<SettingEntry>();
  aliasEntry->definition = alias;
  // The chain is second, aliasEntry, alias, entry, target. The loop above left the target true, so
  // the first answer is true, and clearing the target alone changes the second.
  auto* second = arenaMake<AliasOptionEntry>(nameOf("THIRDNAME"), aliasEntry);
  EXPECT_TRUE(second->boolValue());
  target->setBool(false);
  EXPECT_FALSE(second->boolValue());

  // Both setters must fail before they reach the target, so its record stays the same one and its
  // flag stays false.
  SettingValue* before = target->value();
  EXPECT_EQ(failureOf([&] { alias->setValue(OptionValue::make(true)); }),
            "assert at src/u/qmConfig:493");
  EXPECT_EQ(failureOf([&] { alias->setBool(true); }), "assert at src/u/qmConfig:493");
  EXPECT_EQ(target->value(), before);
  EXPECT_FALSE(alias->boolValue());

  // A type error of the target shows through the alias.
  target->setValue(EquationValue::make(nameOf("x")));
  EXPECT_EQ(failureOf([&] { alias->boolValue(); }), "class cast: OptionValue");

  auto* empty = arenaMake<SettingEntry>();
  EXPECT_EQ(failureOf([&] { AliasOptionEntry(nameOf("A"), nullptr); }),
            "assert at src/u/qmConfig:512");
  EXPECT_EQ(failureOf([&] { AliasOptionEntry(nameOf("A"), empty); }),
            "assert at src/u/qmConfig:512");
}

TEST(OptionBitMirror, SettingAValueSetsOrClearsExactlyItsBit) {
  RequestScope request;
  struct Case {
    int32_t bit;
    uint32_t word;  // the word before
  };
  // Every word starts with the tested bit clear, since the constructor refuses a bit that is
  // already set. Words with many other bits set reveal a store that disturbs its neighbours:
  // 0xFFFFFFBF lacks only bit 6, so on gives 0xFFFFFFFF and off gives 0xFFFFFFBF again.
  const Case cases[] = {{0, 0},
                        {6, 0xFFFFFFBFu},
                        {10, 0xFFFFFBFFu},
                        {18, 0x12345678u & ~(1u << 18)},
                        {30, 0x80000000u}};
  for (const Case& c : cases) {
    uint32_t word = c.word;
    uint32_t mask = 1u << c.bit;
    // The option keeps the address of word, which lives for one pass of the loop, so the option
    // must not be set after that pass even though the arena still holds it.
    auto* option = arenaMake<OptionBitMirror>(nameOf("xCHECK"), &word, c.bit);
    EXPECT_EQ(option->bit(), c.bit);
    EXPECT_EQ(option->flagWord(), &word);

    struct Step {
      const char* what;
      SettingValue* value;
      bool bitSet;
    };
    // The null value comes straight after an "on", so it has a set bit to clear.
    const Step steps[] = {{"on", OptionValue::make(true), true},
                          {"on again", OptionValue::make(true), true},
                          {"off", OptionValue::make(false), false},
                          {"on", OptionValue::make(true), true},
                          {"none", nullptr, false}};
    for (const Step& s : steps) {
      option->setValue(s.value);
      EXPECT_EQ(option->value(), s.value) << c.bit << " " << s.what;
      // The expected word is built from the starting word, not the previous step, so a stray
      // change to another bit cannot carry over unnoticed.
      EXPECT_EQ(word, s.bitSet ? (c.word | mask) : c.word) << c.bit << " " << s.what;
      EXPECT_EQ(option->boolValue(), s.bitSet) << c.bit << " " << s.what;
    }
    // setBool goes through the same store.
    option->setBool(true);
    EXPECT_EQ(word, c.word | mask) << c.bit;

    // A value of another kind changes neither the value nor the bit.
    SettingValue* before = option->value();
    // The kind is checked before anything is stored, unlike the plain option, so value and bit
    // cannot drift apart.
    EXPECT_EQ(failureOf([&] { option->setValue(EquationValue::make(nameOf("1"))); }),
              "class cast: OptionValue");
    EXPECT_EQ(option->value(), before);
    EXPECT_EQ(word, c.word | mask) << c.bit;
  }
}

TEST(OptionBitMirror, BitsOutsideZeroToThirtyOrAlreadyTakenAreRefused) {
  RequestScope request;
  struct Case {
    int32_t bit;
    uint32_t word;
    const char* failure;
  };
  // A negative bit fails the first assertion, one above 30 the second, and a bit already set in
  // the word the third. The last row is the accepted limit: 0x7FFFFFFF without bit 30 is
  // 0x3FFFFFFF, so bit 30 is free although bits 0 to 29 are taken.
  const Case cases[] = {
      {-1, 0, "assert at src/u/qOptions:45"},
      {INT32_MIN, 0, "assert at src/u/qOptions:45"},
      {31, 0, "assert at src/u/qOptions:46"},
      {32, 0, "assert at src/u/qOptions:46"},
      {64, 0, "assert at src/u/qOptions:46"},
      {10, 1u << 10, "assert at src/u/qOptions:49"},
      {0, 0xFFFFFFFFu, "assert at src/u/qOptions:49"},
      {30, 0x7FFFFFFFu ^ (1u << 30), "no failure"},
  };
  for (const Case& c : cases) {
    uint32_t word = c.word;
    EXPECT_EQ(failureOf([&] { OptionBitMirror(nameOf("x"), &word, c.bit); }), c.failure) << c.bit;
    // Construction alone leaves the word as it was, in the accepted case too; only setting a value
    // writes the bit.
    EXPECT_EQ(word, c.word) << c.bit;
  }
  // Bit 3 is in range, so the null word is what fails, with the same assertion as a taken bit.
  EXPECT_EQ(failureOf([&] { OptionBitMirror(nameOf("x"), nullptr, 3); }),
            "assert at src/u/qOptions:49");
}

}  // namespace
}  // namespace qjit::u

// The plain records that the class-file reader fills: made in the request arena, with every slot
// none until set, and released with the request (the sanitizer build checks that nothing leaks or
// outlives it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/ElementValue.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

using testing::RequestScope;

template <class T, class... Args>
T* make(Args&&... args) {
  return fe::RequestArena::current().make<T>(std::forward<Args>(args)...);
}

// The arena runs no destructor for these: they own no outside memory.
static_assert(std::is_trivially_destructible_v<ParsedAttribute>);
static_assert(std::is_trivially_destructible_v<ParsedCode>);
static_assert(std::is_trivially_destructible_v<LongElementValue>);

TEST(ParsedAttribute, OnlyTheSlotOfItsKindIsFilled) {
  RequestScope request;
  // A Code attribute with a nested LineNumberTable, and a MethodParameters
  // attribute with an unnamed entry: every other slot stays none.
  auto* lines = make<ParsedAttribute>();
  lines->nameIndex = 12;
  lines->length = 6;
  lines->lineNumbers = make<std::vector<LineNumberEntry>>(1, LineNumberEntry{0, 42});

  auto* code = make<ParsedCode>();
  code->maxStack = 2;
  code->maxLocals = 1;
  code->code = make<std::vector<uint8_t>>(std::vector<uint8_t>{0x2A, 0xB1});
  code->codeLength = static_cast<int32_t>(code->code->size());
  code->attributeCount = 1;
  code->attributes = make<std::vector<ParsedAttribute*>>(1, lines);
  auto* codeAttr = make<ParsedAttribute>();
  codeAttr->code = code;

  auto* params = make<ParsedAttribute>();
  params->parameters = make<std::vector<MethodParameterEntry>>();
  params->parameters->push_back({fe::NameTable::intern(std::string_view("a")), 0x10});
  params->parameters->push_back({fe::Name(), 0x8000});

  struct Slots {
    const ParsedAttribute* a;
    bool code, lines, params;
  };
  for (const Slots& s : {Slots{codeAttr, true, false, false}, Slots{lines, false, true, false},
                         Slots{params, false, false, true}}) {
    EXPECT_EQ(s.a->code != nullptr, s.code);
    EXPECT_EQ(s.a->lineNumbers != nullptr, s.lines);
    EXPECT_EQ(s.a->parameters != nullptr, s.params);
    EXPECT_EQ(s.a->localVariables, nullptr);
    EXPECT_EQ(s.a->exceptions, nullptr);
    EXPECT_EQ(s.a->innerClasses, nullptr);
    EXPECT_EQ(s.a->annotationPayload, nullptr);
    EXPECT_EQ(s.a->bootstrapMethods, nullptr);
    EXPECT_EQ(s.a->rawBytes, nullptr);
    EXPECT_EQ(s.a->cpIndex, 0);
    EXPECT_EQ(s.a->methodIndex, 0);
  }
  EXPECT_EQ((*codeAttr->code->attributes)[0]->lineNumbers->at(0).lineNumber, 42);
  EXPECT_TRUE(params->parameters->at(1).name.isNone());
  EXPECT_EQ(params->parameters->at(1).flags, 0x8000);
}

TEST(ElementValue, KindsKeepTheConstantsThemselves) {
  RequestScope request;
  auto* i = make<ConstElementValue>(uint8_t{'I'});
  i->value = -5;
  auto* j = make<LongElementValue>(uint8_t{'J'});
  j->low = -1;  // a low half with its top bit set is taken unsigned
  j->high = 1;
  auto* s = make<StringElementValue>(uint8_t{'s'});
  s->text = fe::NameTable::intern(std::string_view("text"));
  auto* e = make<EnumElementValue>(uint8_t{'e'});
  e->typeName = fe::NameTable::intern(std::string_view("Lp/E;"));
  e->constName = fe::NameTable::intern(std::string_view("ONE"));
  auto* empty = make<ArrayElementValue>(uint8_t{'['});
  empty->values = make<std::vector<ElementValue*>>();
  auto* array = make<ArrayElementValue>(uint8_t{'['});
  array->values = make<std::vector<ElementValue*>>(std::vector<ElementValue*>{i, j, s, e, empty});

  struct Expect {
    uint8_t tag;
    std::string_view kind;
  };
  const Expect expected[] = {{'I', "ConstElementValue"},
                             {'J', "LongElementValue"},
                             {'s', "StringElementValue"},
                             {'e', "EnumElementValue"},
                             {'[', "ArrayElementValue"}};
  ASSERT_EQ(array->values->size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ((*array->values)[k]->tag, expected[k].tag);
    EXPECT_EQ((*array->values)[k]->recordKind(), expected[k].kind);
  }
  EXPECT_EQ(NumUtil::makeLong(j->low, j->high), 0x1FFFFFFFFLL);
  EXPECT_EQ(s->text.view(), "text");
  EXPECT_EQ(e->constName.view(), "ONE");
  EXPECT_TRUE(empty->values->empty());
  EXPECT_NE(empty->values, nullptr);  // an empty array is not none
}

}  // namespace
}  // namespace qjit::u

/*
 * Checks the compiler's constant values: 96-bit integers held in three words, doubles and floats
 * with their printed text, and named symbolic numbers. Most values come from pcK's number factory,
 * which picks the kind of value from the form of the type it is given. The limits of an integer
 * depend on its type and on the sizes that the fixture's hooks supply, so the hooks are installed
 * before any value is made. Operations that a kind doesn't support must fail with their own
 * message rather than return something.
 */
#include "compiler/fe/NumValue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::fe {
namespace {

using testing::failureOf;

class NumValues : public ::testing::Test {
 protected:
  NumValues() {
    pcNum::init();
    pcK::setHooks(&hooks_);
    pcNum::setUp();
    pcK::initStdTypes();
  }
  // The hooks are a member of the fixture, so pcK must let go of them before they are destroyed.
  ~NumValues() override { pcK::setHooks(nullptr); }

  // The cast is unchecked: pass a type for which the factory makes an integer record, not double
  // or float.
  NumConstRecord* integer(IRType* type) {
    return static_cast<NumConstRecord*>(pcK::numberFactory()->newValue(type));
  }
  // Least significant word first, so 2^32 reads as {0, 1, 0}.
  std::array<int32_t, 3> words(const NumConstRecord* n) {
    return {n->words[0], n->words[1], n->words[2]};
  }

  testing::RequestScope request_;
  testing::SizeHooks hooks_;
};

TEST_F(NumValues, IntegerWordsLimitsAndSignedBits) {
  NumConstRecord* n = integer(pcK::intType());
  // The sign is extended through all three words, whatever the width of the type.
  n->setInt(-1);
  EXPECT_EQ(words(n), (std::array<int32_t, 3>{-1, -1, -1}));
  n->setInt(5);
  EXPECT_EQ(words(n), (std::array<int32_t, 3>{5, 0, 0}));
  n->setLong(int64_t{1} << 32);
  EXPECT_EQ(words(n), (std::array<int32_t, 3>{0, 1, 0}));
  struct Bits {
    int64_t value;
    int32_t bits;
  };
  // signedBits counts the sign bit and rounds up to whole bytes, with 8 as the least. So 127 fits
  // in 8 bits, 128 needs 9 and gives 16, and 65535 needs 17 and gives 24.
  for (Bits b : {Bits{0, 8}, Bits{127, 8}, Bits{128, 16}, Bits{-128, 8}, Bits{-129, 16},
                 Bits{65535, 24}, Bits{-1, 8}, Bits{INT64_MIN, 64}, Bits{INT64_MAX, 64}}) {
    n->setLong(b.value);
    EXPECT_EQ(n->signedBits(), b.bits) << b.value;
  }
  n->setMax();
  EXPECT_EQ(words(n), (std::array<int32_t, 3>{0x7FFFFFFF, 0, 0}));
  NumConstRecord* card64 = integer(pcK::stdTypes().prim[prim_card64]);
  // The top word stays 0, which keeps the largest unsigned 64-bit value positive among the 96-bit
  // values.
  card64->setMax();
  EXPECT_EQ(words(card64), (std::array<int32_t, 3>{-1, -1, 0}));
  NumConstRecord* b = integer(pcK::booleanType());
  b->setMax();
  EXPECT_EQ(words(b), (std::array<int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(b->valueType(), pcK::byteType());
  EXPECT_EQ(integer(pcK::charType())->valueType(), pcK::stdTypes().prim[prim_card16]);
  NumConstRecord* l = integer(pcK::longType());
  // -2^63: the low word is 0, the middle word holds the sign bit, and the top word is its
  // extension.
  l->setMin();
  EXPECT_EQ(words(l), (std::array<int32_t, 3>{0, static_cast<int32_t>(0x80000000u), -1}));
  // This type uses the full 96 bits, so its range runs from -2^95 to 2^95-1.
  NumConstRecord* zz = integer(pcK::stdTypes().prim[prim_ZZ]);
  zz->setMin();
  EXPECT_EQ(words(zz), (std::array<int32_t, 3>{0, 0, static_cast<int32_t>(0x80000000u)}));
  zz->setMax();
  EXPECT_EQ(words(zz), (std::array<int32_t, 3>{-1, -1, 0x7FFFFFFF}));
  EXPECT_EQ(failureOf([&] { n->word(3); }), "assert at src/fe/pcNum:67");
  EXPECT_EQ(failureOf([&] { n->setWord(-1, 0); }), "assert at src/fe/pcNum:73");
  EXPECT_EQ(failureOf([&] { n->text(); }), "assert at src/fe/pcNum:1627");
  EXPECT_EQ(failureOf([&] { n->realValue(); }), "assert at src/fe/pcK:2732");
  // Without a type there is no size to take limits from, so both limit setters fail, while
  // valueType just answers null.
  NumConstRecord untyped;
  EXPECT_EQ(failureOf([&] { untyped.setMax(); }), "assert at src/fe/pcNum:926");
  EXPECT_EQ(failureOf([&] { untyped.setMin(); }), "assert at src/fe/pcNum:910");
  EXPECT_EQ(untyped.valueType(), nullptr);
}

TEST_F(NumValues, FloatingTextsAndLimits) {
  auto* d = static_cast<DoubleValue*>(pcK::numberFactory()->newValue(pcK::doubleType()));
  auto* f = static_cast<FloatValue*>(pcK::numberFactory()->newValue(pcK::floatType()));
  char expected[64];
  struct Case {
    double value;
    const char* doubleText;  // nullptr: C's %g
    const char* floatText;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The listed texts mark where the result departs from C's %g, which would print "-0" for
  // negative zero. Both infinities give the same text, so the sign is lost there.
  for (Case c : {Case{1.5, nullptr, nullptr}, Case{-0.0, "-0.0", "-0.0f"},
                 Case{nan, "indef. value", "indef. value"}, Case{inf, "inf. value", "inf. value"},
                 Case{-inf, "inf. value", "inf. value"}, Case{1e-300, nullptr, nullptr},
                 Case{123456789.0, nullptr, nullptr}, Case{0.1, nullptr, nullptr}}) {
    d->setDouble(c.value);
    f->setFloat(static_cast<float>(c.value));
    std::snprintf(expected, sizeof expected, "%g", c.value);
    EXPECT_EQ(d->text().view(), c.doubleText ? c.doubleText : expected) << c.value;
    // The value goes through float first, so the text is that of the narrowed number: 1e-300
    // becomes 0 and must print as "0f".
    std::snprintf(expected, sizeof expected, "%gf",
                  static_cast<double>(static_cast<float>(c.value)));
    EXPECT_EQ(f->text().view(), c.floatText ? c.floatText : expected) << c.value;
  }
  d->setMax();
  EXPECT_EQ(d->value, std::numeric_limits<double>::max());
  // The minimum is the most negative finite value, not the smallest positive one that
  // numeric_limits::min() would give.
  d->setMin();
  EXPECT_EQ(d->value, -std::numeric_limits<double>::max());
  f->setMax();
  EXPECT_EQ(f->value, std::numeric_limits<float>::max());
  f->setMin();
  EXPECT_EQ(f->value, -std::numeric_limits<float>::max());
  // Negative zero has its sign bit set and still isn't negative, so isNegative can't be replaced
  // by a test of that bit.
  for (double v : {-0.0, nan}) {
    d->setDouble(v);
    f->setFloat(static_cast<float>(v));
    EXPECT_FALSE(d->isNegative());
    EXPECT_FALSE(f->isNegative());
  }
  d->setInt(-3);
  EXPECT_TRUE(d->isNegative());
  EXPECT_EQ(failureOf([&] { d->lowWord(); }), "assert at src/fe/pcNum:1562");
  EXPECT_EQ(failureOf([&] { f->lowWord(); }), "assert at src/fe/pcNum:1529");
  EXPECT_EQ(failureOf([&] { d->setFloat(1); }), "assert at src/fe/pcK:2724");
  EXPECT_EQ(failureOf([&] { f->intValue(); }), "assert at src/fe/pcK:2586");
}

TEST_F(NumValues, FactoryKindsByTypeForm) {
  NumValue* named = pcK::numberFactory()->namedNumber(NameTable::makeName("msg"));
  EXPECT_EQ(named->text().view(), "msg");
  EXPECT_NE(dynamic_cast<SymbolicNumber*>(named), nullptr);
  EXPECT_EQ(failureOf([&] { named->valueType(); }), "assert at src/fe/pcK:2481");
  // The null type is treated as an integer by the factory.
  EXPECT_NE(dynamic_cast<NumConstRecord*>(pcK::numberFactory()->newValue(pcK::stdTypes().nullType)),
            nullptr);
  // Types with nothing but a form are enough here, because the factory refuses them by form.
  IRType array;
  array.form = ty_array;
  IRType record;
  record.form = ty_record;
  IRType proc;
  proc.form = ty_proctype;
  IRType pointerless;
  pointerless.form = ty_array_of;
  EXPECT_EQ(failureOf([&] { pcK::numberFactory()->newValue(&array); }),
            "assert at src/fe/pcNum:851");
  EXPECT_EQ(failureOf([&] { pcK::numberFactory()->newValue(&record); }),
            "assert at src/fe/pcNum:854");
  EXPECT_EQ(failureOf([&] { pcK::numberFactory()->newValue(&proc); }),
            "assert #23 at src/fe/pcNum:860");
  // newInteger can be called without the factory, so it has a check of its own on the form.
  EXPECT_EQ(failureOf([&] { pcNum::newInteger(&proc); }), "assert at src/fe/pcNum:220");
}

}  // namespace
}  // namespace qjit::fe

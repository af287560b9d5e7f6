// The class-name conversions and helpers of class definition on real heap
// objects: Java strings (with characters beyond Latin-1 and without any
// slash), QStrings, byte-string buffers, the NoClassDefFoundError with its
// cause, and the byte-range copy with its null and bounds checks, including
// ranges whose end overflows 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/classload/ClassNames.h"
#include "runtime/classload/QString.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"

namespace {

using qkrn::classload::ClassNames;
using qkrn::classload::classfile::ByteText;
using qkrn::common::QString;
using qkrn::excepts::ExceptionClasses;
using qkrn::excepts::StandardExceptions;
using qkrn::jobject::JavaString;
using qvm::testing::ExceptionObjects;

// Runs the class-name conversions and the byte-range copy on objects allocated in the test heap
// and compares the contents that come back. The small converters here turn C++ strings into heap
// strings and back, so a test states its expectation in plain C++ and keeps only 64-bit references
// in between. Exceptions are checked through the pending slot of the one shared thread record.
// Because that slot outlives a single call, a test that provokes an exception has to take it
// before the next expectation reads the slot.
qkrn::thread::ExecEnv* ee() {
  return ExceptionObjects::get().record.ee();
}

// The length comes from the string's own count and not from a terminator, so an empty string and a
// string holding a zero character both convert exactly.
std::u16string charsOf(uint64_t s) {
  return std::u16string(reinterpret_cast<const char16_t*>(JavaString::chars(s)),
                        static_cast<size_t>(JavaString::count(s)));
}

std::string bytesOf(uint64_t q) {
  return std::string(reinterpret_cast<const char*>(QString::bytes(q)),
                     static_cast<size_t>(QString::length(q)));
}

// The size passed is in UTF-16 units, so a character beyond U+FFFF counts twice. A failed
// allocation is recorded as a test failure, but 0 is still returned, and the caller goes on with a
// null reference.
uint64_t javaString(const std::u16string& chars) {
  const uint64_t s = JavaString::newString(ee(), reinterpret_cast<const uint16_t*>(chars.data()),
                                           static_cast<int32_t>(chars.size()));
  EXPECT_NE(s, 0u);
  return s;
}

uint64_t qstring(const std::string& bytes) {
  const uint64_t q = QString::fromBytes(ee(), bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_NE(q, 0u);
  return q;
}

// The pending exception's class, cleared ("" when none); an exception
// raised by name is the stand-in object, whose class is the name raised.
std::string takePendingClass() {
  // The reference is read before the slot is cleared, since clearing loses it. Taking an exception
  // also resets the state for the next case, so a loop can call this once for each row.
  const uint64_t e = StandardExceptions::pending(ee());
  if (e == 0) return "";
  StandardExceptions::clearPending(ee());
  if (e == StandardExceptions::placeholder()) return StandardExceptions::lastClassName;
  return ExceptionObjects::className(e);
}

TEST(ClassNames, NamesBetweenBinaryAndInternalForm) {
  const struct {
    std::string internal, binary;
  } names[] = {
      {"java/lang/Object", "java.lang.Object"},
      {"Top", "Top"},
      {"a/b/Outer$Inner$1", "a.b.Outer$Inner$1"},
      {"", ""},
      {"/", "."},
      {"//x//", "..x.."},
      {"[Ljava/lang/String;", "[Ljava.lang.String;"},
  };
  // Each row goes through both directions and both output forms. The rows with an empty name, a
  // lone slash and doubled slashes show that the conversion works character by character and does
  // not treat empty name parts specially.
  for (const auto& n : names) {
    // QString (internal) -> Java string (binary) and into a buffer.
    const uint64_t binary = ClassNames::toBinaryName(ee(), qstring(n.internal));
    ASSERT_NE(binary, 0u) << n.internal;
    EXPECT_EQ(charsOf(binary), std::u16string(n.binary.begin(), n.binary.end())) << n.internal;
    qkrn::util::BStringBuffer buffer;
    // The marker put in first shows that the conversion appends to the buffer: for Top the result
    // must be <Top, not Top.
    buffer.append("<");
    ClassNames::toBinaryNameBuffer(qstring(n.internal), buffer);
    EXPECT_EQ(std::string(buffer.chars()), "<" + n.binary) << n.internal;
    buffer.free();
    // Java string (binary) -> QString (internal): each '.' becomes '/'.
    const uint64_t internal = ClassNames::toInternalName(
        ee(), javaString(std::u16string(n.binary.begin(), n.binary.end())));
    ASSERT_NE(internal, 0u) << n.binary;
    std::string expected = n.binary;
    // The expected internal form is computed from the binary name, by the same one-for-one
    // replacement that the conversion must do.
    for (char& c : expected) c = c == '.' ? '/' : c;
    EXPECT_EQ(bytesOf(internal), expected);
    // A loading record's name appends in dotted form.
    qkrn::util::BStringBuffer record;
    ClassNames::appendPackageName(ByteText::of(n.internal.c_str()), record);
    EXPECT_EQ(std::string(record.chars()), n.binary);
    record.free();
  }
  // A null reference converts to null in both directions, and the empty pending class afterwards
  // shows that this is not treated as an error.
  EXPECT_EQ(ClassNames::toBinaryName(ee(), 0), 0u);
  EXPECT_EQ(ClassNames::toInternalName(ee(), 0), 0u);
  EXPECT_EQ(takePendingClass(), "");
  // A QString holds ASCII only: a binary name beyond it is refused.
  EXPECT_EQ(ClassNames::toInternalName(ee(), javaString(u"p.Caf\u00e9")), 0u);
  EXPECT_EQ(takePendingClass(), "java.lang.IllegalArgumentException");
}

TEST(ClassNames, SlashesToDotsReplacesEveryCharacterAndKeepsAStringWithoutSlashes) {
  // The fourth case mixes one-unit characters with a surrogate pair: six UTF-16 units, of which
  // exactly two are slashes. It would expose code that handles only Latin-1 strings or miscounts
  // the pair.
  const std::u16string cases[] = {u"a/b/C", u"/", u"//", u"\u00e9/\u4e2d/\U0001f600", u"x/"};
  for (const auto& c : cases) {
    std::u16string expected = c;
    for (char16_t& ch : expected) ch = ch == u'/' ? u'.' : ch;
    const uint64_t in = javaString(c);
    const uint64_t out = ClassNames::slashesToDots(ee(), in);
    ASSERT_NE(out, 0u);
    // The input holds a slash, so a new object is required. Java strings are immutable and may be
    // shared, and a replacement in place would change the name for other holders.
    EXPECT_NE(out, in) << "a new string";
    EXPECT_EQ(charsOf(out), expected);
    EXPECT_EQ(charsOf(in), c) << "the argument is unchanged";
  }
  // As String.replace: without a '/', the string itself.
  for (const std::u16string& c : {std::u16string(u"a.b.C"), std::u16string(u"")}) {
    const uint64_t in = javaString(c);
    // References are compared here, not contents: an equal copy would fail. The empty string takes
    // the same path.
    EXPECT_EQ(ClassNames::slashesToDots(ee(), in), in);
  }
  EXPECT_EQ(ClassNames::slashesToDots(ee(), 0), 0u);
}

TEST(ClassNames, NoClassDefFoundErrorCarriesTheNameAndTheCause) {
  // The cause is a real exception object with a message of its own, p.Gone, so the check on the
  // error's message also shows that the message is the name passed in and not taken from the
  // cause.
  const uint64_t cause =
      ExceptionObjects::get().make(qkrn::excepts::ExceptionCode::ClassNotFoundException, "p.Gone");
  const uint64_t error = ClassNames::noClassDefFoundError(ee(), cause, "p/Gone");
  ASSERT_NE(error, 0u);
  EXPECT_EQ(ExceptionObjects::className(error), "java.lang.NoClassDefFoundError");
  EXPECT_EQ(ExceptionObjects::message(error), "p/Gone");
  // Reads the cause field straight from the object's memory at its fixed offset, so the check does
  // not depend on Java code or an accessor. The copy through memcpy avoids an aliased read.
  auto causeOf = [](uint64_t e) {
    uint64_t c;
    std::memcpy(&c,
                reinterpret_cast<const char*>(qkrn::jobject::JavaObj::fromReference(e)) +
                    ExceptionClasses::CAUSE_OFFSET,
                sizeof c);
    return c;
  };
  EXPECT_EQ(causeOf(error), cause);
  EXPECT_EQ(StandardExceptions::pending(ee()), 0u) << "made, not raised";
  // Without a cause the error is still made, and its cause field must hold null.
  const uint64_t alone = ClassNames::noClassDefFoundError(ee(), 0, "q.Alone");
  ASSERT_NE(alone, 0u);
  EXPECT_EQ(causeOf(alone), 0u);
}

TEST(ClassNames, CopyClassBytesChecksTheRangeAsDefineClassDoes) {
  const auto* byteType = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_BYTE));
  const uint64_t array = qkrn::memory::jalloc::Allocator::newArray(ee(), byteType, 8);
  ASSERT_NE(array, 0u);
  // A reference is the object's address plus one, so one is subtracted before the offset of the
  // array body is added. The pointer is recomputed at each call and not kept.
  auto elements = [](uint64_t a) {
    return reinterpret_cast<uint8_t*>(a - 1 + qkrn::jobject::decl::JavaArray::ARRAY_BODY_OFFS_VAL);
  };
  auto lengthOf = [](uint64_t a) {
    int32_t n;
    std::memcpy(&n,
                reinterpret_cast<const char*>(a - 1 + qkrn::jobject::decl::JavaArray::length_OFFS),
                sizeof n);
    return n;
  };
  // The elements become 0xA0 to 0xA7, so each value tells its own index and a copy from the wrong
  // offset shows at once.
  for (int i = 0; i < 8; ++i) elements(array)[i] = static_cast<uint8_t>(0xA0 + i);
  // An empty range may start at the end of the array (8, 0) but not past it (9, 0). For offset 1
  // and length INT_MAX the end does not fit 32 bits and would wrap to a negative number, which a
  // plain comparison with the length 8 would let through. INT_MAX twice would wrap to -2 in the
  // same way.
  const struct {
    int32_t offset, length;
    bool ok;
  } cases[] = {
      {0, 8, true},        {0, 0, true},
      {8, 0, true},        {3, 5, true},
      {7, 1, true},        {2, 3, true},
      {-1, 1, false},      {0, -1, false},
      {8, 1, false},       {9, 0, false},
      {0, 9, false},       {1, INT_MAX, false},
      {INT_MAX, 1, false}, {INT_MAX, INT_MAX, false},
      {INT_MIN, 0, false}, {4, INT_MIN, false},
  };
  for (const auto& c : cases) {
    const uint64_t copy = ClassNames::copyClassBytes(ee(), array, c.offset, c.length);
    const std::string where = std::to_string(c.offset) + ", " + std::to_string(c.length);
    if (!c.ok) {
      EXPECT_EQ(copy, 0u) << where;
      // The exception is only looked at here, because its message must be compared before
      // takePendingClass clears the slot.
      const uint64_t e = StandardExceptions::pending(ee());
      ASSERT_NE(e, 0u) << where;
      EXPECT_EQ(ExceptionObjects::message(e), "<null>") << where;
      EXPECT_EQ(takePendingClass(), "java.lang.ArrayIndexOutOfBoundsException") << where;
      continue;
    }
    ASSERT_NE(copy, 0u) << where;
    // Even the full range 0, 8 must give a separate array, so later writes to the caller's array
    // cannot reach the copy.
    EXPECT_NE(copy, array);
    EXPECT_EQ(lengthOf(copy), c.length) << where;
    for (int32_t i = 0; i < c.length; ++i) {
      // For offset 3 and length 5 the copy must hold 0xA3 to 0xA7. With length 0 the loop does not
      // run, and the length check alone decides.
      EXPECT_EQ(elements(copy)[i], 0xA0 + c.offset + i) << where;
    }
    EXPECT_EQ(takePendingClass(), "");
  }
  // The range 0, 0 would be valid for an array of any length, so the exception can come only from
  // the null array.
  EXPECT_EQ(ClassNames::copyClassBytes(ee(), 0, 0, 0), 0u);
  EXPECT_EQ(takePendingClass(), "java.lang.NullPointerException");
}

}  // namespace

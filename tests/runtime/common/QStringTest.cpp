// QString and its intern table over heap objects: decoding and both hashes
// against vectors Java makes (DataOutputStream.writeUTF, String.hashCode,
// String.codePoints), the operations' rows and their exceptions, interning
// and rehashing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/QString.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::common::QString;
using qkrn::common::QStringInternTable;
using qkrn::excepts::StandardExceptions;

// Calls QString and QStringInternTable on heap objects held as plain uint64_t references, mostly
// through tables of calls and expected results. The tests share one environment, whose thread
// record supplies the ExecEnv and holds the pending exception. A call that fails leaves its
// exception there, and raised() turns it into text and clears it, so an expected failure has to be
// collected before the next check or it would show up in that one. Two tests take their
// expectations from files named by the macros QSTRING_VECTORS and FLOAT_TEXTS.
struct Env {
  qvm::testing::ThreadRecord t;
  Env() {
    qvm::testing::ensureHeap();
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
    fixture::CoreKernel::get().object->objTypeInfo |= 1;
  }
  qkrn::thread::ExecEnv* ee() { return t.ee(); }
  // The size is passed explicitly, so NULs, lone surrogates and cut-off sequences reach the string
  // unchanged.
  uint64_t q(const std::string& s) {
    return QString::fromBytes(ee(), s.data(), static_cast<int32_t>(s.size()));
  }
  // Reads length(s) bytes from where the string starts in its array, so a substring that shares a
  // longer array yields only its own text.
  std::string text(uint64_t s) {
    return std::string(reinterpret_cast<const char*>(QString::bytes(s)),
                       static_cast<size_t>(QString::length(s)));
  }
  // The class and message of the pending exception; clears it.
  std::string raised() {
    // The class and message below are statics that raised() does not reset, so they describe a
    // current failure only while something is pending.
    if (t.pending() == 0) return "";
    std::string r = StandardExceptions::lastClassName;
    // An exception raised without a message is reported by its class name alone, with no colon.
    if (StandardExceptions::lastMessage != nullptr)
      r += std::string(": ") + StandardExceptions::lastMessage;
    t.clearPending();
    return r;
  }
};

Env& env() {
  // Never deleted, so the thread record outlives all tests.
  static Env* e = new Env();
  return *e;
}

// Reads two hex digits per byte, "c3a9" becoming c3 and a9; "-" is the vector file's mark for an
// empty text.
std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TEST(QString, DecodingAndBothHashesMatchJava) {
  Env& e = env();
  std::ifstream in(QSTRING_VECTORS);
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string bytesHex, byteHash, stringHash, units, points;
    // The last column holds code points in hex, separated by commas. A surrogate pair is two
    // entries in units but a single one in points.
    fields >> bytesHex >> byteHash >> stringHash >> units >> points;
    const std::vector<uint8_t> bytes = hexBytes(bytesHex);
    std::vector<uint16_t> utf16;
    if (units != "-")
      for (size_t i = 0; i < units.size(); i += 4)
        utf16.push_back(std::stoi(units.substr(i, 4), nullptr, 16));
    std::vector<int32_t> codePoints;
    if (points != "-") {
      std::istringstream p(points);
      std::string cp;
      while (std::getline(p, cp, ',')) codePoints.push_back(std::stoi(cp, nullptr, 16));
    }
    // The text alone, and the same text as a substring sharing a longer array.
    const uint64_t alone = e.q(std::string(bytes.begin(), bytes.end()));
    // The bytes added on both sides are pieces of multi-byte sequences. An operation that ignored
    // the substring's offset or read past its end would pick them up and give a different result.
    const uint64_t wide = e.q("\xed\xa0" + std::string(bytes.begin(), bytes.end()) + "\xed");
    const uint64_t shared =
        QString::substring(e.ee(), wide, 2, 2 + static_cast<int32_t>(bytes.size()));
    for (uint64_t s : {alone, shared}) {
      SCOPED_TRACE(line);
      // hashCode works on the bytes and unicodeHashCode on the decoded characters, so each has its
      // own column in the file.
      EXPECT_EQ(static_cast<uint32_t>(QString::hashCode(s)), std::stoul(byteHash, nullptr, 16));
      EXPECT_EQ(static_cast<uint32_t>(QString::unicodeHashCode(e.ee(), s)),
                std::stoul(stringHash, nullptr, 16));
      EXPECT_EQ(QString::unicodeLength(e.ee(), s), static_cast<int32_t>(utf16.size()));
      const uint64_t string = QString::utf8ToString(e.ee(), s);
      ASSERT_NE(string, 0u);
      // Fields are read at their raw offsets: a reference is the object's address plus 1, a String
      // has its array at 8 and its count at 16, and an array has its length at 16 and its elements
      // at 32.
      const auto* body = reinterpret_cast<const unsigned char*>(string - 1);
      ASSERT_EQ(*reinterpret_cast<const int32_t*>(body + 16), static_cast<int32_t>(utf16.size()));
      const uint64_t value = *reinterpret_cast<const uint64_t*>(body + 8);
      const auto* chars = reinterpret_cast<const uint16_t*>(value - 1 + 32);
      EXPECT_EQ(std::vector<uint16_t>(chars, chars + utf16.size()), utf16);
      const uint64_t array = QString::toCharArray(e.ee(), s);
      EXPECT_EQ(*reinterpret_cast<const int32_t*>(array - 1 + 16),
                static_cast<int32_t>(utf16.size()));
      const auto* arrayChars = reinterpret_cast<const uint16_t*>(array - 1 + 32);
      EXPECT_EQ(std::vector<uint16_t>(arrayChars, arrayChars + utf16.size()), utf16);
      std::vector<int32_t> walked;
      // The step is a number of bytes, so a surrogate pair is crossed in one step of six. The walk
      // must visit exactly the code points listed in the file.
      for (int32_t i = 0; i < QString::length(s);
           i += QString::lengthOfUnicodeCodePointAt(e.ee(), s, i))
        walked.push_back(QString::unicodeCodePointAt(e.ee(), s, i));
      EXPECT_EQ(walked, codePoints);
      EXPECT_EQ(e.raised(), "");
    }
    ++rows;
  }
  // Without this count an empty or shortened file would pass with nothing checked. Adding a vector
  // means changing the number.
  EXPECT_EQ(rows, 17);
}

TEST(QString, ConstructionChecksAndAsciiOnly) {
  Env& e = env();
  const uint64_t hello = e.q("hello");
  const uint64_t array = QString::value(hello);
  struct Case {
    int32_t offset, count;
    const char* error;
  };
  // Offset 5 with count 0 is valid, since an empty range may start at the end. The reported number
  // is the offset if that is negative, then the count if that is negative, otherwise the end: 3 +
  // 3 = 6.
  const Case cases[] = {
      {0, 5, ""},
      {1, 3, ""},
      {5, 0, ""},
      {-1, 2, "java.lang.StringIndexOutOfBoundsException: String index out of range: -1"},
      {0, -2, "java.lang.StringIndexOutOfBoundsException: String index out of range: -2"},
      {3, 3, "java.lang.StringIndexOutOfBoundsException: String index out of range: 6"}};
  for (const Case& c : cases) {
    for (bool copy : {true, false}) {
      // create copies the bytes into a new array, while the other form keeps the given one; the
      // identity check on value() below tells them apart.
      const uint64_t s = copy ? QString::create(e.ee(), array, c.offset, c.count)
                              : QString::createStringWithoutCopy(e.ee(), array, c.offset, c.count);
      EXPECT_EQ(e.raised(), c.error) << c.offset << "," << c.count;
      // A failing row has no string to look at, so it ends here.
      if (*c.error != 0) continue;
      EXPECT_EQ(e.text(s), std::string("hello").substr(c.offset, c.count));
      EXPECT_EQ(QString::value(s) == array, !copy);
    }
  }
  // From java.lang.String: characters 1..0x7f only.
  struct Text {
    std::u16string chars;
    const char* error;
  };
  // The second text needs an explicit length, or it would end at its NUL. Its message is split in
  // two literals because the b after \x80 is a hex digit and would be read as part of the escape.
  const Text texts[] = {
      {u"plain ASCII~", ""},
      {std::u16string(u"a\0b", 3),
       "java.lang.IllegalArgumentException: ASCII string expected: \"a\xc0\x80"
       "b\""},
      {u"caf\u00e9", "java.lang.IllegalArgumentException: ASCII string expected: \"caf\xc3\xa9\""}};
  for (const Text& t : texts) {
    // The String is allocated with room for the characters and then filled in place, by following
    // the array reference at offset 8 to the elements at offset 32.
    const uint64_t string = qkrn::memory::jalloc::Allocator::newStringWithChars(
        e.ee(), static_cast<int32_t>(t.chars.size()));
    auto* chars =
        reinterpret_cast<uint16_t*>(*reinterpret_cast<uint64_t*>(string - 1 + 8) - 1 + 32);
    // The size is in bytes, two for each UTF-16 unit.
    std::memcpy(chars, t.chars.data(), 2 * t.chars.size());
    const uint64_t s = QString::fromJavaString(e.ee(), string);
    const std::string error = e.raised();
    // Only the beginning of the message is compared. For the row without an error the text check
    // below decides.
    EXPECT_EQ(error.substr(0, std::strlen(t.error)), t.error);
    if (*t.error == 0) {
      EXPECT_EQ(e.text(s), "plain ASCII~");
    }
  }
}

TEST(QString, SearchesAndComparisons) {
  Env& e = env();
  // Seven bytes; the last is a single raw byte, 233 unsigned and -23 signed.
  const uint64_t s = e.q("abcabc\xe9");
  struct IndexCase {
    const char* what;
    int32_t got, expected;
  };
  // Both 0xe9 and -23 find the last byte at 6. An end of 100 is cut to 7, and an empty needle
  // sought from 9 is found at 7, where a non-empty one gives -1. compareTo subtracts unsigned
  // bytes, 233 - 97 = 136, or the lengths when one string is a prefix of the other, 2 - 3 = -1.
  const IndexCase cases[] = {
      {"indexOf b", QString::indexOf(s, 'b'), 1},
      {"indexOf b from 2", QString::indexOf(s, 'b', 2), 4},
      {"indexOf from -5", QString::indexOf(s, 'a', -5), 0},
      {"indexOf from count", QString::indexOf(s, 'a', 7), -1},
      {"indexOf to clamps", QString::indexOf(s, 0xe9, 0, 100), 6},
      {"indexOf to <= from", QString::indexOf(s, 'a', 3, 3), -1},
      {"indexOf signed byte", QString::indexOf(s, -23), 6},
      {"lastIndexOf a", QString::lastIndexOf(s, 'a'), 3},
      {"lastIndexOf from 2", QString::lastIndexOf(s, 'a', 2), 0},
      {"lastIndexOf negative from", QString::lastIndexOf(s, 'a', -1), -1},
      {"indexOfString bc", QString::indexOfString(s, e.q("bc")), 1},
      {"indexOfString bc from 2", QString::indexOfString(s, e.q("bc"), 2), 4},
      {"indexOfString empty", QString::indexOfString(s, e.q(""), 3), 3},
      {"indexOfString empty past end", QString::indexOfString(s, e.q(""), 9), 7},
      {"indexOfString past end", QString::indexOfString(s, e.q("a"), 9), -1},
      {"indexOfString absent", QString::indexOfString(s, e.q("cb"), 0), -1},
      {"compareTo unsigned", QString::compareTo(e.q("\xe9"), e.q("a")), 0xe9 - 'a'},
      {"compareTo prefix", QString::compareTo(e.q("ab"), e.q("abc")), -1},
      {"compareTo equal", QString::compareTo(e.q("ab"), e.q("ab")), 0},
      {"charAt signed", QString::charAt(e.ee(), s, 6), -23},
      {"startsWith", QString::startsWith(s, e.q("ca"), 2), 1},
      {"startsWith from too far", QString::startsWith(s, e.q("c"), 7), 0},
      {"startsWith negative", QString::startsWith(s, e.q("a"), -1), 0},
      {"endsWith", QString::endsWith(s, e.q("c\xe9")), 1},
      {"ignoreCase", QString::startsWithIgnoreCase(s, e.q("BcA"), 1), 1},
      {"ignoreCase folds a-z only", QString::startsWithIgnoreCase(e.q("\xe9"), e.q("\xc9"), 0), 0},
      {"equals bytes", QString::equals(e.ee(), e.q("xy"), e.q("xy")), 1},
      {"equals null", QString::equals(e.ee(), e.q("xy"), 0), 0},
  };
  for (const IndexCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The calls were made while the table was being built, so this one check covers all of them.
  EXPECT_EQ(e.raised(), "");
  // 7 is the length and so the first index past the end.
  QString::charAt(e.ee(), s, 7);
  EXPECT_EQ(e.raised(), "java.lang.StringIndexOutOfBoundsException: String index out of range: 7");
  QString::charAt(e.ee(), s, -1);
  EXPECT_EQ(e.raised(), "java.lang.StringIndexOutOfBoundsException: String index out of range: -1");
}

TEST(QString, DerivedStrings) {
  Env& e = env();
  const uint64_t s = e.q(" \tab\tc \t");
  struct Case {
    const char* what;
    uint64_t got;
    const char* text;
    bool sameAsReceiver;
  };
  const uint64_t plain = e.q("abc");
  // Rows marked true must be called on plain, because that is what the loop compares them with.
  // The inner tab survives trim, and toUpperCase leaves the byte e9 alone.
  const Case cases[] = {
      {"trim", QString::trim(e.ee(), s), "ab\tc", false},
      {"trim nothing", QString::trim(e.ee(), plain), "abc", true},
      {"substring", QString::substring(e.ee(), plain, 1, 3), "bc", false},
      {"substring whole", QString::substring(e.ee(), plain, 0, 3), "abc", true},
      {"substring empty", QString::substring(e.ee(), plain, 2, 2), "", false},
      {"concat", QString::concat(e.ee(), plain, e.q("de")), "abcde", false},
      {"concat empty", QString::concat(e.ee(), plain, e.q("")), "abc", true},
      {"replace", QString::replace(e.ee(), e.q("a.b.c"), '.', '/'), "a/b/c", false},
      {"replace absent", QString::replace(e.ee(), plain, '.', '/'), "abc", true},
      {"upper", QString::toUpperCase(e.ee(), e.q("aZ\xe9z")), "AZ\xe9Z", false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.got, 0u) << c.what;
    EXPECT_EQ(e.text(c.got), c.text) << c.what;
    // An operation that changes nothing returns the receiver itself and not an equal copy.
    if (c.sameAsReceiver) {
      EXPECT_TRUE(c.got == plain) << c.what;
    }
  }
  // An empty range gives the same object as empty(), whatever string it was cut from.
  EXPECT_EQ(QString::substring(e.ee(), plain, 2, 2), QString::empty(e.ee()));
  // A substring shares its source's array and differs only in offset and length.
  EXPECT_EQ(QString::value(QString::substring(e.ee(), plain, 1, 2)), QString::value(plain));
  struct Error {
    int32_t begin, end;
    const char* error;
  };
  // The reported number is the negative begin, the end that is too large, or the length when begin
  // lies after end: 1 - 2 = -1.
  const Error errors[] = {
      {-1, 2, "java.lang.StringIndexOutOfBoundsException: String index out of range: -1"},
      {0, 4, "java.lang.StringIndexOutOfBoundsException: String index out of range: 4"},
      {2, 1, "java.lang.StringIndexOutOfBoundsException: String index out of range: -1"}};
  for (const Error& c : errors) {
    EXPECT_EQ(QString::substring(e.ee(), plain, c.begin, c.end), 0u);
    EXPECT_EQ(e.raised(), c.error);
  }
  const uint64_t dst = QString::value(e.q("......"));
  // Copies bytes 1 and 2 of "abc" to positions 4 and 5, the last two of the six-byte target.
  QString::getChars(e.ee(), plain, 1, 3, dst, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dst - 1 + 32), 6), "....bc");
  QString::getChars(e.ee(), plain, 2, 1, dst, 0);
  // Unlike substring, getChars raises this exception without an index in the message.
  EXPECT_EQ(e.raised(), "java.lang.StringIndexOutOfBoundsException");
  // Supplementary pairs.
  const uint64_t pair = e.q("x\xed\xa0\xbd\xed\xb8\x80");
  EXPECT_TRUE(QString::isSupplementaryCharacterAt(e.ee(), pair, 1));
  EXPECT_FALSE(QString::isSupplementaryCharacterAt(e.ee(), pair, 0));
  // The pair is d83d and de00, three bytes each: 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
  EXPECT_EQ(QString::getSupplementaryCharacterAt(e.ee(), pair, 1), 0x1f600);
  QString::getSupplementaryCharacterAt(e.ee(), pair, 0);
  EXPECT_EQ(e.raised(),
            "java.lang.IllegalArgumentException: Supplementary character expected at position 0");
  // Index 2 is the second byte of the first sequence, not the start of a character, and gives an
  // index error where the plain x at 0 gives an argument error.
  QString::getSupplementaryCharacterAt(e.ee(), pair, 2);
  EXPECT_EQ(e.raised(), "java.lang.StringIndexOutOfBoundsException: String index out of range: 2");
  // A truncated sequence at the end raises from within decoding.
  QString::unicodeCharAt(e.ee(), e.q("a\xe4\xb8"), 1);
  // The lead byte at 1 needs bytes 2 and 3, but the string has only three bytes, so the missing
  // index 3 is the one reported.
  EXPECT_EQ(e.raised(), "java.lang.StringIndexOutOfBoundsException: String index out of range: 3");
}

TEST(QStringInternTable, InternsOnceAndRehashesAtTheThreshold) {
  Env& e = env();
  const uint64_t table = QStringInternTable::create(e.ee());
  ASSERT_NE(table, 0u);
  EXPECT_EQ(QStringInternTable::bucketCount(table), 1024);
  // Three quarters of the buckets: 1024 * 0.75 = 768.
  EXPECT_EQ(QStringInternTable::threshold(table), 768);
  EXPECT_EQ(QStringInternTable::getSize(table), 1);  // its own empty string
  const uint64_t name = e.q("java/lang/Object");
  const uint64_t a = QStringInternTable::putString(e.ee(), table, name);
  const uint64_t b =
      QStringInternTable::put(e.ee(), table, QString::value(e.q("java/lang/Object")), 16);
  // The two calls pass separate arrays with equal bytes, one as a string and one as an array with
  // its length, and must get the same instance.
  EXPECT_EQ(a, b);
  EXPECT_TRUE(QString::isInterned(a));
  // Interning hands back another object and leaves the string passed in as it was.
  EXPECT_FALSE(QString::isInterned(name));
  EXPECT_FALSE(QString::isInterned(0));
  EXPECT_EQ(QString::getInternTable(e.ee(), a), table);
  QString::getInternTable(e.ee(), name);
  EXPECT_EQ(e.raised(), "java.lang.ClassCastException");
  // A null string is Java's NullPointerException, in both forms, never a read at address 0.
  EXPECT_EQ(QStringInternTable::putString(e.ee(), table, 0), 0u);
  EXPECT_EQ(e.raised(), "java.lang.NullPointerException");
  EXPECT_EQ(QStringInternTable::putString(e.ee(), table, 0, 0, 0), 0u);
  EXPECT_EQ(e.raised(), "java.lang.NullPointerException");
  // A string this table already interned comes back as itself, also when its full range 0 to 16 is
  // given. An empty range gives the table's own empty string.
  EXPECT_EQ(QStringInternTable::putString(e.ee(), table, a), a);
  EXPECT_EQ(QStringInternTable::putString(e.ee(), table, a, 0, 16), a);
  EXPECT_EQ(QStringInternTable::putString(e.ee(), table, a, 3, 3),
            QStringInternTable::getInternedEmptyString(table));
  const uint64_t lang = QStringInternTable::putString(e.ee(), table, a, 5, 9);
  EXPECT_EQ(e.text(lang), "lang");
  EXPECT_EQ(QString::value(lang), QString::value(a));  // a range of an interned string shares
  // Interned strings of one table are equal only when identical.
  EXPECT_FALSE(QString::equals(e.ee(), a, lang));
  EXPECT_TRUE(QString::equals(e.ee(), a, a));
  // Fill to the threshold: 768 strings with the empty one; the next rehashes.
  std::vector<uint64_t> all = {a, lang};
  // The table holds three strings here, the empty one, a and lang, so i runs from 3 to 767 and
  // adds 765 distinct names.
  for (int i = QStringInternTable::getSize(table); i < 768; ++i) {
    all.push_back(QStringInternTable::putString(e.ee(), table, e.q("s" + std::to_string(i))));
  }
  EXPECT_EQ(QStringInternTable::getSize(table), 768);
  EXPECT_EQ(QStringInternTable::bucketCount(table), 1024);
  // With 768 strings stored, the threshold is reached and the next new string doubles the buckets.
  all.push_back(QStringInternTable::putString(e.ee(), table, e.q("one more")));
  EXPECT_EQ(QStringInternTable::bucketCount(table), 2048);
  EXPECT_EQ(QStringInternTable::threshold(table), 1536);
  EXPECT_EQ(QStringInternTable::getSize(table), 769);
  for (uint64_t s : all) {
    // Each text is looked up through a fresh string, so it is found by its bytes in the new
    // buckets. Getting the old reference back shows that rehashing kept the instances.
    EXPECT_EQ(QStringInternTable::putString(e.ee(), table, e.q(e.text(s))), s) << e.text(s);
  }
  // A string of another table is a failed guarantee.
  const uint64_t other = QStringInternTable::create(e.ee(), 1, 0.75f);
  // One bucket, threshold 0: interning its own empty string already rehashes.
  EXPECT_EQ(QStringInternTable::bucketCount(other), 2);
  // a is interned in the first table, and putString refuses it here instead of copying it.
  QStringInternTable::putString(e.ee(), other, a);
  EXPECT_EQ(e.raised(), "java.lang.InternalError: QString guarantee failed");
  // name is not interned, so the second table accepts it. Comparing the result with a then brings
  // together interned strings of two tables, which raises the same error.
  QString::equals(e.ee(), a, QStringInternTable::putString(e.ee(), other, name));
  EXPECT_EQ(e.raised(), "java.lang.InternalError: QString guarantee failed");
  QStringInternTable::create(e.ee(), -1, 0.75f);
  EXPECT_EQ(e.raised(), "java.lang.IllegalArgumentException: Illegal initial capacity: -1");
  QStringInternTable::create(e.ee(), 16, 0.0f);
  EXPECT_EQ(e.raised(), "java.lang.IllegalArgumentException: Illegal load factor: 0.0");
}

TEST(QStringInternTable, RejectedLoadFactorsAreNamedAsJavaPrintsThem) {
  Env& e = env();
  std::ifstream in(FLOAT_TEXTS);
  ASSERT_TRUE(in.good());
  std::string bits, text;
  int rows = 0;
  while (in >> bits >> text) {
    // The file gives each float as its bit pattern in hex, so the exact value reaches the call. It
    // is parsed as unsigned because a negative float has the top bit set, which does not fit a
    // signed int.
    const uint32_t raw = static_cast<uint32_t>(std::stoul(bits, nullptr, 16));
    float f;
    std::memcpy(&f, &raw, 4);
    EXPECT_EQ(QStringInternTable::create(e.ee(), 16, f), 0u);
    // The message ends with the text from the file, so the formatting of the number is checked
    // along with the rejection.
    EXPECT_EQ(e.raised(), "java.lang.IllegalArgumentException: Illegal load factor: " + text);
    ++rows;
  }
  EXPECT_EQ(rows, 18);
  // NaN is accepted.
  EXPECT_NE(QStringInternTable::create(e.ee(), 16, std::numeric_limits<float>::quiet_NaN()), 0u);
  // Acceptance must also leave nothing pending.
  EXPECT_EQ(e.raised(), "");
}

}  // namespace

// Random bytes and indices against the byte-string operations and the
// modified-UTF-8 String constructor: every call either succeeds with a
// result that agrees with a plain model of the bytes, or leaves one of the
// exceptions its contract names pending; nothing crashes, nothing reads
// outside its input (the sanitizer build watches the C-heap inputs).
//
// Seeded: QVM_FUZZ_SEED picks another seed, QVM_FUZZ_ROUNDS another length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/classload/QString.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/JavaString.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::common::QString;
using qkrn::common::QStringInternTable;
using qkrn::excepts::StandardExceptions;
using qkrn::jobject::JavaString;

constexpr const char* kSIOOBE = "java.lang.StringIndexOutOfBoundsException";
constexpr const char* kIAE = "java.lang.IllegalArgumentException";
constexpr const char* kAIOOBE = "java.lang.ArrayIndexOutOfBoundsException";

uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::strtoull(v, nullptr, 0) : fallback;
}

struct Fuzzer {
  qvm::testing::ThreadRecord t;
  std::mt19937_64 rng;
  explicit Fuzzer(uint64_t seed) : rng(seed) {
    qvm::testing::ensureHeap();
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
    fixture::CoreKernel::get().object->objTypeInfo |= 1;
  }
  qkrn::thread::ExecEnv* ee() { return t.ee(); }

  int32_t below(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint64_t>(n)); }
  // Bytes that make decoding interesting: lead bytes of every length,
  // continuation bytes, the surrogate halves' 0xed and 0xa0/0xb0 rows,
  // ASCII and 0.
  uint8_t byte() {
    static constexpr uint8_t kInteresting[] = {0x00, 0x41, 0x7f, 0x80, 0xbf, 0xc0, 0xc3,
                                               0xdf, 0xe0, 0xe2, 0xed, 0xef, 0xa0, 0xaf,
                                               0xb0, 0xbd, 0xf0, 0xff, 0x20, 0x09};
    return below(3) == 0 ? static_cast<uint8_t>(rng()) : kInteresting[below(sizeof kInteresting)];
  }
  std::string bytes(int32_t maxLength) {
    std::string s(static_cast<size_t>(below(maxLength + 1)), '\0');
    for (char& c : s) c = static_cast<char>(byte());
    return s;
  }
  // Indices around the string's ends, and the extremes.
  int32_t index(int32_t length) {
    switch (below(8)) {
      case 0:
        return INT32_MIN;
      case 1:
        return INT32_MAX;
      case 2:
        return -1 - below(3);
      case 3:
        return length + below(3);
      default:
        return below(length + 1);
    }
  }
  // The pending exception's class (cleared), or "".
  std::string raised() {
    if (t.pending() == 0) return "";
    std::string r = StandardExceptions::lastClassName;
    t.clearPending();
    return r;
  }
  // A QString over `text` that shares a longer array: offset and slack on
  // both sides, so that string-relative indices are exercised.
  uint64_t q(const std::string& text) {
    const std::string padded = "\xed\xa0" + text + "\xed\xbd";
    const uint64_t wide =
        QString::fromBytes(ee(), padded.data(), static_cast<int32_t>(padded.size()));
    return QString::substring(ee(), wide, 2, 2 + static_cast<int32_t>(text.size()));
  }
};

std::string text(uint64_t s) {
  return std::string(reinterpret_cast<const char*>(QString::bytes(s)),
                     static_cast<size_t>(QString::length(s)));
}

bool oneOf(const std::string& raised, std::initializer_list<const char*> allowed) {
  if (raised.empty()) return true;
  for (const char* a : allowed)
    if (raised == a) return true;
  return false;
}

TEST(QStringFuzz, RandomBytesAndIndicesRaiseOnlyTheirExceptions) {
  const uint64_t seed = envNumber("QVM_FUZZ_SEED", 0x5eed0001);
  const uint64_t rounds = envNumber("QVM_FUZZ_ROUNDS", 4000);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Fuzzer f(seed);
  for (uint64_t round = 0; round < rounds; ++round) {
    const std::string a = f.bytes(24), b = f.bytes(6);
    const uint64_t s = f.q(a), p = f.q(b);
    ASSERT_EQ(text(s), a);
    const int32_t n = static_cast<int32_t>(a.size());
    const int32_t i = f.index(n), j = f.index(n);
    SCOPED_TRACE("round " + std::to_string(round) + " i " + std::to_string(i) + " j " +
                 std::to_string(j));

    // Access: the byte, sign-extended, or the index error.
    const int32_t c = QString::charAt(f.ee(), s, i);
    const std::string charRaised = f.raised();
    if (i >= 0 && i < n) {
      EXPECT_EQ(charRaised, "");
      EXPECT_EQ(c, static_cast<int8_t>(a[static_cast<size_t>(i)]));
    } else {
      EXPECT_EQ(charRaised, kSIOOBE);
    }

    // Searches never raise and agree with the bytes.
    const int32_t found = QString::indexOf(s, static_cast<int8_t>(f.byte()), i, j);
    EXPECT_EQ(f.raised(), "");
    if (found >= 0) {
      EXPECT_GE(found, std::max(i, 0));
      EXPECT_LT(found, std::min(j, n));
    }
    const int8_t wanted = static_cast<int8_t>(f.byte());
    const int32_t last = QString::lastIndexOf(s, wanted, i);
    EXPECT_EQ(f.raised(), "");
    int32_t model = -1;
    for (int32_t k = std::min(i, n - 1); k >= 0; --k) {
      if (static_cast<int8_t>(a[static_cast<size_t>(k)]) == wanted) {
        model = k;
        break;
      }
    }
    EXPECT_EQ(last, model);
    const int32_t at = QString::indexOfString(s, p, i);
    EXPECT_EQ(f.raised(), "");
    if (at >= 0 && !b.empty()) {
      EXPECT_EQ(a.compare(static_cast<size_t>(at), b.size(), b), 0);
    }
    if (at < 0 && i <= 0) {
      EXPECT_EQ(a.find(b), std::string::npos);
    }
    EXPECT_EQ(QString::startsWith(s, p, i),
              i >= 0 && i <= n - static_cast<int32_t>(b.size()) &&
                  a.compare(static_cast<size_t>(i), b.size(), b) == 0);
    const int32_t order = QString::compareTo(s, p);
    const int32_t modelOrder = a.compare(b);  // unsigned bytes in std::string::compare
    EXPECT_EQ(order < 0, modelOrder < 0);
    EXPECT_EQ(order == 0, modelOrder == 0);
    EXPECT_EQ(QString::equals(f.ee(), s, p), a == b);

    // Derivation: the slice, or the index error.
    const uint64_t sub = QString::substring(f.ee(), s, i, j);
    const std::string subRaised = f.raised();
    if (i >= 0 && j <= n && i <= j) {
      ASSERT_EQ(subRaised, "");
      EXPECT_EQ(text(sub), a.substr(static_cast<size_t>(i), static_cast<size_t>(j - i)));
    } else {
      EXPECT_EQ(subRaised, kSIOOBE);
      EXPECT_EQ(sub, 0u);
    }
    const uint64_t dst = QString::fromBytes(f.ee(), "................", 16);
    QString::getChars(f.ee(), s, i, j, QString::value(dst), f.index(16));
    EXPECT_TRUE(oneOf(f.raised(), {kSIOOBE, kAIOOBE}));

    // Decoding: string-relative indices, truncated sequences raise the index
    // error from within, nothing else.
    QString::unicodeCharAt(f.ee(), s, i);
    EXPECT_TRUE(oneOf(f.raised(), {kSIOOBE}));
    const int32_t len = QString::lengthOfUnicodeCodePointAt(f.ee(), s, i);
    EXPECT_TRUE(oneOf(f.raised(), {kSIOOBE}));
    EXPECT_TRUE(len == 1 || len == 2 || len == 3 || len == 6);
    QString::getSupplementaryCharacterAt(f.ee(), s, i);
    EXPECT_TRUE(oneOf(f.raised(), {kSIOOBE, kIAE}));
    const int32_t units = QString::unicodeLength(f.ee(), s);
    const std::string lengthRaised = f.raised();
    EXPECT_TRUE(oneOf(lengthRaised, {kSIOOBE}));
    if (lengthRaised.empty()) {
      EXPECT_LE(units, n);
    }
    const uint64_t string = QString::utf8ToString(f.ee(), s);
    const std::string decodeRaised = f.raised();
    EXPECT_TRUE(oneOf(decodeRaised, {kSIOOBE}));
    EXPECT_EQ(decodeRaised.empty(), lengthRaised.empty());
    if (decodeRaised.empty()) {
      EXPECT_EQ(JavaString::count(string), units);
    }
    QString::unicodeHashCode(f.ee(), s);
    EXPECT_TRUE(oneOf(f.raised(), {kSIOOBE}));
    EXPECT_EQ(QString::hashCode(s), QString::hashCode(f.q(a)));
  }
}

TEST(QStringFuzz, InterningRandomRegionsGivesOneInstancePerText) {
  const uint64_t seed = envNumber("QVM_FUZZ_SEED", 0x5eed0002);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Fuzzer f(seed);
  const uint64_t table = QStringInternTable::create(f.ee(), 4, 0.75f);
  ASSERT_NE(table, 0u);
  std::vector<std::pair<std::string, uint64_t>> seen;
  for (int round = 0; round < 1500; ++round) {
    const std::string a = f.bytes(5);  // short: texts repeat
    const uint64_t s = f.q(a);
    const int32_t n = static_cast<int32_t>(a.size());
    const int32_t begin = f.index(n), end = f.index(n);
    const uint64_t interned = QStringInternTable::putString(f.ee(), table, s, begin, end);
    const std::string r = f.raised();
    if (begin < 0 || end > n || begin > end) {
      EXPECT_EQ(r, kSIOOBE);
      continue;
    }
    ASSERT_EQ(r, "");
    const std::string slice =
        a.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    ASSERT_TRUE(QString::isInterned(interned));
    EXPECT_EQ(text(interned), slice);
    auto it = std::find_if(seen.begin(), seen.end(), [&](auto& e) { return e.first == slice; });
    if (it == seen.end()) {
      seen.emplace_back(slice, interned);
    } else {
      EXPECT_EQ(it->second, interned);
    }
    // An interned string put again is itself.
    EXPECT_EQ(QStringInternTable::putString(f.ee(), table, interned), interned);
  }
  EXPECT_EQ(
      QStringInternTable::getSize(table),
      static_cast<int32_t>(seen.size()) +
          (std::any_of(seen.begin(), seen.end(), [](auto& e) { return e.first.empty(); }) ? 0 : 1));
}

// Encodes UTF-16 as modified UTF-8 (0 and surrogates as 2- and 3-byte
// sequences), the form the constructor decodes.
std::string modifiedUtf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

TEST(JavaStringFuzz, NewStringUTFDecodesWellFormedTextAndSurvivesAnyBytes) {
  const uint64_t seed = envNumber("QVM_FUZZ_SEED", 0x5eed0003);
  SCOPED_TRACE("seed " + std::to_string(seed));
  Fuzzer f(seed);
  for (int round = 0; round < 3000; ++round) {
    // Arbitrary bytes up to a NUL, in a C-heap block of exactly their size,
    // so that a read past the terminator is an error the sanitizer sees.
    std::string junk = f.bytes(40);
    junk.erase(std::find(junk.begin(), junk.end(), '\0'), junk.end());
    std::vector<char> input(junk.begin(), junk.end());
    input.push_back('\0');
    const uint64_t s = JavaString::newStringUTF(f.ee(), input.data());
    ASSERT_EQ(f.raised(), "");
    ASSERT_NE(s, 0u);
    EXPECT_LE(JavaString::count(s), static_cast<int32_t>(junk.size()));
    EXPECT_EQ(JavaString::offset(s), 0);

    // Well-formed text comes back unit for unit, 84/85 units included.
    std::u16string units(static_cast<size_t>(f.below(90)), u'\0');
    for (char16_t& c : units) {
      const int kind = f.below(4);
      c = kind == 0   ? static_cast<char16_t>(f.below(0x80))
          : kind == 1 ? static_cast<char16_t>(f.below(0x800))
          : kind == 2 ? static_cast<char16_t>(0xd800 + f.below(0x800))
                      : static_cast<char16_t>(f.below(0x10000));
    }
    const std::string encoded = modifiedUtf8(units);
    std::vector<char> wellFormed(encoded.begin(), encoded.end());
    wellFormed.push_back('\0');
    const uint64_t decoded = JavaString::newStringUTF(f.ee(), wellFormed.data());
    ASSERT_NE(decoded, 0u);
    ASSERT_EQ(JavaString::count(decoded), static_cast<int32_t>(units.size()));
    EXPECT_EQ(std::memcmp(JavaString::chars(decoded), units.data(), 2 * units.size()), 0);
  }
  EXPECT_EQ(JavaString::newStringUTF(f.ee(), nullptr), 0u);
}

}  // namespace

/*
 * Implements byte strings as heap objects that name a region (offset, count) of a byte array, and
 * a hash table that keeps one interned string per content. New strings are built by newQString;
 * several operations share the source's array instead of copying it, so an array must not change
 * once a string refers to it. Text is read byte by byte, or through decodeAt as UTF-16 units.
 * Interned strings are chained through their own next field, and putString chooses between
 * returning, sharing and copying. Failures leave an exception pending, which callers must check
 * where the returned value is also a valid result.
 */
#include "runtime/classload/QString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/common/ByteString.h"
#include "runtime/common/KernelClassDesc.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/JavaFloatToInt.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::common {

namespace {

namespace hw = memory::heapword;
using excepts::FormattedExceptions;
using excepts::StandardExceptions;
using memory::jalloc::Allocator;
using typedesc::ClassTypeDesc;

// Field offsets from the object address (reference - 1).
constexpr uint32_t kOffset = 4, kValue = 8, kCount = 16, kHash = 20, kTable = 24, kNext = 32;
// QString$InternTable.
constexpr uint32_t kTSize = 4, kTTable = 8, kTEmpty = 16, kTThreshold = 24, kTLoadFactor = 28;
constexpr uint32_t kTableObjectSize = 48;
// byte[], char[] and Object[] bodies, as declared.
constexpr uint32_t kArrayLength = jobject::decl::JavaArray::length_OFFS;
constexpr uint32_t kArrayElements = jobject::decl::JavaArray::ARRAY_BODY_OFFS_VAL;

int32_t arrayLength(uint64_t array) noexcept {
  return hw::fieldS32(array, kArrayLength);
}
int8_t* arrayBytes(uint64_t array) noexcept {
  return jobject::Ref(array).at<int8_t>(kArrayElements);
}

// ---- Kernel-built descriptors --------------------------------------------

constinit KernelClassDesc qstringTD = {};
constinit KernelClassDesc internedTD = {};
constinit KernelClassDesc tableTD = {};
constinit common::OnceFlag descriptorsBuilt;

void ensureDescriptors() noexcept {
  descriptorsBuilt.run([] {
    // The byte array, and for interned strings their table and bucket
    // chain, live as long as the string does.
    qstringTD.build("common.QString", QString::SIZE, 1, {kValue});
    // The braces list the reference fields; the int fields stay out. A new reference field has to
    // be listed as well, or the string would not keep its target alive.
    internedTD.build("common.QString$XInternedString", QString::INTERNED_SIZE, 2,
                     {kValue, kTable, kNext});
    tableTD.build("common.QString$InternTable", kTableObjectSize, 1, {kTTable, kTEmpty});
    // QString is entered as an ancestor of the interned type, so that interned strings count as
    // QStrings too.
    internedTD.td()->setAncestorAt(1, qstringTD.td());
    return true;
  });
}

const typedesc::TypeDesc* primitiveTD(uint32_t elemTypeCode) noexcept {
  return reinterpret_cast<const typedesc::TypeDesc*>(
      typedesc::builtin::PrimTypeCode::typeDescOf(elemTypeCode));
}

// Callers answer 0 on a failed allocation without raising anything themselves, so they rely on the
// allocator to leave the exception pending.
uint64_t newBytes(thread::ExecEnv* ee, int32_t n) noexcept {
  return Allocator::newArray(ee, primitiveTD(typedesc::ETC_BYTE), n);
}

// Checks nothing: the region must already lie inside the array. A hash of 0 means not yet
// computed. For the interned type the table and next fields are left to QStringInternTable::put.
uint64_t newQString(thread::ExecEnv* ee, ClassTypeDesc* td, uint64_t bytes, int32_t offset,
                    int32_t count, int32_t hash) noexcept {
  const uint64_t s = Allocator::newInstance(ee, td);
  if (s == 0) return 0;
  hw::fieldS32(s, kOffset) = offset;
  hw::fieldU64(s, kValue) = bytes;
  hw::fieldS32(s, kCount) = count;
  hw::fieldS32(s, kHash) = hash;
  return s;
}

// Java's checks of an (offset, count) region of an array of `length`.
bool checkRegion(thread::ExecEnv* ee, int32_t length, int32_t offset, int32_t count) noexcept {
  if (offset < 0) {
    FormattedExceptions::stringIndexOutOfBounds(ee, offset);
    return false;
  }
  if (count < 0) {
    FormattedExceptions::stringIndexOutOfBounds(ee, count);
    return false;
  }
  // Both values are non-negative here, so length - count cannot overflow. With length 10, offset 8
  // and count 3, 8 > 7 fails and 11 is reported.
  if (offset > length - count) {
    FormattedExceptions::stringIndexOutOfBounds(ee, offset + count);
    return false;
  }
  return true;
}

// Java's checks of a [begin, end) range of a string of `length` bytes; a
// range that ends before it begins names end - begin.
bool checkRange(thread::ExecEnv* ee, int32_t length, int32_t begin, int32_t end) noexcept {
  if (begin < 0) {
    FormattedExceptions::stringIndexOutOfBounds(ee, begin);
    return false;
  }
  if (end > length) {
    FormattedExceptions::stringIndexOutOfBounds(ee, end);
    return false;
  }
  // Since begin is not negative, a negative end is caught here as well. The subtraction wraps in
  // unsigned arithmetic; begin 5 and end 3 report -2.
  if (begin > end) {
    FormattedExceptions::stringIndexOutOfBounds(
        ee, static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(begin)));
    return false;
  }
  return true;
}

// Raised where a rule of the intern tables or of decoding is broken. It returns normally, so the
// caller must still leave with an answer of its own.
void guaranteeFailed(thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, excepts::ExceptionCode::InternalError,
                                "QString guarantee failed");
}

// The shared empty string, 0 until a call of empty() publishes it.
constinit uint64_t emptyString = 0;

// A float as Java's Float.toString writes it: the shortest decimal that reads
// back as the same float, in plain notation from 10^-3 up to 10^7 with at
// least one fraction digit, in computerized scientific notation ("1.0E-5")
// outside, and "NaN", "Infinity", "-0.0" for the special values.
void javaFloatText(float f, char* out, size_t size) noexcept {
  if (f != f) {
    std::snprintf(out, size, "NaN");
    return;
  }
  // 0.0 and -0.0 compare equal, so the sign has to come from the sign bit.
  if (f == 0) {
    std::snprintf(out, size, "%s", std::signbit(f) ? "-0.0" : "0.0");
    return;
  }
  if (std::isinf(f)) {
    std::snprintf(out, size, "%s", f < 0 ? "-Infinity" : "Infinity");
    return;
  }
  char e[32];
  // Tries 1 to 9 significant digits and stops at the first text that reads back as f; nine digits
  // are enough for a 32-bit float. 0.1f already stops at 1e-01.
  for (int precision = 0; precision < 9; ++precision) {
    std::snprintf(e, sizeof e, "%.*e", precision, static_cast<double>(f));
    if (std::strtof(e, nullptr) == f) break;
  }
  // e is "[-]d[.ddd]e[+-]xx": the digits and the decimal exponent.
  const char* p = e;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[16];
  size_t count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.' && count + 1 < sizeof digits) digits[count++] = *p;
  }
  // p stands on the e, so atoi reads the signed exponent: e-05 gives -5.
  const int exponent = std::atoi(p + 1);
  while (count > 1 && digits[count - 1] == '0') --count;
  char* o = out;
  // One byte is held back for the terminator; put drops characters that no longer fit.
  char* const end = out + size - 1;
  auto put = [&](char c) {
    if (o < end) *o++ = c;
  };
  if (negative) put('-');
  if (exponent >= -3 && exponent < 7) {
    if (exponent < 0) {
      put('0');
      put('.');
      // 0.05 has exponent -2, so one zero follows the point before its digit 5.
      for (int i = -1; i > exponent; --i) put('0');
      for (size_t i = 0; i < count; ++i) put(digits[i]);
    } else {
      // Integer digits that the shortest form lacks are filled with zeros: digits 12 with exponent
      // 3 give 1200, then .0 follows.
      for (int i = 0; i <= exponent; ++i) put(static_cast<size_t>(i) < count ? digits[i] : '0');
      put('.');
      if (count > static_cast<size_t>(exponent) + 1) {
        for (size_t i = static_cast<size_t>(exponent) + 1; i < count; ++i) put(digits[i]);
      } else {
        put('0');
      }
    }
  } else {
    // Digits 125 with exponent -5 become 1.25E-5; the single digit 1 with exponent 10 becomes
    // 1.0E10.
    put(digits[0]);
    put('.');
    if (count > 1) {
      for (size_t i = 1; i < count; ++i) put(digits[i]);
    } else {
      put('0');
    }
    char exp[8];
    std::snprintf(exp, sizeof exp, "E%d", exponent);
    for (const char* x = exp; *x != 0; ++x) put(*x);
  }
  *o = 0;
}

// n must not be negative, as the cast to size_t would turn it into a huge length.
bool regionEquals(const int8_t* a, const int8_t* b, int32_t n) noexcept {
  return n == 0 || std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

bool isContinuation(int32_t b) noexcept {
  return (b & 0xc0) == 0x80;
}

// The modified-UTF-8 sequence at i: its character and its length in bytes;
// a byte that starts no well-formed sequence stands for itself. False, with
// the exception pending, when the sequence reaches past the end.
bool decodeAt(thread::ExecEnv* ee, uint64_t s, int32_t i, int32_t* character,
              int32_t* size) noexcept {
  // charAt sign-extends the byte, so the tests below mask it before comparing. On false neither
  // output is set.
  const int32_t b = QString::charAt(ee, s, i);
  if (StandardExceptions::pending(ee) != 0) return false;
  // Two-byte form: C3 A9 gives (3 << 6) + 0x29 = 0xE9, and C0 80 gives U+0000.
  if ((b & 0xe0) == 0xc0) {
    const int32_t b1 = QString::charAt(ee, s, i + 1);
    if (StandardExceptions::pending(ee) != 0) return false;
    if (isContinuation(b1)) {
      *character = ((b & 0x1f) << 6) + (b1 & 0x3f);
      *size = 2;
      return true;
    }
  } else if ((b & 0xf0) == 0xe0) {
    // Three-byte form: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC. A surrogate comes out as a
    // character of its own, so a pair takes two calls.
    const int32_t b1 = QString::charAt(ee, s, i + 1);
    if (StandardExceptions::pending(ee) != 0) return false;
    const int32_t b2 = QString::charAt(ee, s, i + 2);
    if (StandardExceptions::pending(ee) != 0) return false;
    if (isContinuation(b1) && isContinuation(b2)) {
      *character = (((b & 0xf) << 12) + ((b1 & 0x3f) << 6) + (b2 & 0x3f)) & 0xffff;
      *size = 3;
      return true;
    }
  }
  *character = b & 0xff;
  *size = 1;
  // The size is 1 for ASCII and for a lead byte without its continuation bytes, so loops over the
  // text still advance.
  return true;
}

}  // namespace

// ---- Descriptors, construction, fields -----------------------------------

ClassTypeDesc* QString::typeDesc() noexcept {
  ensureDescriptors();
  return qstringTD.td();
}
ClassTypeDesc* QString::internedTypeDesc() noexcept {
  ensureDescriptors();
  return internedTD.td();
}
ClassTypeDesc* QString::internTableTypeDesc() noexcept {
  ensureDescriptors();
  return tableTD.td();
}

uint64_t QString::fromJavaString(thread::ExecEnv* ee, uint64_t string) noexcept {
  const uint16_t* c = jobject::JavaString::chars(string);
  const int32_t count = jobject::JavaString::count(string);
  for (int32_t i = 0; i < count; ++i) {
    // U+0000 is refused along with non-ASCII characters. What passes fits one byte each, so the
    // array below needs exactly count bytes.
    if (c[i] == 0 || c[i] > 0x7f) {
      // The message carries the string in modified UTF-8, so that a U+0000
      // does not end it; a very long string is cut at a whole character.
      char text[400];
      size_t n = 0;
      for (int32_t k = 0; k < count; ++k) {
        // Stopping at >= keeps one byte free for the terminator.
        if (n + util::ModifiedUtf8::encodedLengthOf(c[k]) >= sizeof text) break;
        n += static_cast<size_t>(
            util::ModifiedUtf8::encodeOne(c[k], reinterpret_cast<uint8_t*>(text + n)));
      }
      text[n] = 0;
      FormattedExceptions::raise(ee, "java.lang.IllegalArgumentException",
                                 "ASCII string expected: \"%s\"", text);
      return 0;
    }
  }
  const uint64_t bytes = newBytes(ee, count);
  if (bytes == 0) return 0;
  for (int32_t i = 0; i < count; ++i) arrayBytes(bytes)[i] = static_cast<int8_t>(c[i]);
  return newQString(ee, typeDesc(), bytes, 0, count, 0);
}

uint64_t QString::create(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                         int32_t count) noexcept {
  // The region is checked before the copy is made. The new string has its own array, so later
  // writes to `bytes` do not reach it.
  if (!checkRegion(ee, arrayLength(bytes), offset, count)) return 0;
  const uint64_t copy = newBytes(ee, count);
  if (copy == 0) return 0;
  std::memcpy(arrayBytes(copy), arrayBytes(bytes) + offset, static_cast<size_t>(count));
  return newQString(ee, typeDesc(), copy, 0, count, 0);
}

uint64_t QString::createWithHash(thread::ExecEnv* ee, uint64_t bytes, int32_t offset, int32_t count,
                                 int32_t hash) noexcept {
  // Neither region nor hash is checked. hashCode hands out a non-zero hash as it is, so it must be
  // the one hashCodeOfByteArrayRegion gives for this region.
  return newQString(ee, typeDesc(), bytes, offset, count, hash);
}

uint64_t QString::createStringWithoutCopy(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                                          int32_t count) noexcept {
  // The string refers to the caller's array itself; writing to it afterwards would change the
  // string and leave a hash already stored out of date.
  if (!checkRegion(ee, arrayLength(bytes), offset, count)) return 0;
  return newQString(ee, typeDesc(), bytes, offset, count, 0);
}

uint64_t QString::fromBytes(thread::ExecEnv* ee, const void* text, int32_t n) noexcept {
  const uint64_t bytes = newBytes(ee, n);
  if (bytes == 0) return 0;
  // With n equal to 0 the text pointer is not touched.
  if (n > 0) std::memcpy(arrayBytes(bytes), text, static_cast<size_t>(n));
  return newQString(ee, typeDesc(), bytes, 0, n, 0);
}

uint64_t QString::empty(thread::ExecEnv* ee) noexcept {
  const uint64_t known = __atomic_load_n(&emptyString, __ATOMIC_ACQUIRE);
  if (known != 0) return known;
  const uint64_t made = fromBytes(ee, "", 0);
  if (made == 0) return 0;
  uint64_t expected = 0;
  // Threads may race to create the string, but one exchange succeeds and everyone returns that
  // string. On failure `expected` receives the winner's reference.
  if (__atomic_compare_exchange_n(&emptyString, &expected, made, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    // Done by the winning thread alone, so the variable is registered once as a global reference.
    jobject::strings::DirectGlobalReferenceManager::add_gc_aware(&emptyString);
    return made;
  }
  return expected;  // another thread's string won
}

int32_t QString::offset(uint64_t s) noexcept {
  return hw::fieldS32(s, kOffset);
}
uint64_t QString::value(uint64_t s) noexcept {
  return hw::fieldU64(s, kValue);
}
int32_t QString::length(uint64_t s) noexcept {
  return hw::fieldS32(s, kCount);
}
// Points into an array that may be shared and is not NUL-terminated; length(s) bounds what may be
// read.
const int8_t* QString::bytes(uint64_t s) noexcept {
  return arrayBytes(value(s)) + offset(s);
}

// ---- Access and comparison -------------------------------------------------

int32_t QString::charAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  // The 0 answered here is also a possible byte, so callers look at the pending exception. A valid
  // byte is sign-extended: 0xC3 comes back as -61.
  if (i < 0 || i >= length(s)) {
    FormattedExceptions::stringIndexOutOfBounds(ee, i);
    return 0;
  }
  return bytes(s)[i];
}

int32_t QString::hashCodeOfByteArrayRegion(uint64_t array, int32_t offset, int32_t count) noexcept {
  return byteStringHash(reinterpret_cast<const uint8_t*>(arrayBytes(array) + offset),
                        static_cast<size_t>(count));
}

int32_t QString::hashCode(uint64_t s) noexcept {
  int32_t h = hw::fieldS32(s, kHash);
  // A content whose hash really is 0 is hashed again at each call, since 0 doubles as the mark for
  // not computed.
  if (h == 0 && length(s) > 0) {
    h = hashCodeOfByteArrayRegion(value(s), offset(s), length(s));
    hw::fieldS32(s, kHash) = h;
  }
  return h;
}

// Hashes the decoded UTF-16 units with Java's formula, so the result equals String.hashCode of the
// text utf8ToString makes: "Ab" gives 31 * 65 + 98 = 2113. Unsigned arithmetic lets it wrap.
int32_t QString::unicodeHashCode(thread::ExecEnv* ee, uint64_t s) noexcept {
  uint32_t h = 0;
  for (int32_t i = 0, c, n; i < length(s); i += n) {
    if (!decodeAt(ee, s, i, &c, &n)) return 0;
    h = 31 * h + static_cast<uint32_t>(c);
  }
  return static_cast<int32_t>(h);
}

bool QString::contentEquals(uint64_t a, uint64_t b) noexcept {
  return length(a) == length(b) && regionEquals(bytes(a), bytes(b), length(a));
}

bool QString::equals(thread::ExecEnv* ee, uint64_t a, uint64_t b) noexcept {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  // put returns the existing string for equal content, so two distinct interned strings of one
  // table must differ and no bytes are compared. Strings of two tables cannot be judged this way
  // and raise InternalError.
  if (isInterned(a) && isInterned(b)) {
    if (hw::fieldU64(a, kTable) != hw::fieldU64(b, kTable)) guaranteeFailed(ee);
    return false;
  }
  return contentEquals(a, b);
}

bool QString::equalsObject(thread::ExecEnv* ee, uint64_t a, uint64_t object) noexcept {
  if (object == 0) return false;
  // The type is compared by exact descriptor, so the fields of an object of another type are not
  // read as string fields.
  const uint64_t td = jobject::JavaObj::headerOfReference(object)->typeDesc;
  if (td != reinterpret_cast<uint64_t>(typeDesc()) &&
      td != reinterpret_cast<uint64_t>(internedTypeDesc()))
    return false;
  return equals(ee, a, object);
}

bool QString::equalsToByteArrayRegion(uint64_t s, uint64_t array, int32_t offset,
                                      int32_t count) noexcept {
  // The lengths are compared first, so the region is read only when it is as long as the string.
  return length(s) == count && regionEquals(bytes(s), arrayBytes(array) + offset, count);
}

int32_t QString::compareTo(uint64_t a, uint64_t b) noexcept {
  return byteStringCompare(
      reinterpret_cast<const uint8_t*>(bytes(a)), static_cast<size_t>(length(a)),
      reinterpret_cast<const uint8_t*>(bytes(b)), static_cast<size_t>(length(b)));
}

bool QString::startsWith(uint64_t s, uint64_t prefix, int32_t from) noexcept {
  // A prefix longer than s makes the right side negative, which refuses each non-negative `from`;
  // endsWith relies on the first test for a suffix longer than s.
  if (from < 0 || from > length(s) - length(prefix)) return false;
  return regionEquals(bytes(s) + from, bytes(prefix), length(prefix));
}

bool QString::endsWith(uint64_t s, uint64_t suffix) noexcept {
  return startsWith(s, suffix, length(s) - length(suffix));
}

bool QString::startsWithIgnoreCase(uint64_t s, uint64_t prefix, int32_t from) noexcept {
  if (from < 0 || from > length(s) - length(prefix)) return false;
  for (int32_t i = 0; i < length(prefix); ++i) {
    if (asciiToUpperCase(bytes(s)[from + i]) != asciiToUpperCase(bytes(prefix)[i])) return false;
  }
  return true;
}

int32_t QString::indexOf(uint64_t s, int32_t byte, int32_t from, int32_t to) noexcept {
  if (from < 0) from = 0;
  if (from >= length(s)) return -1;
  if (to > length(s)) to = length(s);
  for (int32_t i = from; i < to; ++i) {
    // The stored bytes are signed, so the argument is narrowed first: 0xC3 matches a stored -61.
    if (bytes(s)[i] == static_cast<int8_t>(byte)) return i;
  }
  return -1;
}

int32_t QString::indexOfString(uint64_t s, uint64_t pattern, int32_t from) noexcept {
  const int32_t n = length(s), m = length(pattern);
  // An empty pattern is found at `from`, but no later than the end: in "abc" it is found at 3 when
  // searched from 5, and at 1 when searched from 1.
  if (from >= n) return m == 0 ? n : -1;
  if (from < 0) from = 0;
  if (m == 0) return from;
  for (int32_t i = from; i <= n - m; ++i) {
    if (regionEquals(bytes(s) + i, bytes(pattern), m)) return i;
  }
  return -1;
}

int32_t QString::lastIndexOf(uint64_t s, int32_t byte, int32_t from) noexcept {
  // A start past the end moves to the last byte. A negative one, or an empty string, skips the
  // loop and gives -1.
  if (from >= length(s)) from = length(s) - 1;
  for (int32_t i = from; i >= 0; --i) {
    if (bytes(s)[i] == static_cast<int8_t>(byte)) return i;
  }
  return -1;
}

// ---- Derivation ------------------------------------------------------------

uint64_t QString::substring(thread::ExecEnv* ee, uint64_t s, int32_t begin, int32_t end) noexcept {
  if (!checkRange(ee, length(s), begin, end)) return 0;
  if (begin == 0 && end == length(s)) return s;
  if (begin == end) return empty(ee);
  // Shares the array: bytes 2 to 6 of a string at offset 3 become offset 5, count 4. Even a short
  // substring keeps the entire array alive.
  return newQString(ee, typeDesc(), value(s), offset(s) + begin, end - begin, 0);
}

uint64_t QString::substringUpToEnd(thread::ExecEnv* ee, uint64_t s, int32_t begin) noexcept {
  return substring(ee, s, begin, length(s));
}

uint64_t QString::concat(thread::ExecEnv* ee, uint64_t s, uint64_t other) noexcept {
  // An empty `other` returns s itself, with no new object; otherwise both parts are copied into a
  // fresh array.
  if (length(other) == 0) return s;
  const int32_t n = length(s) + length(other);
  const uint64_t array = newBytes(ee, n);
  if (array == 0) return 0;
  std::memcpy(arrayBytes(array), bytes(s), static_cast<size_t>(length(s)));
  std::memcpy(arrayBytes(array) + length(s), bytes(other), static_cast<size_t>(length(other)));
  return newQString(ee, typeDesc(), array, 0, n, 0);
}

uint64_t QString::replace(thread::ExecEnv* ee, uint64_t s, int32_t oldByte,
                          int32_t newByte) noexcept {
  const auto o = static_cast<int8_t>(oldByte), n = static_cast<int8_t>(newByte);
  // When no byte would change, s itself is returned, so callers must not expect a new object.
  if (o == n || indexOf(s, oldByte) < 0) return s;
  const uint64_t array = newBytes(ee, length(s));
  if (array == 0) return 0;
  for (int32_t i = 0; i < length(s); ++i) {
    const int8_t b = bytes(s)[i];
    arrayBytes(array)[i] = b == o ? n : b;
  }
  return newQString(ee, typeDesc(), array, 0, length(s), 0);
}

uint64_t QString::toUpperCase(thread::ExecEnv* ee, uint64_t s) noexcept {
  if (length(s) == 0) return s;
  const uint64_t array = newBytes(ee, length(s));
  if (array == 0) return 0;
  // Bytes are converted one for one, so the length stays the same; a non-empty string is copied
  // even if it is already in upper case.
  for (int32_t i = 0; i < length(s); ++i) {
    arrayBytes(array)[i] = static_cast<int8_t>(asciiToUpperCase(bytes(s)[i]));
  }
  return newQString(ee, typeDesc(), array, 0, length(s), 0);
}

uint64_t QString::trim(thread::ExecEnv* ee, uint64_t s) noexcept {
  int32_t begin = 0, end = length(s);
  while (begin < end && isWhiteSpace(bytes(s)[begin])) ++begin;
  while (end > begin && isWhiteSpace(bytes(s)[end - 1])) --end;
  // With nothing to strip s is returned. A string of white space alone ends with begin == end, for
  // which substring gives the shared empty string.
  if (begin == 0 && end == length(s)) return s;
  return substring(ee, s, begin, end);
}

// Unchecked form: dst must have room for length(s) bytes from dstBegin on.
void QString::getChars(uint64_t s, uint64_t dst, int32_t dstBegin) noexcept {
  std::memcpy(arrayBytes(dst) + dstBegin, bytes(s), static_cast<size_t>(length(s)));
}

void QString::getChars(thread::ExecEnv* ee, uint64_t s, int32_t srcBegin, int32_t srcEnd,
                       uint64_t dst, int32_t dstBegin) noexcept {
  if (srcBegin < 0) {
    FormattedExceptions::stringIndexOutOfBounds(ee, srcBegin);
    return;
  }
  if (srcEnd > length(s)) {
    FormattedExceptions::stringIndexOutOfBounds(ee, srcEnd);
    return;
  }
  if (srcBegin > srcEnd) {
    FormattedExceptions::stringIndexOutOfBounds(ee);
    return;
  }
  const int32_t n = srcEnd - srcBegin;
  // Comparing with arrayLength - n avoids computing dstBegin + n, which could overflow.
  if (dstBegin < 0 || dstBegin > arrayLength(dst) - n) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::ArrayIndexOutOfBoundsException);
    return;
  }
  std::memcpy(arrayBytes(dst) + dstBegin, bytes(s) + srcBegin, static_cast<size_t>(n));
}

// ---- Modified UTF-8 --------------------------------------------------------

int32_t QString::unicodeCharAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  int32_t character, size;
  return decodeAt(ee, s, i, &character, &size) ? character : 0;
}

int32_t QString::lengthOfUnicodeCharAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  int32_t character, size;
  // The size answered on failure is 1, not 0; callers tell it from a real size by the pending
  // exception.
  return decodeAt(ee, s, i, &character, &size) ? size : 1;
}

bool QString::isSupplementaryCharacterAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  if (i < 0 || i >= length(s)) {
    FormattedExceptions::stringIndexOutOfBounds(ee, i);
    return false;
  }
  // Too few bytes left is a plain false, with no exception: the text may end in an ordinary
  // character.
  if (i + SUPPLEMENTARY_CHARACTER_LENGTH > length(s)) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes(s)) + i;
  // ED followed by A0 to AF starts a high surrogate, ED followed by B0 to BF a low one; both
  // halves must be present in that order.
  return b[0] == 0xed && (b[1] & 0xf0) == 0xa0 && isContinuation(b[2]) && b[3] == 0xed &&
         (b[4] & 0xf0) == 0xb0 && isContinuation(b[5]);
}

int32_t QString::getSupplementaryCharacterAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  if (i < 0 || i > length(s) - SUPPLEMENTARY_CHARACTER_LENGTH) {
    FormattedExceptions::stringIndexOutOfBounds(ee, i);
    return 0;
  }
  if (!isSupplementaryCharacterAt(ee, s, i)) {
    FormattedExceptions::raise(ee, "java.lang.IllegalArgumentException",
                               "Supplementary character expected at position %d", i);
    return 0;
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes(s)) + i;
  // ED A0 BD ED B8 80 gives 0x10000 + 0 + (0x3D << 10) + (8 << 6) + 0 = 0x1F600.
  return 0x10000 + ((b[1] & 0xf) << 16) + ((b[2] & 0x3f) << 10) + ((b[4] & 0xf) << 6) +
         (b[5] & 0x3f);
}

int32_t QString::unicodeCodePointAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  if (isSupplementaryCharacterAt(ee, s, i)) return getSupplementaryCharacterAt(ee, s, i);
  // A false from the test may also mean a bad index; going on would raise a second exception over
  // the first.
  if (StandardExceptions::pending(ee) != 0) return 0;
  return unicodeCharAt(ee, s, i);
}

int32_t QString::lengthOfUnicodeCodePointAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept {
  if (isSupplementaryCharacterAt(ee, s, i)) return SUPPLEMENTARY_CHARACTER_LENGTH;
  if (StandardExceptions::pending(ee) != 0) return 1;
  return lengthOfUnicodeCharAt(ee, s, i);
}

int32_t QString::unicodeLength(thread::ExecEnv* ee, uint64_t s) noexcept {
  int32_t n = 0;
  // Counts UTF-16 units, not code points: a surrogate pair takes two rounds and counts 2.
  for (int32_t i = 0; i < length(s); ++n) {
    i += lengthOfUnicodeCharAt(ee, s, i);
    if (StandardExceptions::pending(ee) != 0) return 0;
  }
  return n;
}

uint64_t QString::utf8ToString(thread::ExecEnv* ee, uint64_t s) noexcept {
  const int32_t count = length(s);
  // Each unit takes at least one byte of s, so count characters are enough room for the decoded
  // text.
  const uint64_t string = Allocator::newStringWithChars(ee, count);
  if (string == 0) return 0;
  uint16_t* chars = jobject::JavaString::chars(string);
  int32_t i = 0;
  // Copies the leading ASCII bytes directly. Bytes from 0x80 up are negative as int8_t and end the
  // loop, as does a zero byte; the decoding loop takes over from there.
  while (i < count && bytes(s)[i] > 0) {
    chars[i] = static_cast<uint16_t>(bytes(s)[i]);
    ++i;
  }
  int32_t written = i;
  for (int32_t c, n; i < count; i += n) {
    if (!decodeAt(ee, s, i, &c, &n)) return 0;
    if (written >= count) {
      guaranteeFailed(ee);
      return 0;
    }
    chars[written++] = static_cast<uint16_t>(c);
  }
  // The string was allocated for one character per byte, so its count is cut to what was written:
  // the bytes C3 A9 reserve 2 and leave a count of 1.
  hw::fieldS32(string, jobject::JavaString::COUNT) = written;
  return string;
}

uint64_t QString::toCharArray(thread::ExecEnv* ee, uint64_t s) noexcept {
  // A first pass counts the units, so the array gets its exact length; the second pass below
  // decodes the same bytes again to fill it.
  const int32_t n = unicodeLength(ee, s);
  if (StandardExceptions::pending(ee) != 0) return 0;
  const uint64_t array = Allocator::newArray(ee, primitiveTD(typedesc::ETC_CHAR), n);
  if (array == 0) return 0;
  auto* chars = jobject::Ref(array).at<uint16_t>(kArrayElements);
  for (int32_t i = 0, k = 0, c, size; k < n; ++k, i += size) {
    if (!decodeAt(ee, s, i, &c, &size)) return 0;
    chars[k] = static_cast<uint16_t>(c);
  }
  return array;
}

// ---- Interning -------------------------------------------------------------

bool QString::isInterned(uint64_t s) noexcept {
  return s != 0 && jobject::JavaObj::headerOfReference(s)->typeDesc ==
                       reinterpret_cast<uint64_t>(internedTypeDesc());
}

uint64_t QString::getInternTable(thread::ExecEnv* ee, uint64_t s) noexcept {
  if (!isInterned(s)) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::ClassCastException);
    return 0;
  }
  return hw::fieldU64(s, kTable);
}

// s must be an interned string; a plain QString has no chain field.
uint64_t QString::getNext(uint64_t s) noexcept {
  return hw::fieldU64(s, kNext);
}

namespace {

// The chains rely on a new array's elements being 0, which marks an empty bucket.
uint64_t newBuckets(thread::ExecEnv* ee, int32_t n) noexcept {
  return Allocator::newArray(ee,
                             reinterpret_cast<const typedesc::TypeDesc*>(
                                 typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object)),
                             n);
}
uint64_t* buckets(uint64_t table) noexcept {
  return reinterpret_cast<uint64_t*>(hw::fieldU64(table, kTTable) - 1 + kArrayElements);
}

bool rehash(thread::ExecEnv* ee, uint64_t table) noexcept {
  const int32_t oldLength = QStringInternTable::bucketCount(table);
  // Allocated before the table is touched, so a failure leaves the old buckets and threshold in
  // use.
  const uint64_t fresh = newBuckets(ee, oldLength * 2);
  if (fresh == 0) return false;
  uint64_t* to = jobject::Ref(fresh).at<uint64_t>(kArrayElements);
  uint64_t* from = buckets(table);
  for (int32_t b = 0; b < oldLength; ++b) {
    for (uint64_t s = from[b]; s != 0;) {
      // Read before the string is relinked, since its next field is about to point into the new
      // chain.
      const uint64_t next = hw::fieldU64(s, kNext);
      const int32_t i = QStringInternTable::indexFor(QString::hashCode(s), oldLength * 2);
      hw::fieldU64(s, kNext) = to[i];
      to[i] = s;
      s = next;
    }
  }
  hw::fieldU64(table, kTTable) = fresh;
  // The limit follows the new length: growing from 16 to 32 buckets at load factor 0.75 gives 24.
  hw::fieldS32(table, kTThreshold) =
      util::javaFloatToInt(static_cast<float>(oldLength * 2) * hw::fieldF32(table, kTLoadFactor));
  return true;
}

}  // namespace

uint64_t QStringInternTable::create(thread::ExecEnv* ee, int32_t capacity,
                                    float loadFactor) noexcept {
  if (capacity < 0) {
    FormattedExceptions::raise(ee, "java.lang.IllegalArgumentException",
                               "Illegal initial capacity: %d", capacity);
    return 0;
  }
  if (loadFactor <= 0) {
    char text[32];
    javaFloatText(loadFactor, text, sizeof text);
    FormattedExceptions::raise(ee, "java.lang.IllegalArgumentException", "Illegal load factor: %s",
                               text);
    return 0;
  }
  // Rounds up to a power of two, at most 2^30: a capacity of 100 gives 128 buckets, and 0 gives 1.
  int32_t n = 1;
  while (n < capacity && n < (1 << 30)) n <<= 1;
  const uint64_t table = Allocator::newInstance(ee, QString::internTableTypeDesc());
  if (table == 0) return 0;
  const uint64_t array = newBuckets(ee, n);
  if (array == 0) return 0;
  hw::fieldS32(table, kTSize) = 0;
  hw::fieldU64(table, kTTable) = array;
  hw::fieldF32(table, kTLoadFactor) = loadFactor;
  hw::fieldS32(table, kTThreshold) = util::javaFloatToInt(static_cast<float>(n) * loadFactor);
  // The size, buckets, load factor and threshold must be set before this first put reads them. The
  // array is fresh and private, so it is taken without a copy.
  const uint64_t emptyBytes = newBytes(ee, 0);
  if (emptyBytes == 0) return 0;
  const uint64_t e = put(ee, table, emptyBytes, 0, 0, true);
  if (e == 0) return 0;
  hw::fieldU64(table, kTEmpty) = e;
  return table;
}

int32_t QStringInternTable::getSize(uint64_t table) noexcept {
  return hw::fieldS32(table, kTSize);
}
uint64_t QStringInternTable::getInternedEmptyString(uint64_t table) noexcept {
  return hw::fieldU64(table, kTEmpty);
}
int32_t QStringInternTable::bucketCount(uint64_t table) noexcept {
  return arrayLength(hw::fieldU64(table, kTTable));
}
int32_t QStringInternTable::threshold(uint64_t table) noexcept {
  return hw::fieldS32(table, kTThreshold);
}

uint64_t QStringInternTable::put(thread::ExecEnv* ee, uint64_t table, uint64_t array,
                                 int32_t count) noexcept {
  return put(ee, table, array, 0, count, false);
}

// Returns the table's string for this content, entering one if needed. There is no lock here, so
// callers must not run two puts on one table at once.
uint64_t QStringInternTable::put(thread::ExecEnv* ee, uint64_t table, uint64_t array,
                                 int32_t offset, int32_t count, bool withoutCopy) noexcept {
  const int32_t h = QString::hashCodeOfByteArrayRegion(array, offset, count);
  int32_t i = indexFor(h, bucketCount(table));
  for (uint64_t s = buckets(table)[i]; s != 0; s = hw::fieldU64(s, kNext)) {
    // Comparing the stored hashes first spares most byte comparisons with other strings in the
    // same bucket.
    if (QString::hashCode(s) == h && QString::equalsToByteArrayRegion(s, array, offset, count))
      return s;
  }
  // Reached when the content is new, so finding an existing string does not grow the table. With
  // one bucket at load factor 0.75 the limit is 0, so even the first entry doubles the buckets.
  if (getSize(table) == threshold(table)) {
    if (!rehash(ee, table)) return 0;
    // The index depends on the number of buckets, so the one computed above no longer holds.
    i = indexFor(h, bucketCount(table));
  }
  uint64_t bytes = array;
  int32_t start = offset;
  // By default the string gets an array of its own, and the caller may go on using `array`.
  if (!withoutCopy) {
    bytes = newBytes(ee, count);
    if (bytes == 0) return 0;
    std::memcpy(arrayBytes(bytes), arrayBytes(array) + offset, static_cast<size_t>(count));
    start = 0;
  }
  const uint64_t s = newQString(ee, QString::internedTypeDesc(), bytes, start, count, h);
  if (s == 0) return 0;
  hw::fieldU64(s, kTable) = table;
  // The string goes to the head of its chain. Nothing below can fail, so a failed allocation above
  // leaves no half-entered string.
  hw::fieldU64(s, kNext) = buckets(table)[i];
  buckets(table)[i] = s;
  ++hw::fieldS32(table, kTSize);
  return s;
}

uint64_t QStringInternTable::putString(thread::ExecEnv* ee, uint64_t table, uint64_t s) noexcept {
  if (s == 0) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::NullPointerException);
    return 0;
  }
  if (QString::isInterned(s)) {
    // An interned string belongs to one table; handing it to another is an internal error, not a
    // request for a copy.
    if (hw::fieldU64(s, kTable) != table) {
      guaranteeFailed(ee);
      return 0;
    }
    return s;
  }
  return putString(ee, table, s, 0, QString::length(s));
}

uint64_t QStringInternTable::putString(thread::ExecEnv* ee, uint64_t table, uint64_t s,
                                       int32_t begin, int32_t end) noexcept {
  if (s == 0) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::NullPointerException);
    return 0;
  }
  if (!checkRange(ee, QString::length(s), begin, end)) return 0;
  const bool interned = QString::isInterned(s);
  if (interned && begin == 0 && end == QString::length(s)) {
    if (hw::fieldU64(s, kTable) != table) {
      guaranteeFailed(ee);
      return 0;
    }
    return s;
  }
  // The empty range has its answer ready since create, so neither a hash nor a look-up is needed.
  if (begin == end) return getInternedEmptyString(table);
  const int32_t from = QString::offset(s) + begin;
  // Shares the array if s is interned, or if the range starts at the array's first byte and leaves
  // at most one byte unused. In an array of 10 bytes an end of 9 shares, while 8 copies, so that a
  // small string does not hold on to a large array.
  const bool share = interned || (from == 0 && end >= arrayLength(QString::value(s)) - 1);
  return put(ee, table, QString::value(s), from, end - begin, share);
}

}  // namespace qkrn::common

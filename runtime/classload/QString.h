// The runtime's immutable byte string, and its intern table: heap objects
// with the object layout of every Java object, made and read here in C++.
//
// A QString is 40 bytes with its header: i32 offset, byte[] value, i32 count
// and i32 hash after the lock word; several strings may share one array.
// Interned strings are instances of the subclass XInternedString (56 bytes:
// the table and the next string of the bucket follow), so interned strings
// compare by identity. The bytes are modified UTF-8 or ASCII.
//
// Every operation takes the thread record; one that raises a Java exception
// leaves it pending and answers 0 (or -1 / false where noted).
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::common {

struct QString {
  static constexpr int32_t SUPPLEMENTARY_CHARACTER_LENGTH = 6;
  static constexpr uint32_t SIZE = 40;
  static constexpr uint32_t INTERNED_SIZE = 56;

  // The kernel-built descriptors of QString, QString$XInternedString and
  // QString$InternTable.
  static typedesc::ClassTypeDesc* typeDesc() noexcept;
  static typedesc::ClassTypeDesc* internedTypeDesc() noexcept;
  static typedesc::ClassTypeDesc* internTableTypeDesc() noexcept;

  // ---- Construction ----
  // From a java.lang.String of characters 1..0x7f (else
  // IllegalArgumentException "ASCII string expected: \"...\"").
  static uint64_t fromJavaString(thread::ExecEnv* ee, uint64_t string) noexcept;
  // Copies b[offset .. offset + count) (index checks as the Java constructor).
  static uint64_t create(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                         int32_t count) noexcept;
  // Takes the array as it is, with the given hash.
  static uint64_t createWithHash(thread::ExecEnv* ee, uint64_t bytes, int32_t offset, int32_t count,
                                 int32_t hash) noexcept;
  static uint64_t createStringWithoutCopy(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                                          int32_t count) noexcept;
  // A string over a copy of n bytes of C memory (kernel callers).
  static uint64_t fromBytes(thread::ExecEnv* ee, const void* bytes, int32_t n) noexcept;
  // The empty string of QString$Constants.
  static uint64_t empty(thread::ExecEnv* ee) noexcept;

  // ---- Fields ----
  static int32_t offset(uint64_t s) noexcept;
  static uint64_t value(uint64_t s) noexcept;
  static int32_t length(uint64_t s) noexcept;
  static bool isEmpty(uint64_t s) noexcept { return length(s) == 0; }
  static const int8_t* bytes(uint64_t s) noexcept;  // the first byte

  // ---- Access and comparison ----
  static int32_t charAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t hashCode(uint64_t s) noexcept;
  static int32_t hashCodeOfByteArrayRegion(uint64_t bytes, int32_t offset, int32_t count) noexcept;
  // The hash of the decoded text, equal to java.lang.String's.
  static int32_t unicodeHashCode(thread::ExecEnv* ee, uint64_t s) noexcept;
  static bool equals(thread::ExecEnv* ee, uint64_t a, uint64_t b) noexcept;
  static bool equalsObject(thread::ExecEnv* ee, uint64_t a, uint64_t object) noexcept;
  static bool contentEquals(uint64_t a, uint64_t b) noexcept;
  static bool equalsToByteArrayRegion(uint64_t s, uint64_t bytes, int32_t offset,
                                      int32_t count) noexcept;
  static int32_t compareTo(uint64_t a, uint64_t b) noexcept;
  static bool startsWith(uint64_t s, uint64_t prefix, int32_t from = 0) noexcept;
  static bool endsWith(uint64_t s, uint64_t suffix) noexcept;
  static bool startsWithIgnoreCase(uint64_t s, uint64_t prefix, int32_t from) noexcept;
  static int32_t indexOf(uint64_t s, int32_t byte, int32_t from = 0,
                         int32_t to = 0x7fffffff) noexcept;
  static int32_t indexOfString(uint64_t s, uint64_t pattern, int32_t from = 0) noexcept;
  static int32_t lastIndexOf(uint64_t s, int32_t byte, int32_t from = 0x7fffffff) noexcept;
  static bool isWhiteSpace(int32_t byte) noexcept { return byte == 0x20 || byte == 0x09; }
  static int32_t asciiToUpperCase(int32_t byte) noexcept {
    return byte >= 'a' && byte <= 'z' ? byte - 0x20 : byte;
  }

  // ---- Derivation ----
  static uint64_t substring(thread::ExecEnv* ee, uint64_t s, int32_t begin, int32_t end) noexcept;
  static uint64_t substringUpToEnd(thread::ExecEnv* ee, uint64_t s, int32_t begin) noexcept;
  static uint64_t concat(thread::ExecEnv* ee, uint64_t s, uint64_t other) noexcept;
  static uint64_t replace(thread::ExecEnv* ee, uint64_t s, int32_t oldByte,
                          int32_t newByte) noexcept;
  static uint64_t toUpperCase(thread::ExecEnv* ee, uint64_t s) noexcept;
  static uint64_t trim(thread::ExecEnv* ee, uint64_t s) noexcept;
  static void getChars(uint64_t s, uint64_t dst, int32_t dstBegin) noexcept;
  static void getChars(thread::ExecEnv* ee, uint64_t s, int32_t srcBegin, int32_t srcEnd,
                       uint64_t dst, int32_t dstBegin) noexcept;

  // ---- Modified UTF-8 ----
  static int32_t unicodeCharAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t lengthOfUnicodeCharAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static bool isSupplementaryCharacterAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t getSupplementaryCharacterAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t unicodeCodePointAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t lengthOfUnicodeCodePointAt(thread::ExecEnv* ee, uint64_t s, int32_t i) noexcept;
  static int32_t unicodeLength(thread::ExecEnv* ee, uint64_t s) noexcept;
  // A java.lang.String of the decoded text.
  static uint64_t utf8ToString(thread::ExecEnv* ee, uint64_t s) noexcept;
  // A char[] of exactly unicodeLength characters.
  static uint64_t toCharArray(thread::ExecEnv* ee, uint64_t s) noexcept;

  // ---- Interning ----
  static bool isInterned(uint64_t s) noexcept;
  // The owning table of an interned string (ClassCastException otherwise).
  static uint64_t getInternTable(thread::ExecEnv* ee, uint64_t s) noexcept;
  static uint64_t getNext(uint64_t s) noexcept;
};

struct QStringInternTable {
  static constexpr int32_t DEFAULT_CAPACITY = 1024;
  static constexpr float DEFAULT_LOAD_FACTOR = 0.75f;

  static uint64_t create(thread::ExecEnv* ee) noexcept {
    return create(ee, DEFAULT_CAPACITY, DEFAULT_LOAD_FACTOR);
  }
  static uint64_t create(thread::ExecEnv* ee, int32_t capacity, float loadFactor) noexcept;
  static int32_t getSize(uint64_t table) noexcept;
  static uint64_t getInternedEmptyString(uint64_t table) noexcept;
  static int32_t bucketCount(uint64_t table) noexcept;
  static int32_t threshold(uint64_t table) noexcept;
  static int32_t indexFor(int32_t hash, int32_t length) noexcept { return hash & (length - 1); }
  static uint64_t put(thread::ExecEnv* ee, uint64_t table, uint64_t bytes, int32_t count) noexcept;
  static uint64_t put(thread::ExecEnv* ee, uint64_t table, uint64_t bytes, int32_t offset,
                      int32_t count, bool withoutCopy) noexcept;
  static uint64_t putWithoutCopy(thread::ExecEnv* ee, uint64_t table, uint64_t bytes,
                                 int32_t offset, int32_t count) noexcept {
    return put(ee, table, bytes, offset, count, true);
  }
  static uint64_t putString(thread::ExecEnv* ee, uint64_t table, uint64_t s) noexcept;
  static uint64_t putString(thread::ExecEnv* ee, uint64_t table, uint64_t s, int32_t begin,
                            int32_t end) noexcept;
};

}  // namespace qkrn::common

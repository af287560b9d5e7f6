// Modified UTF-8: the encoding of class files, in which every UTF-16 code unit
// is encoded on its own (surrogates are not combined) and U+0000 takes the two
// bytes C0 80, so that an encoded text never holds a zero byte.
//
// The codec never fails. A byte that does not start a well-formed sequence
// decodes to itself (U+0080 to U+00FF for the bytes 0x80 to 0xFF) and is
// written back unchanged when such a decoded value is encoded again. Overlong
// forms are accepted as they are (C0 80 decodes to U+0000).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

// What initReader learns about a NUL-terminated text: the number of decoded
// characters and whether every byte is ASCII.
struct ModifiedUtf8Reader {
  const char* source;
  std::int32_t count;
  std::uint8_t allAscii;
};

class ModifiedUtf8 {
 public:
  // A decoded character: a UTF-16 code unit (0 to 0xFFFF), or, for a byte that
  // does not start a well-formed sequence, kInvalidByte OR that byte.
  static constexpr std::int32_t kInvalidByte = INT32_MIN;

  // Length in bytes (1, 2 or 3) of the sequence that starts at p. The bytes
  // after the lead byte are read only while they are continuation bytes, so a
  // terminating NUL is never passed.
  static int sequenceLength(const std::uint8_t* p) noexcept;

  // The decoded character of the sequence that starts at p.
  static std::int32_t decodeOne(const std::uint8_t* p) noexcept;

  static std::uint16_t codeUnitOf(std::int32_t decoded) noexcept {
    return static_cast<std::uint16_t>(decoded & (decoded < 0 ? 0xFF : 0xFFFF));
  }

  static int encodedLengthOf(std::uint16_t unit) noexcept {
    if (unit >= 0x01 && unit <= 0x7F) return 1;
    return unit <= 0x7FF ? 2 : 3;
  }

  // Writes the encoding of a decoded character (an invalid-byte value writes
  // its byte back) and gives the number of bytes written.
  static int encodeOne(std::int32_t decoded, std::uint8_t* destination) noexcept;

  // Encoded length in bytes of count UTF-16 units (no terminator).
  static std::int64_t length(const std::uint16_t* units, std::int32_t count) noexcept;

  // Encodes count units into destination, which must hold length(units, count)
  // bytes; gives the number of bytes written (no terminator).
  static std::int64_t encode(const std::uint16_t* units, std::int32_t count,
                             std::uint8_t* destination) noexcept;

  // True when no byte before the terminator has bit 7 set.
  static bool isAscii(const char* text) noexcept;

  // Walks text to its terminator and fills the reader's count and all-ASCII
  // flag. A text of more than INT32_MAX characters counts as INT32_MAX.
  static void initReader(ModifiedUtf8Reader* reader, const char* text) noexcept;

  // Writes the reader's count of UTF-16 units into destination (no
  // terminator). All-ASCII texts of 16 or more characters whose source and
  // destination are 8-byte aligned are widened eight bytes per step.
  static void decode(const ModifiedUtf8Reader* reader, std::uint16_t* destination) noexcept;

  // The general decoding path: decodes one sequence at a time, at most count
  // units and never past the terminator; gives the number of units written.
  static std::int32_t decodeSequences(const char* text, std::int32_t count,
                                      std::uint16_t* destination) noexcept;

  // java.lang.String.hashCode of the decoded text; the walk stops at a decoded
  // U+0000, so a text that begins with C0 80 hashes to 0.
  static std::int32_t javaHashCode(const char* text) noexcept;

  // Texts of a component's string table are stored with every byte XOR the
  // component's mask. These two read length stored bytes (stopping early at a
  // byte that unmasks to 0, as the plain text would end there) and give the
  // same results as initReader and decode give for the plain text.
  static std::int32_t countCharsMasked(const std::uint8_t* bytes, std::int32_t length,
                                       std::uint8_t mask) noexcept;
  // Writes the decoded units (countCharsMasked of them) and gives their count.
  static std::int32_t decodeMasked(const std::uint8_t* bytes, std::int32_t length,
                                   std::uint8_t mask, std::uint16_t* destination) noexcept;
};

}  // namespace qkrn::util

/*
 * Converts between modified UTF-8 bytes and UTF-16 units. One template decodes the sequence at an
 * offset; counting, decoding and hashing all step by the length it reports, so they agree on where
 * characters begin even in malformed text. Two small byte sources let the same loops read plain
 * and masked texts. Callers count first, size the destination from the result, then decode; long
 * aligned ASCII texts take a vector path to the same units.
 */
#include "runtime/util/ModifiedUtf8.h"

#include <emmintrin.h>

#include <climits>

namespace qkrn::util {

namespace {

constexpr bool isContinuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Plain texts end at their NUL terminator.
struct PlainBytes {
  const std::uint8_t* p;
  std::uint8_t operator[](std::size_t i) const { return p[i]; }
};

// Masked texts end after their stored length; reading at or past it gives the
// terminator, so a sequence cut by the end falls back to single bytes exactly
// as one cut by a NUL does.
struct MaskedBytes {
  const std::uint8_t* p;
  std::size_t length;
  std::uint8_t mask;
  // The bound is tested before the load, so the look-ahead of the decoder cannot touch a byte past
  // the stored length.
  std::uint8_t operator[](std::size_t i) const {
    return i < length ? static_cast<std::uint8_t>(p[i] ^ mask) : 0;
  }
};

// Decodes the sequence at offset `at` of the source and stores its length.
// A continuation byte is read only after the byte before it was one too (or
// was the lead byte), so the read never passes a terminator.
template <typename Bytes>
std::int32_t decodeAt(const Bytes& bytes, std::size_t at, int* length) {
  // Two examples: C3 A9 gives (3 << 6) | 0x29 = 0xE9 with length 2, and E2 82 AC gives 0x2000 |
  // 0x80 | 0x2C = 0x20AC with length 3.
  std::uint8_t b0 = bytes[at];
  *length = 1;
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) {
    std::uint8_t b1 = bytes[at + 1];
    if (isContinuation(b1)) {
      *length = 2;
      return ((b0 & 0x1F) << 6) | (b1 & 0x3F);
    }
  } else if ((b0 & 0xF0) == 0xE0) {
    std::uint8_t b1 = bytes[at + 1];
    if (isContinuation(b1)) {
      std::uint8_t b2 = bytes[at + 2];
      if (isContinuation(b2)) {
        *length = 3;
        return (((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)) & 0xFFFF;
      }
    }
  }
  // Reached by a stray continuation byte, a lead byte of F0 or above, and a sequence cut short.
  // The length stays 1, so in E2 41 the E2 stands alone and the 41 is decoded next as 'A'. The
  // sign bit sets such values apart from code units.
  return ModifiedUtf8::kInvalidByte | b0;
}

// Counts the sequences before the terminator, saturating at INT32_MAX; sets
// *allAscii when no byte has bit 7 set.
template <typename Bytes>
std::int32_t countSequences(const Bytes& bytes, bool* allAscii) {
  std::int32_t count = 0;
  bool ascii = true;
  std::size_t at = 0;
  for (std::uint8_t b; (b = bytes[at]) != 0;) {
    int length = 1;
    if (b >= 0x80) {
      ascii = false;
      decodeAt(bytes, at, &length);
    }
    at += static_cast<std::size_t>(length);
    // Only the count saturates; the walk still runs to the terminator, so the ASCII flag covers
    // the whole text.
    if (count < INT32_MAX) ++count;
  }
  *allAscii = ascii;
  return count;
}

template <typename Bytes>
std::int32_t decodeSequencesOf(const Bytes& bytes, std::int32_t count, std::uint16_t* destination) {
  std::int32_t written = 0;
  std::size_t at = 0;
  // The test looks at the raw byte, so C0 80 does not end the loop: it stores a zero unit and
  // decoding goes on.
  while (written < count && bytes[at] != 0) {
    int length;
    std::int32_t decoded = decodeAt(bytes, at, &length);
    destination[written++] = ModifiedUtf8::codeUnitOf(decoded);
    at += static_cast<std::size_t>(length);
  }
  return written;
}

// Widens blocks of eight ASCII bytes into eight UTF-16 units each.
void widenAscii(const std::uint8_t* source, std::size_t blocks, std::uint16_t* destination) {
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < blocks; ++i) {
    // Interleaving with zero bytes turns 41 into 41 00, which is the little-endian unit 0x0041.
    // The load reads exactly eight bytes.
    __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + 8 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 8 * i),
                     _mm_unpacklo_epi8(eight, zero));
  }
}

bool aligned8(const void* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0;
}

}  // namespace

int ModifiedUtf8::sequenceLength(const std::uint8_t* p) noexcept {
  int length;
  decodeAt(PlainBytes{p}, 0, &length);
  return length;
}

std::int32_t ModifiedUtf8::decodeOne(const std::uint8_t* p) noexcept {
  int length;
  return decodeAt(PlainBytes{p}, 0, &length);
}

int ModifiedUtf8::encodeOne(std::int32_t decoded, std::uint8_t* destination) noexcept {
  // A negative value carries an undecodable byte in its low eight bits, and the cast restores just
  // that byte.
  if (decoded < 0) {
    destination[0] = static_cast<std::uint8_t>(decoded);
    return 1;
  }
  auto c = static_cast<std::uint16_t>(decoded);
  // U+0000 has an encoded length of 2 and so becomes C0 80, which keeps zero bytes out of the
  // output.
  switch (encodedLengthOf(c)) {
    case 1:
      destination[0] = static_cast<std::uint8_t>(c);
      return 1;
    case 2:
      destination[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
      destination[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      return 2;
    default:
      destination[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
      destination[1] = static_cast<std::uint8_t>(0x80 | ((c & 0xFFF) >> 6));
      destination[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      return 3;
  }
}

std::int64_t ModifiedUtf8::length(const std::uint16_t* units, std::int32_t count) noexcept {
  // Kept in 64 bits because a unit can take three bytes, so a 32-bit count of units can need more
  // bytes than 32 bits can express.
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) total += encodedLengthOf(units[i]);
  return total;
}

std::int64_t ModifiedUtf8::encode(const std::uint16_t* units, std::int32_t count,
                                  std::uint8_t* destination) noexcept {
  std::int64_t written = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint16_t c = units[i];
    if (c >= 0x01 && c <= 0x7F) {
      destination[written++] = static_cast<std::uint8_t>(c);
    } else {
      // A unit is never negative, so the raw-byte branch of encodeOne is not used here. A lone
      // byte FF that was decoded to the unit 0x00FF therefore comes back as C3 BF, not as FF.
      written += encodeOne(c, destination + written);
    }
  }
  return written;
}

bool ModifiedUtf8::isAscii(const char* text) noexcept {
  for (auto p = reinterpret_cast<const std::uint8_t*>(text); *p != 0; ++p) {
    if (*p >= 0x80) return false;
  }
  return true;
}

void ModifiedUtf8::initReader(ModifiedUtf8Reader* reader, const char* text) noexcept {
  bool allAscii;
  // The pointer is kept and the text is not copied, so the text must stay alive and unchanged
  // until decode has run.
  reader->source = text;
  reader->count =
      countSequences(PlainBytes{reinterpret_cast<const std::uint8_t*>(text)}, &allAscii);
  reader->allAscii = allAscii ? 1 : 0;
}

std::int32_t ModifiedUtf8::decodeSequences(const char* text, std::int32_t count,
                                           std::uint16_t* destination) noexcept {
  return decodeSequencesOf(PlainBytes{reinterpret_cast<const std::uint8_t*>(text)}, count,
                           destination);
}

void ModifiedUtf8::decode(const ModifiedUtf8Reader* reader, std::uint16_t* destination) noexcept {
  std::int32_t count = reader->count;
  if (count <= 0) return;
  const char* source = reader->source;
  // The all-ASCII flag makes characters and bytes equal in number, so whole blocks of eight stay
  // inside the text. With a count of 20, two blocks cover 16 characters and the loop below handles
  // the other 4. Texts that fail a condition go through that loop entirely.
  if (reader->allAscii && count >= 16 && aligned8(source) && aligned8(destination)) {
    auto blocks = static_cast<std::size_t>(count) / 8;
    widenAscii(reinterpret_cast<const std::uint8_t*>(source), blocks, destination);
    std::int32_t done = static_cast<std::int32_t>(blocks * 8);
    source += done;
    destination += done;
    count -= done;
  }
  decodeSequences(source, count, destination);
}

std::int32_t ModifiedUtf8::javaHashCode(const char* text) noexcept {
  // Java's int arithmetic wraps; unsigned arithmetic gives the same bits.
  std::uint32_t h = 0;
  PlainBytes bytes{reinterpret_cast<const std::uint8_t*>(text)};
  std::size_t at = 0;
  for (std::uint8_t b; (b = bytes[at]) != 0;) {
    if (b < 0x80) {
      // For "AB" this gives 65, then 31 * 65 + 66 = 2081.
      h = 31 * h + b;
      ++at;
      continue;
    }
    int length;
    std::uint16_t unit = codeUnitOf(decodeAt(bytes, at, &length));
    // Decoding does not stop at an encoded U+0000 but the hash does, so texts that differ only
    // after one share a hash.
    if (unit == 0) break;
    h = 31 * h + unit;
    at += static_cast<std::size_t>(length);
  }
  return static_cast<std::int32_t>(h);
}

std::int32_t ModifiedUtf8::countCharsMasked(const std::uint8_t* bytes, std::int32_t length,
                                            std::uint8_t mask) noexcept {
  // A negative length must be turned away before the cast below, which would make it a huge
  // unsigned bound.
  if (length <= 0) return 0;
  bool allAscii;
  return countSequences(MaskedBytes{bytes, static_cast<std::size_t>(length), mask}, &allAscii);
}

std::int32_t ModifiedUtf8::decodeMasked(const std::uint8_t* bytes, std::int32_t length,
                                        std::uint8_t mask, std::uint16_t* destination) noexcept {
  if (length <= 0) return 0;
  // INT32_MAX lifts the unit limit, so only the stored length or a byte that unmasks to zero ends
  // the loop. The destination must already have room for the units that countCharsMasked reports
  // for the same arguments.
  return decodeSequencesOf(MaskedBytes{bytes, static_cast<std::size_t>(length), mask}, INT32_MAX,
                           destination);
}

}  // namespace qkrn::util

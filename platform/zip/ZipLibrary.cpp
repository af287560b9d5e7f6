// The runtime's zip library: reads stored and deflated members of zip
// archives for the kernel. It does its I/O, memory and locking only through
// the callbacks the kernel hands it in z2r_initialize, checks every offset,
// length and CRC it reads, and never inflates past a member's declared size.
// zip64 end records and extra fields are read, bounds checked.
#include <zlib.h>

#include <cstring>

#include "platform/zip/ZipReader.h"

namespace {

// A copy of the kernel's table, filled once by z2r_initialize. The memory, file and lock
// operations below go through it, so nothing may run before it is set; ZIP_Open checks the flag
// for that reason.
ZipCallbacks callbacks;
bool initialized = false;

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// The sizes below cover only the fixed parts of the records; names, extra fields and comments come
// after them.
constexpr int64_t kEndSize = 22;
constexpr int64_t kCentralSize = 46;
constexpr int64_t kLocalSize = 30;
// The comment length is a 16-bit field, so the end record starts within the last 22 + 65535 =
// 65557 bytes of the file.
constexpr int64_t kMaxComment = 0xFFFF;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr int64_t kZip64EndSize = 56;
constexpr int64_t kZip64LocatorSize = 20;

// Zip numbers are little-endian and unaligned, so they are assembled from single bytes instead of
// being read through a wider pointer.
uint16_t u16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t u64(const uint8_t* p) {
  return static_cast<uint64_t>(u32(p)) | (static_cast<uint64_t>(u32(p + 4)) << 32);
}

// The sizes and local-header offset of a central record, the fields that
// read 0xFFFFFFFF taken from its zip64 extra field (in the order size,
// compressed size, offset); false when that field is missing or short.
bool entryFields(const uint8_t* r, int64_t* size, int64_t* csize, int64_t* local) {
  // The array follows the order of the zip64 field, size before compressed size, although the
  // central record has them the other way round (offsets 24 and 20).
  uint64_t values[3] = {u32(r + 24), u32(r + 20), u32(r + 42)};
  const bool wide[3] = {values[0] == 0xFFFFFFFF, values[1] == 0xFFFFFFFF, values[2] == 0xFFFFFFFF};
  if (wide[0] || wide[1] || wide[2]) {
    const uint8_t* extra = r + 46 + u16(r + 28);
    const uint8_t* end = extra + u16(r + 30);
    bool found = false;
    while (!found && extra + 4 <= end) {
      const uint16_t tag = u16(extra), length = u16(extra + 2);
      const uint8_t* data = extra + 4;
      if (data + length > end) return false;
      if (tag == 0x0001) {
        found = true;
        const uint8_t* at = data;
        for (int i = 0; i < 3; ++i) {
          // The zip64 field holds only the values that were marked, packed together: if only the
          // offset reads 0xFFFFFFFF, it is the first 8 bytes, not the third group. A field that is
          // not marked must therefore not advance at.
          if (!wide[i]) continue;
          if (at + 8 > data + length) return false;
          values[i] = u64(at);
          at += 8;
        }
      }
      extra = data + length;
    }
    if (!found) return false;
  }
  // Sizes and offsets beyond 2^62 are damage, whatever the field says.
  for (uint64_t v : values) {
    // The limit also keeps the casts to signed 64-bit values from turning negative.
    if (v > (uint64_t{1} << 62)) return false;
  }
  *size = static_cast<int64_t>(values[0]);
  *csize = static_cast<int64_t>(values[1]);
  *local = static_cast<int64_t>(values[2]);
  return true;
}

// The private side of an open archive, which owns all its blocks, the file handle and the section
// until closeArchive. The directory, records and slots do not change after opening, so look-ups
// take no lock; the section guards the shared file position, the message and the cached data
// offsets.
struct Archive {
  ZipArchive pub;  // first: callers hold a ZipArchive*
  int64_t handle;
  void* section;
  char* name;
  uint8_t* central;  // the central directory
  int64_t centralOffset;
  int64_t centralLength;
  uint32_t* records;  // offset of each entry's record in central
  int32_t* slots;     // hash table of entry indexes, -1 when empty
  // The table's size less one. The size is a power of two, so masking a hash with this gives a
  // slot number.
  uint32_t slotMask;
  uint8_t* comment;  // the archive's comment, null when it has none
  int32_t commentLength;
};

Archive* self(ZipArchive* archive) {
  return reinterpret_cast<Archive*>(archive);
}

using zipreader::allocate;
using zipreader::release;

// Reads exactly length bytes at offset.
bool readAt(Archive* a, int64_t offset, void* buffer, int64_t length) {
  // Seek and read share the handle's position, so the caller must hold the archive's section. Only
  // readDirectory goes without, as no one else has the archive while it is being opened.
  if (callbacks.fileSeek(a->handle, offset, 0) != offset) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    // fileRead takes a 32-bit count, so longer reads are split into pieces of at most 1 GiB.
    const int32_t chunk = length > (1 << 30) ? (1 << 30) : static_cast<int32_t>(length);
    const int32_t n = callbacks.fileRead(a->handle, bytes, chunk);
    if (n <= 0 || n > chunk) return false;
    bytes += n;
    length -= n;
  }
  return true;
}

// Overflow wraps, which is defined for unsigned values. "ab" gives 31 * 97 + 98 = 3105, which a
// 16-slot table masks to slot 1.
uint32_t hashName(const char* name, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) h = 31 * h + static_cast<uint8_t>(name[i]);
  return h;
}

const uint8_t* recordOf(const Archive* a, int32_t index) {
  return a->central + a->records[index];
}

// Also cleans up after a failed open: ZIP_Open zeroes the block first and release skips null, so
// parts never reached cost nothing. The block itself goes last because its fields are read until
// then.
void closeArchive(Archive* a) {
  if (a->handle != JVM_IO_ERR) callbacks.fileClose(a->handle);
  release(a->central);
  release(a->records);
  release(a->slots);
  release(a->comment);
  release(a->name);
  if (a->section != nullptr) callbacks.destroySection(a->section);
  release(a);
}

// Finds the end record and reads and indexes the central directory; a text
// naming the defect, or null.
const char* readDirectory(Archive* a) {
  const int64_t size = callbacks.fileSeek(a->handle, 0, 2);
  if (size < kEndSize) return "not a zip archive";
  const int64_t tailLength = size < kEndSize + kMaxComment ? size : kEndSize + kMaxComment;
  auto* tail = static_cast<uint8_t*>(allocate(static_cast<size_t>(tailLength)));
  if (tail == nullptr) return "out of memory";
  const int64_t tailStart = size - tailLength;
  if (!readAt(a, tailStart, tail, tailLength)) {
    release(tail);
    return "cannot read the end of the archive";
  }
  int64_t end = -1;
  for (int64_t i = tailLength - kEndSize; i >= 0; --i) {
    // A candidate counts only if its comment fits in the file, which rejects many chance matches
    // inside a comment. Bytes left over after the comment are accepted.
    if (u32(tail + i) == kEndSignature && i + kEndSize + u16(tail + i + 20) <= tailLength) {
      end = i;
      break;
    }
  }
  if (end < 0) {
    release(tail);
    return "no end of central directory record";
  }
  const uint8_t* e = tail + end;
  // Used only to spot an archive that needs zip64 values.
  const uint16_t onDisk = u16(e + 8);
  uint64_t total = u16(e + 10);
  uint64_t centralLength = u32(e + 12), centralOffset = u32(e + 16);
  const uint16_t commentLength = u16(e + 20);
  if (commentLength > 0) {
    a->comment = static_cast<uint8_t*>(allocate(commentLength));
    if (a->comment == nullptr) {
      release(tail);
      return "out of memory";
    }
    // Copied because tail is freed just below. From here on, an error return leaves the copy to
    // closeArchive.
    std::memcpy(a->comment, e + kEndSize, commentLength);
    a->commentLength = commentLength;
  }
  release(tail);
  int64_t endOffset = tailStart + end;
  // zip64: a locator just before the end record names the zip64 end record,
  // whose fields replace the 16- and 32-bit ones. Without a locator the end
  // record's own fields hold, even where they read 0xFFFF or 0xFFFFFFFF.
  uint8_t locator[kZip64LocatorSize];
  const bool wide = onDisk == 0xFFFF || total == 0xFFFF || centralLength == 0xFFFFFFFF ||
                    centralOffset == 0xFFFFFFFF;
  // The first condition keeps endOffset - 20 - 56 from going negative, which would turn the
  // unsigned limit on recordOffset into a huge number.
  if (wide && endOffset >= kZip64LocatorSize + kZip64EndSize &&
      readAt(a, endOffset - kZip64LocatorSize, locator, kZip64LocatorSize) &&
      u32(locator) == kZip64LocatorSignature) {
    uint8_t record[kZip64EndSize];
    const uint64_t recordOffset = u64(locator + 8);
    if (recordOffset > static_cast<uint64_t>(endOffset - kZip64LocatorSize - kZip64EndSize) ||
        !readAt(a, static_cast<int64_t>(recordOffset), record, kZip64EndSize) ||
        u32(record) != kZip64EndSignature) {
      return "bad zip64 end record";
    }
    total = u64(record + 32);
    centralLength = u64(record + 40);
    centralOffset = u64(record + 48);
    // The directory must now end before the zip64 record, so the bounds check below uses that
    // record's offset in place of the end record's.
    endOffset = static_cast<int64_t>(recordOffset);
  }
  // The disk numbers and the count on this disk are not read: java reads
  // an archive whatever they say, from the total count alone.
  // Record offsets are kept in 32 bits: a larger directory is refused.
  if (centralOffset > static_cast<uint64_t>(endOffset) ||
      centralLength > static_cast<uint64_t>(endOffset) - centralOffset ||
      centralLength > 0xFFFFFFFF) {
    return "central directory out of bounds";
  }
  // Every record takes at least 46 bytes: a count the directory cannot
  // hold costs no allocation.
  if (total > static_cast<uint64_t>(centralLength) / kCentralSize || total > 0x7FFFFFFF) {
    return "central directory truncated";
  }
  a->centralOffset = static_cast<int64_t>(centralOffset);
  a->centralLength = static_cast<int64_t>(centralLength);
  a->central = static_cast<uint8_t*>(allocate(static_cast<size_t>(centralLength)));
  a->records = static_cast<uint32_t*>(allocate(sizeof(uint32_t) * total));
  // The size doubles until it is at least twice the entry count: 20 entries need 64 slots, as 32
  // is below 40. At least half the slots stay empty, and without an empty slot the probing loops
  // would not end for an absent name.
  uint32_t slots = 16;
  while (slots < 2u * total) slots *= 2;
  a->slots = static_cast<int32_t*>(allocate(sizeof(int32_t) * slots));
  if (a->central == nullptr || a->records == nullptr || a->slots == nullptr) {
    return "out of memory";
  }
  a->slotMask = slots - 1;
  // Filling with 0xFF bytes makes every 32-bit slot -1, the mark of an empty one.
  std::memset(a->slots, 0xFF, sizeof(int32_t) * slots);
  if (!readAt(a, a->centralOffset, a->central, a->centralLength)) {
    return "cannot read the central directory";
  }
  int64_t at = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(total); ++i) {
    // The fixed 46 bytes must be inside the directory before the lengths in them are read; the
    // check after that covers the variable parts.
    if (at + kCentralSize > a->centralLength) return "central directory truncated";
    const uint8_t* r = a->central + at;
    if (u32(r) != kCentralSignature) return "bad central directory record";
    const int64_t recordLength = kCentralSize + u16(r + 28) + u16(r + 30) + u16(r + 32);
    if (at + recordLength > a->centralLength) return "central directory truncated";
    int64_t usize, csize, local;
    if (!entryFields(r, &usize, &csize, &local)) return "zip64 entries are not supported";
    // Only the least the member can take is known here, since the local header's name and extra
    // lengths have not been read. dataOffsetOf repeats the check with the real start of the data.
    if (local + kLocalSize + csize > a->centralOffset) {
      return "entry data out of bounds";
    }
    a->records[i] = static_cast<uint32_t>(at);
    const char* name = reinterpret_cast<const char*>(r + kCentralSize);
    // Linear probing: a taken slot sends the entry to the next one, wrapping at the end. Entries
    // go in by directory order, so of two with the same name the earlier is met first by findEntry
    // and wins.
    for (uint32_t s = hashName(name, u16(r + 28)) & a->slotMask;; s = (s + 1) & a->slotMask) {
      if (a->slots[s] < 0) {
        a->slots[s] = i;
        break;
      }
    }
    at += recordLength;
  }
  a->pub.total = static_cast<int32_t>(total);
  return nullptr;
}

// Builds a separate block with its own terminated copy of the name; the caller owns it and returns
// it through ZIP_FreeEntry. Null means memory ran out.
ZipEntry* makeEntry(Archive* a, int32_t index) {
  const uint8_t* r = recordOf(a, index);
  const uint16_t nameLength = u16(r + 28);
  auto* entry = static_cast<zipreader::EntryRecord*>(allocate(sizeof(zipreader::EntryRecord)));
  char* name = static_cast<char*>(allocate(nameLength + 1u));
  if (entry == nullptr || name == nullptr) {
    release(entry);
    release(name);
    return nullptr;
  }
  std::memcpy(name, r + kCentralSize, nameLength);
  name[nameLength] = '\0';
  int64_t usize = 0, csize = 0, local = 0;
  entryFields(r, &usize, &csize, &local);  // checked when the directory was read
  entry->pub = ZipEntry{name, usize, csize, u32(r + 16), u16(r + 10), u16(r + 8), local};
  entry->archive = &a->pub;
  entry->index = index;
  // Not known yet: dataOffsetOf reads the local header on the first use and stores the result
  // here.
  entry->dataOffset = -1;
  return &entry->pub;
}

// Keeps zlib's own memory on the kernel's callbacks. The product is formed in size_t so that it
// does not wrap at 32 bits.
voidpf zlibAlloc(voidpf, uInt items, uInt size) {
  return allocate(static_cast<size_t>(items) * size);
}
void zlibFree(voidpf, voidpf block) {
  release(block);
}

// Inflates exactly entry->size bytes from the member data at offset.
const char* inflateEntry(Archive* a, const ZipEntry* entry, int64_t offset, uint8_t* out) {
  z_stream z{};
  z.zalloc = zlibAlloc;
  z.zfree = zlibFree;
  // A negative window size means raw deflate, as zip members carry no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return "cannot start inflating";
  uint8_t input[8192];
  int64_t remaining = entry->csize;
  z.next_out = out;
  z.avail_out = static_cast<uInt>(entry->size);
  const char* failure = nullptr;
  // One seek serves the whole member, because the reads below follow on from each other. The
  // section must stay held throughout, or another read would move the position.
  if (callbacks.fileSeek(a->handle, offset, 0) != offset) failure = "cannot read entry data";
  int status = Z_OK;
  while (failure == nullptr && status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      // All csize bytes have been consumed but the stream has not ended. Input is never read
      // beyond the member, so bytes of the next one cannot complete it.
      if (remaining == 0) {
        failure = "compressed data ends early";
        break;
      }
      const int32_t want = remaining < static_cast<int64_t>(sizeof input)
                               ? static_cast<int32_t>(remaining)
                               : static_cast<int32_t>(sizeof input);
      const int32_t n = callbacks.fileRead(a->handle, input, want);
      if (n <= 0 || n > want) {
        failure = "cannot read entry data";
        break;
      }
      remaining -= n;
      z.next_in = input;
      z.avail_in = static_cast<uInt>(n);
    }
    if (z.avail_out == 0) {
      // The declared size is reached: the stream must end without more
      // output, which a one-byte probe shows.
      uint8_t probe;
      z.next_out = &probe;
      z.avail_out = 1;
      status = inflate(&z, Z_NO_FLUSH);
      // The probe byte was written, so the stream holds more than the declared size: for a size of
      // 10, this would be byte 11.
      if (z.avail_out == 0) {
        failure = "entry longer than its declared size";
      } else if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR) {
        failure = "invalid compressed data";
      } else {
        // Back to zero, so that the next round probes again instead of taking the one free byte as
        // room in the caller's buffer.
        z.avail_out = 0;
      }
      continue;
    }
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      failure = "invalid compressed data";
    }
  }
  if (failure == nullptr && static_cast<int64_t>(z.total_out) != entry->size) {
    failure = "entry shorter than its declared size";
  }
  inflateEnd(&z);
  return failure;
}

// The offset of the member's data, from its local header; -1 with the reason.
int64_t dataOffsetOf(Archive* a, ZipEntry* entry, const char** failure) {
  zipreader::EntryRecord* record = zipreader::recordOf(entry);
  // Later reads of the same entry skip the local header, which matters when Java fetches a member
  // piece by piece.
  if (record->dataOffset >= 0) return record->dataOffset;
  uint8_t local[kLocalSize];
  if (entry->localOffset + kLocalSize > a->centralOffset ||
      !readAt(a, entry->localOffset, local, kLocalSize)) {
    *failure = "cannot read local header";
    return -1;
  }
  if (u32(local) != kLocalSignature) {
    *failure = "bad local header";
    return -1;
  }
  // The local header's own name and extra lengths count here, as they may differ from the central
  // record's. A header at 100 with a 5-byte name and no extra field puts the data at 135.
  const int64_t data = entry->localOffset + kLocalSize + u16(local + 26) + u16(local + 28);
  if (data + entry->csize > a->centralOffset) {
    *failure = "entry data out of bounds";
    return -1;
  }
  // Stored only after all checks have passed, so a failed attempt is made afresh next time.
  record->dataOffset = data;
  return data;
}

// Fills buffer, which must have room for entry->size bytes, and answers null or the defect. On
// failure the buffer may already hold part of the data.
const char* readEntry(Archive* a, ZipEntry* entry, uint8_t* buffer) {
  const char* failure = nullptr;
  const int64_t data = dataOffsetOf(a, entry, &failure);
  if (data < 0) return failure;
  if (entry->method == 0) {
    // Stored data is a plain copy, so the two sizes have to agree; the read below relies on it, as
    // only csize was checked against the directory's start.
    if (entry->csize != entry->size) return "stored entry sizes differ";
    if (!readAt(a, data, buffer, entry->size)) return "cannot read entry data";
  } else if (entry->method == Z_DEFLATED) {
    if (const char* failure = inflateEntry(a, entry, data, buffer)) return failure;
  } else {
    return "unsupported compression method";
  }
  uint32_t crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  // Taken in pieces of at most 1 GiB because crc32 takes a 32-bit length. An empty member skips
  // the loop and must have CRC 0.
  for (int64_t done = 0; done < entry->size;) {
    const uInt n =
        entry->size - done > (1 << 30) ? (1u << 30) : static_cast<uInt>(entry->size - done);
    crc = static_cast<uint32_t>(crc32(crc, buffer + done, n));
    done += n;
  }
  return crc == entry->crc ? nullptr : "CRC mismatch";
}

}  // namespace

namespace zipreader {

const ZipCallbacks& callbacks() {
  return ::callbacks;
}

void* allocate(size_t size) {
  // A request for 0 bytes becomes 1, so that null can only mean failure. An archive with no
  // entries needs this for its empty directory.
  return ::callbacks.malloc(size == 0 ? 1 : size);
}

void release(void* block) {
  if (block != nullptr) ::callbacks.free(block);
}

// Points into the archive's copy of the directory, so it is valid only until the archive is
// closed.
const uint8_t* centralRecord(const ZipEntry* entry) {
  const auto* record = reinterpret_cast<const EntryRecord*>(entry);
  return ::recordOf(self(record->archive), record->index);
}

// The archive keeps ownership of the bytes, which are not terminated; length is 0 when null is
// returned.
const uint8_t* archiveComment(ZipArchive* archive, int32_t* length) {
  *length = self(archive)->commentLength;
  return self(archive)->comment;
}

// Follows the same probe path as readDirectory and stops at the first empty slot, which proves the
// name absent. The caller must free the entry it gets.
ZipEntry* findEntry(ZipArchive* archive, const char* name, size_t length) {
  Archive* a = self(archive);
  for (uint32_t s = hashName(name, length) & a->slotMask; a->slots[s] >= 0;
       s = (s + 1) & a->slotMask) {
    const uint8_t* r = ::recordOf(a, a->slots[s]);
    // Different names can share a slot or a hash, so length and bytes are compared; letter case
    // counts.
    if (u16(r + 28) == length && std::memcmp(r + kCentralSize, name, length) == 0) {
      return makeEntry(a, a->slots[s]);
    }
  }
  return nullptr;
}

// Answers the number of bytes copied, 0 when there is nothing to copy, or -1 on failure with the
// reason in the archive's message. The bytes are as stored, with no inflating and no CRC check.
int32_t readStored(ZipArchive* archive, ZipEntry* entry, int64_t position, void* buffer,
                   int32_t length) {
  Archive* a = self(archive);
  callbacks().enterSection(a->section);
  const char* failure = nullptr;
  int32_t answer = -1;
  const int64_t data = dataOffsetOf(a, entry, &failure);
  if (data >= 0) {
    if (position < 0 || position >= entry->csize || length <= 0) {
      answer = 0;
    } else {
      const int64_t left = entry->csize - position;
      // The request is cut at the member's end: with csize 100, position 80 and length 50, n is
      // 20. Without this the read would run into whatever follows the member.
      const int32_t n = left < length ? static_cast<int32_t>(left) : length;
      if (readAt(a, data + position, buffer, n)) {
        answer = n;
      } else {
        failure = "cannot read entry data";
      }
    }
  }
  if (failure != nullptr) archive->message = failure;
  callbacks().exitSection(a->section);
  return answer;
}

bool startsWithLocalHeader(ZipArchive* archive) {
  Archive* a = self(archive);
  uint8_t head[4];
  callbacks().enterSection(a->section);
  // False also when the file has fewer than 4 bytes, as the read then fails.
  const bool ok = readAt(a, 0, head, 4) && u32(head) == kLocalSignature;
  callbacks().exitSection(a->section);
  return ok;
}

}  // namespace zipreader

ZIP_EXPORT int32_t z2r_initialize(const ZipCallbacks* table) {
  // A refused table leaves the library as it was, and 0 tells the kernel so.
  if (table == nullptr || table->version != Z2R_INTERFACE_VERSION) return 0;
  callbacks = *table;
  initialized = true;
  return 1;
}

ZIP_EXPORT ZipArchive* ZIP_Open(const char* path, const char** message) {
  const char* failure = nullptr;
  Archive* a = nullptr;
  if (!initialized) {
    failure = "zip library not initialized";
  } else if ((a = static_cast<Archive*>(allocate(sizeof(Archive)))) == nullptr) {
    failure = "out of memory";
  } else {
    std::memset(a, 0, sizeof(Archive));
    // Set before anything can fail: the zeroed block would otherwise make closeArchive close
    // handle 0, which was never opened.
    a->handle = JVM_IO_ERR;
    const size_t length = std::strlen(path);
    a->name = static_cast<char*>(allocate(length + 1));
    a->section = callbacks.createSection();
    if (a->name == nullptr || a->section == nullptr) {
      failure = "out of memory";
    } else {
      std::memcpy(a->name, path, length + 1);
      a->pub.name = a->name;
      a->handle = callbacks.fileOpen(path, VEX_O_RDONLY | VEX_O_CLOEXEC);
      failure = a->handle == JVM_IO_ERR ? "cannot open the file" : readDirectory(a);
    }
  }
  if (failure != nullptr) {
    if (a != nullptr) closeArchive(a);
    // The texts are string literals, so they stay valid although the archive has just been freed.
    if (message != nullptr) *message = failure;
    return nullptr;
  }
  return &a->pub;
}

ZIP_EXPORT void ZIP_Close(ZipArchive* archive) {
  if (archive != nullptr) closeArchive(self(archive));
}

// Writes the two results only when the name is found. Either pointer may be null.
ZIP_EXPORT ZipEntry* ZIP_FindEntry(ZipArchive* archive, const char* name, int64_t* size,
                                   int32_t* nameLength) {
  const size_t length = std::strlen(name);
  ZipEntry* entry = zipreader::findEntry(archive, name, length);
  if (entry != nullptr) {
    if (size != nullptr) *size = entry->size;
    if (nameLength != nullptr) *nameLength = static_cast<int32_t>(length);
  }
  return entry;
}

// The size of buffer cannot be checked here, so the caller must provide entry->size bytes.
ZIP_EXPORT int32_t ZIP_ReadEntry(ZipArchive* archive, ZipEntry* entry, void* buffer) {
  Archive* a = self(archive);
  callbacks.enterSection(a->section);
  const char* failure = readEntry(a, entry, static_cast<uint8_t*>(buffer));
  // Success sets the message to null, clearing an earlier failure.
  a->pub.message = failure;
  callbacks.exitSection(a->section);
  return failure == nullptr ? 1 : 0;
}

ZIP_EXPORT void ZIP_FreeEntry(ZipArchive*, ZipEntry* entry) {
  if (entry == nullptr) return;
  // The name was allocated separately by makeEntry, so it is released before the block that holds
  // its pointer.
  release(const_cast<char*>(entry->name));
  release(entry);
}

ZIP_EXPORT ZipEntry* ZIP_GetNextEntry(ZipArchive* archive, int32_t index, const char** name,
                                      int64_t* size) {
  Archive* a = self(archive);
  if (index < 0 || index >= a->pub.total) return nullptr;
  ZipEntry* entry = makeEntry(a, index);
  if (entry != nullptr) {
    // The name handed out belongs to the entry and ends with ZIP_FreeEntry.
    if (name != nullptr) *name = entry->name;
    if (size != nullptr) *size = entry->size;
  }
  return entry;
}

ZIP_EXPORT uint32_t ZIP_Adler32(uint32_t adler, const void* bytes, int32_t length) {
  // A negative length would become a huge unsigned one in the call below.
  if (length <= 0) return adler;
  return static_cast<uint32_t>(
      adler32(adler, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

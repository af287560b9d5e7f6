/*
 * Turns the text of the maps file into mapping records, one for each call of next. The caller
 * supplies the iterator, which open or openStream fills; next then reads a line, lets parseLine
 * take it apart and passes over the records that accepts turns down. The iterator's lastEnd links
 * the calls: it serves to notice addresses going backwards, and once it is all ones each further
 * call gives the end record. Records with a path share the iterator's one buffer, so a path holds
 * only until the following call.
 */
#include "runtime/os/ProcMaps.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/util/BStringBuffer.h"

namespace qkrn::os {

namespace {

constexpr const char kMapsFile[] = "/proc/self/maps";
constexpr const char kFileChanged[] = "/proc/self/maps file was updated during parsing.";
// Lines are read in pieces of this size; a longer line is read on in pieces.
constexpr int kLineChunk = 512;
// Sixteen hexadecimal digits fill 64 bits exactly.
constexpr size_t kMaxHexDigits = 16;

// Set once opening the maps file has failed with EACCES or ENOENT. Racing
// threads at worst try the file once more.
constinit std::atomic<bool> mapsUnavailable{false};

bool isSeparator(char c) noexcept {
  return c == ' ' || c == '\n';
}

// The next token at or after p: its start and length; p moves past it.
struct Token {
  // Points into the line and has no terminator of its own, so it must be read together with
  // length.
  const char* text;
  size_t length;
};

bool nextToken(const char*& p, Token* token) noexcept {
  while (isSeparator(*p)) ++p;
  if (*p == '\0') return false;
  token->text = p;
  while (*p != '\0' && !isSeparator(*p)) ++p;
  token->length = static_cast<size_t>(p - token->text);
  return true;
}

bool allOf(const char* text, size_t length, int (*test)(int)) noexcept {
  // An empty text fails, which rejects a range such as "-1000" that has no start.
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!test(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

int isHexDigit(int c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int isDecimalDigit(int c) noexcept {
  return c >= '0' && c <= '9';
}

// A number of the given base written in exactly `length` digits.
bool parseNumber(const char* text, size_t length, int base, uint64_t* value) noexcept {
  char digits[24];
  if (length >= sizeof digits) return false;
  // The digits are checked first because strtoull would also take leading blanks, a sign or a "0x"
  // prefix.
  if (!allOf(text, length, base == 16 ? isHexDigit : isDecimalDigit)) return false;
  std::memcpy(digits, text, length);
  digits[length] = '\0';
  // strtoull signals overflow through errno but does not clear it on success, so an old value
  // would look like a failure.
  errno = 0;
  *value = strtoull(digits, nullptr, base);
  return errno == 0;
}

bool parseRange(const Token& token, uint64_t* start, uint64_t* end) noexcept {
  const char* dash = static_cast<const char*>(std::memchr(token.text, '-', token.length));
  if (dash == nullptr) return false;
  // The kernel writes each address with at least eight digits, so a mapping
  // that straddles 4 GiB has a start and an end of different widths.
  size_t startDigits = static_cast<size_t>(dash - token.text);
  // The 1 is the dash: "00400000-0040b000" has 17 characters with the dash at 8, which leaves 8
  // digits for the end.
  size_t endDigits = token.length - startDigits - 1;
  if (startDigits > kMaxHexDigits || endDigits > kMaxHexDigits) return false;
  return parseNumber(token.text, startDigits, 16, start) &&
         parseNumber(dash + 1, endDigits, 16, end);
}

// Appends text without its line feeds.
void appendPath(util::BStringBuffer* path, const char* text) noexcept {
  for (; *text != '\0'; ++text) {
    if (*text != '\n') path->append(*text);
  }
}

ProcMaps::Mapping* endRecord(ProcMaps::Mapping* out) noexcept {
  *out = {ProcMaps::ALL_ONES, ProcMaps::ALL_ONES, ProcMaps::ALL_ONES_FLAGS, nullptr};
  return out;
}

// lastEnd must be copied into the record before it is set to all ones, which ends the walk. If the
// very first line is malformed, start is 0.
ProcMaps::Mapping* errorRecord(ProcMaps::Mapping* out, ProcMaps* it) noexcept {
  *out = {it->lastEnd, ProcMaps::ALL_ONES, ProcMaps::ALL_ONES_FLAGS, it->pathBuffer};
  it->lastEnd = ProcMaps::ALL_ONES;
  return out;
}

bool endsLine(const char* chunk) noexcept {
  size_t length = std::strlen(chunk);
  return length > 0 && chunk[length - 1] == '\n';
}

// Reads the remaining pieces of a line longer than one chunk; their text
// belongs to the path.
void readRestOfLine(ProcMaps* it, char* chunk, bool keep) noexcept {
  // Each piece overwrites chunk, so the caller must have parsed the first piece already. A last
  // line without a line feed ends the loop through the null result.
  while (fgets(chunk, kLineChunk, it->file) != nullptr) {
    if (keep) appendPath(it->pathBuffer, chunk);
    if (endsLine(chunk)) return;
  }
}

}  // namespace

ProcMaps* ProcMaps::open(ProcMaps* it, bool withPaths, util::BStringBuffer* pathBuffer) noexcept {
  FILE* stream = nullptr;
  if (!mapsUnavailable.load(std::memory_order_relaxed)) {
    stream = fopen(kMapsFile, "re");
    // Other failures, such as too many open files, may pass, so they leave the flag alone and a
    // later open tries again.
    if (stream == nullptr && (errno == EACCES || errno == ENOENT)) {
      mapsUnavailable.store(true, std::memory_order_relaxed);
    }
  }
  return openStream(it, stream, withPaths, pathBuffer);
}

ProcMaps* ProcMaps::openStream(ProcMaps* it, FILE* stream, bool withPaths,
                               util::BStringBuffer* pathBuffer) noexcept {
  it->lastEnd = 0;
  it->file = stream;
  it->withPaths = withPaths ? 1 : 0;
  it->pathBuffer = pathBuffer;
  return it;
}

void ProcMaps::close(ProcMaps* it) noexcept {
  if (it->file != nullptr) {
    fclose(it->file);
    // With the pointer cleared, a second close does nothing and next gives the end record.
    it->file = nullptr;
  }
}

bool ProcMaps::unavailable() noexcept {
  return mapsUnavailable.load(std::memory_order_relaxed);
}

// Reads four characters, a length parseLine has checked beforehand. "r-xp" gives 0x0400 + 0x1000 +
// 0x0020 = 0x1420.
uint32_t ProcMaps::parsePermissions(const char* permissions) noexcept {
  uint32_t flags = 0;
  if (permissions[0] != '-') flags |= READABLE;
  if (permissions[1] != '-') flags |= WRITABLE;
  if (permissions[2] != '-') flags |= EXECUTABLE;
  if (permissions[3] != 's') flags |= PRIVATE;
  return flags;
}

bool ProcMaps::accepts(const ProcMaps* it, const Mapping* mapping) noexcept {
  if (mapping->end <= mapping->start) return false;
  if (it->withPaths) return true;
  // Without paths only 0x0022 passes. A private file mapping gives 0x0062 and a shared anonymous
  // one 0x0002, so both are skipped.
  uint32_t kind = mapping->flags & (PARSED | PRIVATE | FILE_BACKED);
  return kind == (PARSED | PRIVATE);
}

bool ProcMaps::parseLine(Mapping* out, const char* line, bool withPaths,
                         util::BStringBuffer* pathBuffer) noexcept {
  const char* p = line;
  Token range, permissions, offset, device, inode;
  if (!nextToken(p, &range) || !parseRange(range, &out->start, &out->end)) return false;
  if (!nextToken(p, &permissions) || permissions.length != 4) return false;
  // Offset and device must be present but their values are not used.
  if (!nextToken(p, &offset) || !nextToken(p, &device) || !nextToken(p, &inode)) return false;
  uint64_t inodeNumber;
  if (!parseNumber(inode.text, inode.length, 10, &inodeNumber)) return false;
  out->flags = parsePermissions(permissions.text) | PARSED | (inodeNumber != 0 ? FILE_BACKED : 0);
  out->path = withPaths ? pathBuffer : nullptr;
  if (pathBuffer != nullptr) {
    pathBuffer->setLength(0);
    if (withPaths) {
      while (isSeparator(*p)) ++p;
      appendPath(pathBuffer, p);
    }
  }
  return true;
}

ProcMaps::Mapping* ProcMaps::next(Mapping* out, ProcMaps* it) noexcept {
  if (mapsUnavailable.load(std::memory_order_relaxed) || it->file == nullptr ||
      it->lastEnd == ALL_ONES) {
    return endRecord(out);
  }
  char chunk[kLineChunk];
  for (;;) {
    if (fgets(chunk, sizeof chunk, it->file) == nullptr) {
      it->lastEnd = ALL_ONES;
      return endRecord(out);
    }
    // Must be worked out before readRestOfLine overwrites chunk.
    bool whole = endsLine(chunk);
    bool keepPath = it->withPaths && it->pathBuffer != nullptr;
    if (!parseLine(out, chunk, it->withPaths, it->pathBuffer)) {
      if (!whole) readRestOfLine(it, chunk, false);
      return errorRecord(out, it);
    }
    // The rest is consumed even if the record is then skipped, so that the next read starts on a
    // new line.
    if (!whole) readRestOfLine(it, chunk, keepPath);
    if (!accepts(it, out)) continue;
    // Touching mappings are fine: after an end of 0x5000, a start of 0x5000 passes and 0x4000 is
    // an error.
    if (it->lastEnd > out->start) {
      if (it->withPaths && it->pathBuffer != nullptr) {
        it->pathBuffer->setLength(0);
        it->pathBuffer->append(kFileChanged);
      }
      return errorRecord(out, it);
    }
    it->lastEnd = out->end;
    return out;
  }
}

}  // namespace qkrn::os

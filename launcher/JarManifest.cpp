/*
 * Finds a jar's Main-Class by working backwards through the zip structure: the end record near the
 * end of the file locates the central directory, whose manifest record locates the local header,
 * behind which the data lies. The data is taken as stored or inflated in one go, and mainClassOf
 * then parses the text. Offsets and lengths from the file are compared with the directory's bounds
 * before they are used. The outcome is set to kCorrupt before parsing starts, so each early return
 * after that point reports a damaged jar.
 */
#include "launcher/JarManifest.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qvm::launcher {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr const char* kManifestName = "META-INF/MANIFEST.MF";
// A manifest larger than this is taken as damage, not read.
constexpr std::uint64_t kManifestLimit = 64u << 20;

// Zip fields are little-endian and need not be aligned, so they are put together byte by byte: 50
// 4b reads as 0x4b50.
std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(u16(p)) | (static_cast<std::uint32_t>(u16(p + 2)) << 16);
}

class File {
 public:
  explicit File(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // pread may return fewer bytes than asked, so the loop goes on until the buffer is full. End of
  // file counts as failure, and a partly filled buffer must not be used.
  bool readAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
      const ssize_t n = ::pread(fd_, bytes, length, static_cast<off_t>(offset));
      if (n <= 0) return false;
      bytes += n;
      length -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

bool inflateAll(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
  z_stream z{};
  // The negative window size selects raw deflate, the form zip members have, without a zlib header
  // or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // A single call with Z_FINISH reaches Z_STREAM_END only when the whole stream fits in out, which
  // the caller has sized to the declared length; a shorter stream fails on total_out.
  const int status = inflate(&z, Z_FINISH);
  const bool ok = status == Z_STREAM_END && z.total_out == out.size();
  inflateEnd(&z);
  return ok;
}

}  // namespace

std::string mainClassOf(const std::string& manifest) {
  // Lines end in CR LF, LF or CR; a line starting with a space continues the
  // one before; the main section ends at the first empty line.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < manifest.size()) {
    std::size_t end = manifest.find_first_of("\r\n", at);
    if (end == std::string::npos) end = manifest.size();
    std::string line = manifest.substr(at, end - at);
    at = end;
    if (at < manifest.size()) {
      // CR LF has to be skipped as one ending: taken as two, it would yield an empty line and end
      // the section early.
      at += manifest[at] == '\r' && at + 1 < manifest.size() && manifest[at + 1] == '\n' ? 2 : 1;
    }
    if (line.empty()) break;
    if (line[0] == ' ' && !lines.empty()) {
      // Only the one leading space goes: "Main-Class: com.Ap" followed by " p" becomes
      // "Main-Class: com.App".
      lines.back() += line.substr(1);
    } else {
      lines.push_back(line);
    }
  }
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The name must fill exactly the ten characters before the first colon, so "Main-Class-Path:"
    // does not match.
    if (colon == std::strlen("Main-Class") &&
        ::strncasecmp(line.c_str(), "Main-Class", colon) == 0) {
      std::size_t start = colon + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      std::size_t stop = line.size();
      while (stop > start && (line[stop - 1] == ' ' || line[stop - 1] == '\t')) --stop;
      // The first match decides, even with an empty value, which readJarMainClass reports as
      // kNoMainClass.
      return line.substr(start, stop - start);
    }
  }
  return "";
}

JarMainClass readJarMainClass(const char* path) {
  JarMainClass result;
  File file(path);
  struct stat st {};
  if (!file.isOpen() || ::fstat(file.fd(), &st) != 0) {
    result.outcome = JarMainClass::Outcome::kUnreadable;
    return result;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  result.outcome = JarMainClass::Outcome::kCorrupt;
  if (size < 22) return result;
  // The comment behind the 22-byte end record has a 16-bit length, so the record starts within the
  // last 65557 bytes.
  const std::uint64_t tailLength = size < 22 + 0xFFFF ? size : 22 + 0xFFFF;
  std::vector<std::uint8_t> tail(tailLength);
  // A directory can get this far, since it opens read-only; reading it fails and leaves kCorrupt.
  if (!file.readAt(size - tailLength, tail.data(), tail.size())) return result;
  std::int64_t end = -1;
  for (std::int64_t i = static_cast<std::int64_t>(tailLength) - 22; i >= 0; --i) {
    if (u32(&tail[i]) == kEndSignature) {
      end = i;
      break;
    }
  }
  if (end < 0) return result;
  const std::uint8_t* e = &tail[static_cast<std::size_t>(end)];
  const std::uint64_t centralLength = u32(e + 12);
  const std::uint64_t centralOffset = u32(e + 16);
  const std::uint64_t endOffset = size - tailLength + static_cast<std::uint64_t>(end);
  if (centralOffset + centralLength > endOffset) return result;
  std::vector<std::uint8_t> central(centralLength);
  if (!file.readAt(centralOffset, central.data(), central.size())) return result;
  const std::size_t nameLength = std::strlen(kManifestName);
  for (std::uint64_t at = 0; at + 46 <= centralLength;) {
    const std::uint8_t* r = &central[at];
    if (u32(r) != kCentralSignature) return result;
    const std::uint64_t recordLength = 46u + u16(r + 28) + u16(r + 30) + u16(r + 32);
    if (at + recordLength > centralLength) return result;
    if (u16(r + 28) == nameLength &&
        ::strncasecmp(reinterpret_cast<const char*>(r + 46), kManifestName, nameLength) == 0) {
      const std::uint16_t method = u16(r + 10);
      const std::uint64_t csize = u32(r + 20), usize = u32(r + 24), local = u32(r + 42);
      std::uint8_t header[30];
      if (usize > kManifestLimit || csize > kManifestLimit || local + 30 > centralOffset ||
          !file.readAt(local, header, sizeof header) || u32(header) != kLocalSignature) {
        return result;
      }
      // The local header has its own name and extra lengths, which may differ from the central
      // record's, so the start of the data is computed from them.
      const std::uint64_t data = local + 30 + u16(header + 26) + u16(header + 28);
      if (data + csize > centralOffset) return result;
      std::vector<std::uint8_t> stored(csize);
      if (!file.readAt(data, stored.data(), stored.size())) return result;
      std::vector<std::uint8_t> bytes;
      if (method == 0) {
        bytes.swap(stored);
      } else if (method == 8) {
        bytes.resize(usize);
        // An empty member skips inflating, because data() of an empty vector may be null and
        // inflate refuses a null output.
        if (usize > 0 && !inflateAll(stored, bytes)) return result;
      } else {
        return result;
      }
      result.mainClass = mainClassOf(std::string(bytes.begin(), bytes.end()));
      result.outcome = result.mainClass.empty() ? JarMainClass::Outcome::kNoMainClass
                                                : JarMainClass::Outcome::kFound;
      return result;
    }
    at += recordLength;
  }
  // A jar without a manifest is "corrupt" to java's launcher.
  return result;
}

}  // namespace qvm::launcher

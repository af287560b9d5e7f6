/*
 * Parses an object file held in memory and throws OmfError, with the file offset, at the first
 * thing that breaks the format. Reader splits the bytes into modules and checksummed record
 * frames; each frame's contents go to a Payload, a cursor that refuses to read past them. The
 * record methods append to one OmfModule and check numbers against what earlier records defined,
 * so names must precede the segments that use them, and segments their publics, data and lines.
 * References that may point forward wait for finishModule, which runs at the end record.
 */
#include "aot/omf/OmfReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "aot/omf/OmfFormat.h"

namespace qvm::omf {

namespace {

std::string hex(uint32_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << v;
  return out.str();
}

std::string recordName(uint8_t type) {
  switch (type) {
    case kComment:
      return "CommentRecord";
    case kExternals:
      return "ExternalsRecord";
    case kPublic:
      return "PublicRecord";
    case kLineNumbers:
      return "LineNumbersRecord";
    case kNames:
      return "NamesRecord";
    case kData:
      return "DataRecord";
    case kModuleHeader:
      return "ModuleHeaderRecord";
    case kSegment:
      return "SegmentRecord";
    case kModuleEnd:
      return "ModuleEndRecord";
    case kExportTable:
      return "ExportTableRecord";
    case kImport:
      return "ImportRecord";
    case kString:
      return "StringRecord";
    case kFixups:
      return "FixupRecord";
    default:
      return "record " + hex(type);
  }
}

// The fields of one payload, each read inside it.
class Payload {
 public:
  // fileOffset is where the payload's first byte lies in the file, so that errors name file
  // offsets and not payload offsets. The file name is kept by reference and must outlive the
  // cursor.
  Payload(const std::string& file, std::span<const uint8_t> bytes, int64_t fileOffset, uint8_t type)
      : file_(file), bytes_(bytes), base_(fileOffset), type_(type) {}

  // Reports the cursor's present position, which after a read is the byte behind the field. Where
  // the error should point at the field itself, the caller saves position() before reading and
  // uses failAt.
  [[noreturn]] void fail(const std::string& reason) const {
    throw OmfError(file_, base_ + static_cast<int64_t>(at_), recordName(type_) + ": " + reason);
  }
  [[noreturn]] void failAt(size_t at, const std::string& reason) const {
    throw OmfError(file_, base_ + static_cast<int64_t>(at), recordName(type_) + ": " + reason);
  }
  size_t position() const { return at_; }
  int64_t fileOffset() const { return base_ + static_cast<int64_t>(at_); }
  // Cannot wrap: each read checks its length before moving, so at_ never passes the end.
  size_t left() const { return bytes_.size() - at_; }
  bool atEnd() const { return at_ == bytes_.size(); }
  void need(size_t n, const char* what) const {
    if (left() < n) {
      fail(std::string("truncated ") + what + ": " + std::to_string(n) + " bytes needed, " +
           std::to_string(left()) + " left");
    }
  }
  uint8_t u8(const char* what) {
    need(1, what);
    return bytes_[at_++];
  }
  uint16_t u16(const char* what) {
    need(2, what);
    uint16_t v = static_cast<uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  uint32_t u32(const char* what) {
    need(4, what);
    uint32_t v = 0;
    // The cast comes before the shift because a byte of 0x80 or more shifted left by 24 would not
    // fit a signed int.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return v;
  }
  // Reads a number of one or two bytes. A first byte below 0x80 is the number itself; otherwise
  // its low seven bits are the high part and the second byte the low part, so 0x81 0x05 gives 1 *
  // 256 + 5 = 261. The largest value is 32767.
  int32_t index(const char* what) {
    size_t start = at_;
    uint8_t first = u8(what);
    if (first < 0x80) return first;
    uint8_t second = u8(what);
    int32_t v = (first - 0x80) * 256 + second;
    // A number below 128 must take the one-byte form, so each number has a single encoding: 0x80
    // 0x05 would mean 5 and is refused.
    if (v < 0x80)
      failAt(start, std::string(what) + ": index " + std::to_string(v) + " written in two bytes");
    return v;
  }
  std::string chars(size_t n, const char* what) {
    need(n, what);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return s;
  }
  std::string name8(const char* what) { return chars(u8(what), what); }
  std::string name16(const char* what) {
    uint16_t n = u16(what);
    if (n > 0xF800) fail(std::string(what) + ": name of " + std::to_string(n) + " characters");
    return chars(n, what);
  }
  std::string cstring(const char* what) {
    // The search stops at the payload's end, so a missing terminator is an error and does not run
    // into the checksum or the next record.
    const uint8_t* start = bytes_.data() + at_;
    const void* nul = std::memchr(start, 0, left());
    if (nul == nullptr) fail(std::string("unterminated ") + what);
    size_t n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
    std::string s(reinterpret_cast<const char*>(start), n);
    // Steps over the terminator too, which the returned string leaves out.
    at_ += n + 1;
    return s;
  }
  // Takes the remaining bytes as a view into the file's buffer, without a copy; the cursor is then
  // at the end.
  std::span<const uint8_t> rest() {
    std::span<const uint8_t> r = bytes_.subspan(at_);
    at_ = bytes_.size();
    return r;
  }
  // Called after the last field of a fixed layout, so that surplus bytes are an error and are not
  // silently dropped.
  void end() const {
    if (!atEnd()) fail(std::to_string(left()) + " bytes after the last field");
  }

 private:
  const std::string& file_;
  std::span<const uint8_t> bytes_;
  int64_t base_;
  uint8_t type_;
  size_t at_ = 0;
};

// Reads one file, once: at_ moves forward over the whole buffer. The two sets at the bottom serve
// both modules, which is why their keys include the module's file offset. The bytes and the file
// name are borrowed and must stay alive until read() returns.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  OmfFile read() {
    OmfFile result;
    result.path = file_;
    if (bytes_.empty()) fail(0, "empty file: no module");
    while (at_ < bytes_.size()) {
      if (result.modules.size() == 2) fail(at_, "a third module (a file holds one or two)");
      // The number of modules read so far, 0 or 1, tells readHeader which kind of module must come
      // next.
      result.modules.push_back(readModule(result.modules.size()));
    }
    return result;
  }

 private:
  [[noreturn]] void fail(size_t at, const std::string& reason) const {
    throw OmfError(file_, static_cast<int64_t>(at), reason);
  }

  // Reads one module from its prefix to its end record and leaves at_ on the byte behind it, where
  // the next module would begin. Each frame is checked for size and checksum before its payload is
  // interpreted.
  OmfModule readModule(size_t ordinal) {
    OmfModule m;
    m.fileOffset = static_cast<int64_t>(at_);
    if (bytes_.size() - at_ < static_cast<size_t>(kPrefixSize)) {
      fail(at_, "truncated module prefix");
    }
    if (std::memcmp(bytes_.data() + at_, kMagic, 4) != 0) fail(at_, "no \"QOMF\" module prefix");
    uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= static_cast<uint32_t>(bytes_[at_ + 4 + i]) << (8 * i);
    // Only the exact version is accepted, older and newer ones alike being refused; the error
    // points at the version field, 4 bytes into the prefix.
    if (version != kVersion) {
      fail(at_ + 4, "format version " + std::to_string(version) + " (this reader reads " +
                        std::to_string(kVersion) + ")");
    }
    at_ += kPrefixSize;
    bool first = true;
    int32_t dataSegment = 0;  // of the last DataRecord, for its fixups
    // True while the previous record was data or a fixup list that continues it; a FixupRecord
    // names no segment itself and relies on this.
    bool lastWasData = false;
    while (true) {
      if (at_ >= bytes_.size()) fail(at_, "module without ModuleEndRecord");
      size_t start = at_;
      // The smallest record is 6 bytes: the 5-byte frame header and a checksum with no payload.
      if (bytes_.size() - at_ < static_cast<size_t>(kFrameHeader) + 1) {
        fail(at_, "truncated record frame");
      }
      uint8_t type = bytes_[at_];
      uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(bytes_[at_ + 1 + i]) << (8 * i);
      // Must come before the next test, where length - 1 would wrap to a huge number for 0.
      if (length == 0) fail(start, recordName(type) + ": length 0 leaves no checksum byte");
      if (length - 1 >= static_cast<uint32_t>(kMaxPayload)) {
        fail(start, recordName(type) + ": payload of " + std::to_string(length - 1) +
                        " bytes (the limit is " + std::to_string(kMaxPayload - 1) + ")");
      }
      // The subtraction cannot wrap, since at least 6 bytes were found to be left above.
      if (length > bytes_.size() - at_ - kFrameHeader) {
        fail(start, recordName(type) + ": length " + std::to_string(length) +
                        " runs past the end of the file");
      }
      size_t total = kFrameHeader + length;
      uint32_t sum = 0;
      for (size_t i = 0; i < total; ++i) sum += bytes_[at_ + i];
      if ((sum & 0xFF) != 0) {
        uint8_t stored = bytes_[at_ + total - 1];
        // Works out the checksum byte that would make the sum 0 modulo 256, for the message only.
        // With a sum of 0x105 and a stored byte of 0x20 it is 0x20 - 0x105, which is 0x1B in 8
        // bits.
        uint8_t wanted = static_cast<uint8_t>(stored - sum);
        fail(at_ + total - 1, recordName(type) + ": checksum " + hex(stored) + " where " +
                                  hex(wanted) + " makes the record sum 0");
      }
      // The length counts the checksum, so the payload is one byte shorter.
      std::span<const uint8_t> payload = bytes_.subspan(at_ + kFrameHeader, length - 1);
      at_ += total;
      Payload p(file_, payload, static_cast<int64_t>(start + kFrameHeader), type);
      if (first) {
        if (type != kModuleHeader) fail(start, "the first record is " + recordName(type));
        first = false;
      } else if (type == kModuleHeader) {
        fail(start, "a second ModuleHeaderRecord in one module");
      }
      // Keeps the order of the records, which the separate lists of the module lose.
      m.recordTypes.push_back(type);
      bool isData = false;
      switch (type) {
        case kModuleHeader:
          readHeader(p, m, ordinal);
          break;
        case kComment:
          readComment(p, m);
          break;
        case kNames:
          while (!p.atEnd()) m.names.push_back(p.name8("name"));
          break;
        case kSegment:
          readSegment(p, m);
          break;
        case kExternals:
          while (!p.atEnd()) {
            OmfExternal e;
            e.name = p.name16("external name");
            int32_t t = p.index("external type");
            if (t != 0) p.fail("external type " + std::to_string(t) + " (always 0)");
            m.externals.push_back(std::move(e));
          }
          break;
        case kImport:
          readImport(p, m);
          break;
        case kString:
          readString(p, m);
          break;
        case kPublic:
          readPublic(p, m);
          break;
        case kData:
          // The segment is remembered for the FixupRecords that may follow at once.
          dataSegment = readData(p, m);
          isData = true;
          break;
        case kFixups:
          if (!lastWasData) p.fail("not right after a DataRecord");
          readFixups(p, m, dataSegment);
          isData = true;  // a long list continues in the next FixupRecord
          break;
        case kLineNumbers:
          readLines(p, m);
          break;
        case kExportTable:
          readExports(p, m);
          break;
        case kModuleEnd:
          // The end record has no payload. at_ already lies behind it, so finishModule is given
          // the record's start for its messages.
          p.end();
          finishModule(m, start);
          return m;
        default:
          // An unknown type is an error even when its frame is sound; no record is skipped.
          fail(start, "unknown record type " + hex(type));
      }
      lastWasData = isData;
    }
  }

  void readHeader(Payload& p, OmfModule& m, size_t ordinal) {
    uint8_t flag = p.u8("flag");
    if (flag != 0) p.fail("flag " + std::to_string(flag) + " (always 0)");
    m.kind = p.u8("module kind");
    if (m.kind != kClassModule && m.kind != kStackTraceModule) {
      p.fail("module kind " + std::to_string(m.kind));
    }
    // Order of the file: the class module comes first, and a second module, if there is one, must
    // be the stack-trace module.
    if (ordinal == 0 && m.kind != kClassModule) p.fail("the first module is no class module");
    if (ordinal == 1 && m.kind != kStackTraceModule) {
      p.fail("the second module is no stack-trace module");
    }
    m.sourceName = p.cstring("source name");
    m.className = p.cstring("class name");
    m.linkName = p.cstring("link name");
    // These five bytes must match exactly; the position is saved before each so that the error
    // names the byte that differs.
    static constexpr uint8_t kFixed[5] = {11, 0, 1, 3, 0};
    for (uint8_t want : kFixed) {
      size_t at = p.position();
      uint8_t got = p.u8("header constant");
      if (got != want) {
        p.failAt(at, "header byte " + std::to_string(got) + " where " + std::to_string(want));
      }
    }
    m.target = p.u8("target");
    if (m.target != 1 && m.target != 2) p.fail("target " + std::to_string(m.target));
    p.end();
  }

  void readComment(Payload& p, OmfModule& m) {
    OmfComment c;
    uint8_t attributes = p.u8("attributes");
    if (attributes != 0) p.fail("attributes " + std::to_string(attributes));
    c.commentClass = p.u8("comment class");
    c.subtype = p.u8("subtype");
    // Two forms are accepted: class 0 subtype 0 is a text with an 8-bit length and a closing 0,
    // class 0xA0 subtype 2 a symbol with a 16-bit length between a zero byte and a zero u16. Other
    // pairs are refused.
    if (c.commentClass == 0 && c.subtype == 0) {
      c.text = p.name8("banner");
      if (p.u8("banner end") != 0) p.fail("banner not followed by 0");
    } else if (c.commentClass == 0xA0 && c.subtype == 2) {
      if (p.u8("export mark") != 0) p.fail("export mark not 0");
      c.text = p.name16("exported symbol");
      if (p.u16("export end") != 0) p.fail("export comment not ended by u16 0");
    } else {
      p.fail("comment class " + hex(c.commentClass) + " subtype " + std::to_string(c.subtype));
    }
    p.end();
    m.comments.push_back(std::move(c));
  }

  void readSegment(Payload& p, OmfModule& m) {
    OmfSegment s;
    s.name = p.cstring("segment name");
    size_t at = p.position();
    s.namesEntry = p.index("names entry");
    // Checked against the names read so far, so the NamesRecord must come before the segments that
    // use it. Numbers start at 1.
    if (s.namesEntry < 1 || s.namesEntry > static_cast<int32_t>(m.names.size())) {
      p.failAt(at, "names entry " + std::to_string(s.namesEntry) + " of " +
                       std::to_string(m.names.size()));
    }
    at = p.position();
    s.segmentClass = p.u8("segment class");
    // The range test admits kDebug, which lies between the accepted classes, so it is excluded by
    // name.
    if (s.segmentClass < kCode || s.segmentClass > kStackTrace || s.segmentClass == kDebug) {
      p.failAt(at, "segment class " + std::to_string(s.segmentClass));
    }
    at = p.position();
    s.size = p.u32("segment size");
    // The limit is 1 GiB. For a BSS segment, whose size has no contents in the file to be measured
    // against, it is the only bound.
    if (s.size > 0x40000000u) p.failAt(at, "segment size " + std::to_string(s.size));
    // The bytes of a segment with contents come from the file's DataRecords:
    // one larger than the file is a lie (and is not given memory).
    if (s.segmentClass != kBss && s.size > bytes_.size()) {
      p.failAt(at, "segment size " + std::to_string(s.size) + " exceeds the file's " +
                       std::to_string(bytes_.size()) + " bytes");
    }
    at = p.position();
    s.alignmentPower = p.u8("alignment");
    // Power 12 is an alignment of 4096 bytes, the largest accepted.
    if (s.alignmentPower > 12) p.failAt(at, "alignment power " + std::to_string(s.alignmentPower));
    p.end();
    // written holds one flag per byte of the segment, by which readData finds bytes given twice
    // and readFixups fields that no data filled. A BSS segment keeps both lists empty, so nothing
    // may index them; readData refuses such a segment first.
    if (s.segmentClass != kBss) {
      s.bytes.assign(s.size, 0);
      s.written.assign(s.size, 0);
    }
    m.segments.push_back(std::move(s));
  }

  // An import describes the external read last, so it must follow that external's record before
  // another ExternalsRecord adds entries. In a record of several externals only the last one can
  // get an import.
  void readImport(Payload& p, OmfModule& m) {
    if (m.externals.empty()) p.fail("no external entry before it");
    if (m.externals.back().import.has_value()) p.fail("a second import of one external");
    OmfImport i;
    i.component = p.cstring("component");
    if (i.component.empty()) p.fail("empty component name");
    i.classHash = p.u32("class hash");
    i.classLinkName = p.cstring("class link name");
    // The hash is computed again from the link name and must agree with the stored one; for the
    // name "AB" it is 31 * 65 + 66 = 2081.
    uint32_t hash = nameHash(reinterpret_cast<const uint8_t*>(i.classLinkName.data()),
                             static_cast<int32_t>(i.classLinkName.size()));
    if (hash != i.classHash) {
      p.fail("class hash " + hex(i.classHash) + " of \"" + i.classLinkName + "\" is " + hex(hash));
    }
    if (p.u32("import version") != 1) p.fail("import version not 1");
    i.exportIndex = p.u32("export index");
    i.memberKind = p.u8("member kind");
    if (i.memberKind != kImportData && i.memberKind != kImportCode && i.memberKind != kImportType) {
      p.fail("member kind " + std::to_string(i.memberKind));
    }
    i.symbol = p.cstring("symbol");
    p.end();
    m.externals.back().import = std::move(i);
  }

  void readString(Payload& p, OmfModule& m) {
    OmfString s;
    s.kind = p.u8("string kind");
    uint32_t count = p.u32("character count");
    if (s.kind == kTypeName8) {
      if (count != p.left())
        p.fail(std::to_string(count) + " characters in " + std::to_string(p.left()) + " bytes");
      s.bytes = p.chars(count, "characters");
    } else if (s.kind == kLiteral16) {
      // The product is taken in 64 bits: in 32 bits a count of 0x80000000 would double to 0 and
      // match an empty payload. The count is in units, so 3 units need 6 bytes.
      if (static_cast<uint64_t>(count) * 2 != p.left()) {
        p.fail(std::to_string(count) + " 16-bit units in " + std::to_string(p.left()) + " bytes");
      }
      for (uint32_t i = 0; i < count; ++i) s.units.push_back(static_cast<char16_t>(p.u16("unit")));
    } else {
      p.fail("string kind " + std::to_string(s.kind));
    }
    p.end();
    m.strings.push_back(std::move(s));
  }

  // Reads a segment number and checks it against the segments defined so far, so callers can index
  // m.segments with the result minus 1.
  int32_t segmentIndex(Payload& p, const OmfModule& m, const char* what) {
    size_t at = p.position();
    int32_t s = p.index(what);
    if (s < 1 || s > static_cast<int32_t>(m.segments.size())) {
      p.failAt(at, std::string(what) + " " + std::to_string(s) + " of " +
                       std::to_string(m.segments.size()) + " segments");
    }
    return s;
  }

  void readPublic(Payload& p, OmfModule& m) {
    OmfPublic pub;
    pub.segment = segmentIndex(p, m, "segment");
    pub.name = p.name16("symbol");
    if (pub.name.empty()) p.fail("empty symbol");
    size_t at = p.position();
    pub.offset = p.u32("offset");
    // An offset equal to the size is allowed: a symbol may mark the end of its segment.
    if (pub.offset > m.segments[static_cast<size_t>(pub.segment - 1)].size) {
      p.failAt(at, "offset " + std::to_string(pub.offset) + " past segment " +
                       std::to_string(pub.segment) + " of " +
                       std::to_string(m.segments[static_cast<size_t>(pub.segment - 1)].size) +
                       " bytes");
    }
    at = p.position();
    pub.kind = p.u8("symbol kind");
    if (pub.kind != kPublicData && pub.kind != kPublicCode && pub.kind != kPublicClass &&
        pub.kind != kPublicAbsent) {
      p.failAt(at, "symbol kind " + std::to_string(pub.kind));
    }
    // Only this kind carries the extra field; for the others the payload must end after the kind
    // byte.
    if (pub.kind == kPublicClass) pub.classHash = p.u32("class hash");
    p.end();
    // Names must be unique within a module, but both modules of a file may define the same one.
    if (!publicNames_.insert({m.fileOffset, pub.name}).second) {
      p.failAt(0, "symbol \"" + pub.name + "\" defined twice");
    }
    m.publics.push_back(std::move(pub));
  }

  // Copies the record's bytes into their segment and returns the segment's number, which
  // readModule passes to the fixups behind it.
  int32_t readData(Payload& p, OmfModule& m) {
    int32_t s = segmentIndex(p, m, "segment");
    OmfSegment& seg = m.segments[static_cast<size_t>(s - 1)];
    size_t at = p.position();
    uint32_t offset = p.u32("offset");
    std::span<const uint8_t> data = p.rest();
    if (seg.segmentClass == kBss) p.failAt(0, "data for BSS segment " + std::to_string(s));
    if (data.empty()) p.failAt(at, "no data bytes");
    // Written as a subtraction after the first test has shown that it cannot wrap. In a segment of
    // 100 bytes, offset 96 leaves room for 4 bytes.
    if (offset > seg.size || data.size() > seg.size - offset) {
      p.failAt(at, std::to_string(data.size()) + " bytes at offset " + std::to_string(offset) +
                       " past segment " + std::to_string(s) + " of " + std::to_string(seg.size) +
                       " bytes");
    }
    // Data may arrive in pieces and in any order, but each byte only once. The pieces need not
    // cover the segment: bytes not written stay 0.
    for (size_t i = 0; i < data.size(); ++i) {
      if (seg.written[offset + i]) {
        p.failAt(at, "data at offset " + std::to_string(offset + i) + " of segment " +
                         std::to_string(s) + " written twice");
      }
      seg.written[offset + i] = 1;
      seg.bytes[offset + i] = data[i];
    }
    return s;
  }

  // Reads the fields to patch in the segment of the DataRecord before it. Here the place and the
  // kinds are checked; whether the target number exists is left to finishModule, as later records
  // may still add externals or strings.
  void readFixups(Payload& p, OmfModule& m, int32_t segment) {
    if (p.left() % kFixupEntrySize != 0 || p.atEnd()) {
      p.fail(std::to_string(p.left()) + " bytes are no whole number of 10-byte entries");
    }
    const OmfSegment& seg = m.segments[static_cast<size_t>(segment - 1)];
    while (!p.atEnd()) {
      OmfFixup f;
      f.fileOffset = p.fileOffset();
      size_t at = p.position();
      f.kind = p.u8("fixup kind");
      f.segment = segment;
      int32_t size = fixupFieldSize(f.kind);
      if (size == 0) p.failAt(at, "unknown fixup kind " + std::to_string(f.kind));
      f.offset = p.u32("offset");
      // The whole field must fit: in a segment of 100 bytes an 8-byte field may start at 92 at the
      // latest.
      if (f.offset > seg.size || static_cast<uint32_t>(size) > seg.size - f.offset) {
        p.failAt(at, "a " + std::to_string(size) + "-byte field at offset " +
                         std::to_string(f.offset) + " past segment " + std::to_string(segment) +
                         " of " + std::to_string(seg.size) + " bytes");
      }
      // Each byte of the field must have come from some DataRecord of this segment read so far,
      // not necessarily the last one.
      for (int32_t i = 0; i < size; ++i) {
        if (!seg.written[f.offset + static_cast<uint32_t>(i)]) {
          p.failAt(at, "field at offset " + std::to_string(f.offset) + " of segment " +
                           std::to_string(segment) + " lies outside the written data");
        }
      }
      f.targetKind = p.u8("target kind");
      if (f.targetKind < kTargetSegment || f.targetKind > kTargetString) {
        p.failAt(at, "target kind " + std::to_string(f.targetKind));
      }
      bool wantsExternal = f.kind == 4 || f.kind == 9;
      bool wantsString = f.kind == 5 || f.kind == 6;
      if (wantsExternal && f.targetKind != kTargetExternal) {
        p.failAt(at, "fixup kind " + std::to_string(f.kind) + " to a target of kind " +
                         std::to_string(f.targetKind) + " (an external only)");
      }
      // Refuses a mismatch both ways: kinds 5 and 6 must name a string, and no other kind may.
      if (wantsString != (f.targetKind == kTargetString)) {
        p.failAt(at, "fixup kind " + std::to_string(f.kind) + " to a target of kind " +
                         std::to_string(f.targetKind));
      }
      f.index = p.u32("target index");
      if (f.index == 0) p.failAt(at, "target index 0 (numbers start at 1)");
      // Two fixups may not start at the same place of a segment, even when they lie in different
      // FixupRecords.
      if (!fixupPlaces_.insert({m.fileOffset, segment, f.offset}).second) {
        p.failAt(at, "two fixups at offset " + std::to_string(f.offset) + " of segment " +
                         std::to_string(segment));
      }
      m.fixups.push_back(f);
    }
  }

  void readLines(Payload& p, OmfModule& m) {
    if (p.u8("line mark") != 0) p.fail("line record not starting with 0");
    int32_t s = segmentIndex(p, m, "segment");
    const OmfSegment& seg = m.segments[static_cast<size_t>(s - 1)];
    if (seg.segmentClass != kCode)
      p.fail("line numbers of segment " + std::to_string(s) + ", which holds no code");
    if (p.atEnd()) p.fail("no entries");
    // An entry is 6 bytes, a u16 line and a u32 offset.
    if (p.left() % 6 != 0) p.fail(std::to_string(p.left()) + " bytes are no whole entries");
    while (!p.atEnd()) {
      OmfLine l;
      l.segment = s;
      l.line = p.u16("line");
      size_t at = p.position();
      l.offset = p.u32("offset");
      // Stricter than for publics: the offset must be that of a byte inside the segment, so its
      // size itself is refused.
      if (l.offset >= seg.size) {
        p.failAt(at, "offset " + std::to_string(l.offset) + " past segment " + std::to_string(s));
      }
      m.lines.push_back(l);
    }
  }

  void readExports(Payload& p, OmfModule& m) {
    if (m.exportTable.has_value()) p.fail("a second ExportTableRecord");
    OmfExportTable t;
    t.classHash = p.u32("class hash");
    t.classLinkName = p.cstring("class link name");
    uint32_t hash = nameHash(reinterpret_cast<const uint8_t*>(t.classLinkName.data()),
                             static_cast<int32_t>(t.classLinkName.size()));
    if (hash != t.classHash) p.fail("class hash " + hex(t.classHash) + " is not " + hex(hash));
    uint32_t count = p.u32("count");
    if (count == 0) p.fail("an empty export table");
    // Each symbol takes at least its terminator byte, so a count above the bytes left cannot be
    // true and is refused before the loop.
    if (count > p.left())
      p.fail(std::to_string(count) + " symbols in " + std::to_string(p.left()) + " bytes");
    // A symbol's place in the list is its export number, so the order must be kept.
    for (uint32_t i = 0; i < count; ++i) {
      t.symbols.push_back(p.cstring("export symbol"));
      if (t.symbols.back().empty()) p.fail("export " + std::to_string(i) + " is empty");
    }
    p.end();
    m.exportTable = std::move(t);
  }

  // The numbers every record used, against what the whole module defines.
  void finishModule(const OmfModule& m, size_t endOffset) {
    // A stack-trace module may have no segments.
    if (m.segments.empty() && m.kind == kClassModule)
      fail(endOffset, "class module without segments");
    for (const OmfFixup& f : m.fixups) {
      // The target kind chooses the list that the index counts into. readFixups has refused index
      // 0, so after the limit test index - 1 is a valid position in that list.
      size_t limit = f.targetKind == kTargetSegment    ? m.segments.size()
                     : f.targetKind == kTargetExternal ? m.externals.size()
                                                       : m.strings.size();
      if (f.index > limit) {
        fail(static_cast<size_t>(f.fileOffset),
             "FixupRecord: target " + std::to_string(f.index) + " of " + std::to_string(limit) +
                 (f.targetKind == kTargetSegment    ? " segments"
                  : f.targetKind == kTargetExternal ? " externals"
                                                    : " strings"));
      }
      if (f.targetKind == kTargetString) {
        // Only kinds 5 and 6 reach this point with a string target: 6 needs an 8-bit type name, 5
        // a 16-bit literal.
        uint8_t want = f.kind == 6 ? kTypeName8 : kLiteral16;
        if (m.strings[f.index - 1].kind != want) {
          fail(static_cast<size_t>(f.fileOffset), "FixupRecord: kind " + std::to_string(f.kind) +
                                                      " to string " + std::to_string(f.index) +
                                                      " of kind " +
                                                      std::to_string(m.strings[f.index - 1].kind));
        }
      }
      if (f.targetKind == kTargetSegment && m.segments[f.index - 1].segmentClass == kNull) {
        fail(static_cast<size_t>(f.fileOffset), "FixupRecord: target is a NULL segment");
      }
    }
    if (m.exportTable.has_value()) {
      // An exported symbol may be defined here or only referred to, so both lists count as known.
      std::set<std::string> known;
      for (const OmfPublic& p : m.publics) known.insert(p.name);
      for (const OmfExternal& e : m.externals) known.insert(e.name);
      for (const std::string& s : m.exportTable->symbols) {
        if (known.count(s) == 0) {
          fail(endOffset, "ExportTableRecord: \"" + s + "\" is neither public nor external here");
        }
      }
    }
  }

  std::span<const uint8_t> bytes_;
  const std::string& file_;
  size_t at_ = 0;
  // Module offset, segment and field offset of each fixup read.
  std::set<std::tuple<int64_t, int32_t, uint32_t>> fixupPlaces_;
  std::set<std::pair<int64_t, std::string>> publicNames_;
};

}  // namespace

// The message reads like "a.obj: offset 12: reason"; the parts are also kept apart for callers
// that want them singly.
OmfError::OmfError(const std::string& file, int64_t offset, const std::string& reason)
    : std::runtime_error(file + ": offset " + std::to_string(offset) + ": " + reason),
      file_(file),
      offset_(offset),
      reason_(reason) {}

// The buffer is needed only during the call, since segment contents and names are copied into the
// result.
OmfFile readOmf(std::span<const uint8_t> bytes, const std::string& fileName) {
  return Reader(bytes, fileName).read();
}

// Reads the whole file into memory first. Failures to open or read are reported as OmfError at
// offset 0; an empty file gets through here and is refused by Reader.
OmfFile readOmfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OmfError(path, 0, "cannot be opened");
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw OmfError(path, 0, "cannot be read");
  return readOmf(bytes, path);
}

}  // namespace qvm::omf

// Reads an object-module file ("QOMF", aot/omf/OmfFormat.h) and checks every
// record: the frame (length inside the file, checksum, payload below the
// limit), each field inside its payload with nothing left over, the order of
// modules and records, and every number a record uses (names, segments,
// externals, strings) against what the module defines. Data must lie inside
// its segment, not overlap and never land in a BSS segment; a fixup field
// must lie inside data written before it; targets must be of the kind the
// fixup kind takes; exported symbols must be the module's own.
//
// Bad input is refused with an `OmfError` naming the file, the byte offset
// and the reason ("C.obj: offset 97: checksum 0x12 where 0x13 makes the
// record sum 0"). The reader never reads outside the bytes it was given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvm::omf {

class OmfError : public std::runtime_error {
 public:
  OmfError(const std::string& file, int64_t offset, const std::string& reason);
  const std::string& file() const noexcept { return file_; }
  int64_t offset() const noexcept { return offset_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string file_;
  int64_t offset_;
  std::string reason_;
};

struct OmfSegment {
  std::string name;  // empty when absent
  int32_t namesEntry = 0;
  uint8_t segmentClass = 0;
  uint32_t size = 0;
  uint8_t alignmentPower = 0;
  // size bytes, zero where nothing was written; empty for BSS
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> written;  // 1 where a DataRecord wrote the byte
};

struct OmfImport {
  std::string component;
  uint32_t classHash = 0;
  std::string classLinkName;
  uint32_t exportIndex = 0;
  uint8_t memberKind = 0;
  std::string symbol;
};

struct OmfExternal {
  std::string name;
  std::optional<OmfImport> import;
};

struct OmfString {
  uint8_t kind = 0;
  std::string bytes;     // kind 1
  std::u16string units;  // kind 2
};

struct OmfPublic {
  int32_t segment = 0;
  std::string name;
  uint32_t offset = 0;
  uint8_t kind = 0;
  uint32_t classHash = 0;  // kind 5 only
};

struct OmfFixup {
  uint8_t kind = 0;
  int32_t segment = 0;  // of the DataRecord the FixupRecord follows
  uint32_t offset = 0;
  uint8_t targetKind = 0;
  uint32_t index = 0;
  int64_t fileOffset = 0;  // of the entry
};

struct OmfLine {
  int32_t segment = 0;
  uint16_t line = 0;
  uint32_t offset = 0;
};

struct OmfExportTable {
  uint32_t classHash = 0;
  std::string classLinkName;
  std::vector<std::string> symbols;
};

struct OmfComment {
  uint8_t commentClass = 0;
  uint8_t subtype = 0;
  std::string text;  // the banner, or the exported symbol
};

struct OmfModule {
  uint8_t kind = 0;  // 1 class module, 2 stack-trace module
  std::string sourceName;
  std::string className;
  std::string linkName;
  uint8_t target = 0;  // 1 IA-32, 2 x86-64
  std::vector<std::string> names;
  std::vector<OmfSegment> segments;  // segment n is segments[n - 1]
  std::vector<OmfExternal> externals;
  std::vector<OmfString> strings;
  std::vector<OmfPublic> publics;
  std::vector<OmfFixup> fixups;
  std::vector<OmfLine> lines;
  std::vector<OmfComment> comments;
  std::optional<OmfExportTable> exportTable;
  // Record types in file order (the frame's first byte).
  std::vector<uint8_t> recordTypes;
  int64_t fileOffset = 0;  // of the module's prefix
};

struct OmfFile {
  std::string path;
  std::vector<OmfModule> modules;
};

// The file's modules; throws OmfError on anything the format does not allow.
OmfFile readOmf(std::span<const uint8_t> bytes, const std::string& fileName);
OmfFile readOmfFile(const std::string& path);

}  // namespace qvm::omf

// The bytes of an object module ("QOMF" files): record codes, segment classes,
// fixup and target kinds, and the framing rules that the compiler's writer
// (compiler/be_386/formOMF) produces and the reader (aot/omf/OmfReader)
// checks. One definition for both sides.
#pragma once

#include <cstdint>

namespace qvm::omf {

// Every module begins with these four bytes and the u32 version.
inline constexpr uint8_t kMagic[4] = {'Q', 'O', 'M', 'F'};
inline constexpr uint32_t kVersion = 14;
inline constexpr int32_t kPrefixSize = 8;

// Record frame: u8 type, u32 length (payload plus checksum), payload, u8
// checksum making the record's byte sum 0 modulo 256.
inline constexpr int32_t kFrameHeader = 5;
// Payloads stay below this many bytes.
inline constexpr int32_t kMaxPayload = 0xC800;

enum RecordType : uint8_t {
  kComment = 0x88,
  kExternals = 0x8C,
  kPublic = 0x91,
  kLineNumbers = 0x95,
  kNames = 0x96,
  kData = 0xA1,
  kModuleHeader = 0xD0,
  kSegment = 0xD1,
  kModuleEnd = 0xD2,
  kExportTable = 0xD9,
  kImport = 0xDB,
  kString = 0xDE,
  kFixups = 0xDF,
};

enum ModuleKind : uint8_t { kClassModule = 1, kStackTraceModule = 2 };

enum SegmentClass : uint8_t {
  kCode = 1,
  kDataClass = 2,
  kBss = 3,
  kRodata = 4,
  kDebug = 5,
  kNull = 6,
  kStackTrace = 7,
};

// The nine fixed segments of a class module, by number.
enum FixedSegment : int32_t {
  kSegText = 1,
  kSegBss = 2,
  kSegData = 3,
  kSegCnst = 4,
  kSegTd = 5,
  kSegRefl = 6,
  kSegSfld = 7,
  kSegJstr = 8,
  kSegSmap = 9,
  kFirstCodeSegment = 10,
};

enum PublicKind : uint8_t { kPublicData = 1, kPublicCode = 2, kPublicClass = 5, kPublicAbsent = 9 };
enum ImportKind : uint8_t { kImportData = 1, kImportCode = 2, kImportType = 5 };
enum StringKind : uint8_t { kTypeName8 = 1, kLiteral16 = 2 };
enum TargetKind : uint8_t { kTargetSegment = 1, kTargetExternal = 2, kTargetString = 3 };

// Fixup kinds of a FixupRecord entry (10 bytes: kind, u32 offset, target
// kind, u32 index). Field widths in bytes; 0 for a kind that does not exist.
inline constexpr int32_t kFixupKinds = 14;
inline constexpr int32_t fixupFieldSize(int32_t kind) {
  switch (kind) {
    case 4:
      return 2;
    case 10:
    case 11:
    case 12:
      return 8;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
      return 4;
    default:
      return 0;
  }
}
inline constexpr int32_t kFixupEntrySize = 10;

// Numbers of the module's NamesRecord, from 1.
inline constexpr int32_t kFixedNames = 10;

// The class-name hash of ImportRecord, PublicRecord kind 5 and
// ExportTableRecord: h = 31 h + c over the name's bytes taken as signed
// 8-bit numbers (the compiler's byte-string hash), wrapping at 32 bits.
inline uint32_t nameHash(const uint8_t* bytes, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) {
    h = 31u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[i])));
  }
  return h;
}

}  // namespace qvm::omf

// Format facts of a compiled component's own sections, shared by the start-up
// code, the kernel's loader and the binding toolkit that rewrites components on
// disk: the configuration block "CPB" (section "config"), the import table
// "JIMP" (section "jimport") and the export table "JEXP" (section "jexport").
// Header-only: every user includes it, nothing is linked.
#pragma once

#include <cstdint>

#include "runtime/natives/ImportNameKey.h"

namespace startup {

// Configuration block: a 36-byte header of little-endian u32 words, then the
// records, each a u32 identifier, a u32 data length and the data.
inline constexpr std::uint32_t kConfigMagic = 0x00425043;  // "CPB" and a zero byte
inline constexpr std::uint32_t kConfigVersion = 4;
inline constexpr char kConfigSectionName[] = "config";

struct ConfigHeaderOffset {
  static constexpr std::uint32_t kMagic = 0;
  static constexpr std::uint32_t kVersion = 4;
  static constexpr std::uint32_t kProductMajor = 8;
  static constexpr std::uint32_t kProductMinor = 12;
  static constexpr std::uint32_t kReserved = 16;
  static constexpr std::uint32_t kJavaVersionCode = 20;
  static constexpr std::uint32_t kRecordCount = 24;
  // Its low byte is the key of the masked class names (see below); the
  // configuration toolkit hands the whole word to string-list records.
  static constexpr std::uint32_t kNameKey = 28;
  static constexpr std::uint32_t kLinkerDataVersion = 32;
  static constexpr std::uint32_t kSize = 36;
};

inline constexpr std::uint32_t kConfigRecordHeadSize = 8;

enum class ConfigRecordId : std::uint32_t {
  HeapLimit = 1,
  StackLimit = 2,
  EmitHistory = 3,
  GenProfile = 4,
  VMProperty = 5,
  MainClass = 6,
  Resource = 7,
  ClassPath = 8,
  NoStackTrace = 9,
  NoUsageList = 10,
  NTService = 11,
  SingleComp = 12,
  RTComponent = 13,
  StandaloneResources = 14,
  DLLRedirection = 15,
  JREHome = 16,
  VEXRuntime = 17,
  NoSavingClasses = 18,
  VEXProfile = 19,
  BootClassPath = 20,
  VersionInfo = 21,
  SMPRuntimeFlag = 22,
  RuntimeKind = 23,
  VEXProfileName = 25,
  CompatibilityString = 26,
  HaveSplash = 27,
  SplashMinTime = 28,
  SplashCloseOnTitle = 29,
  PackagingOptions = 30,
  JITCacheComponent = 31,
  SplashCloseOnAWTWindow = 32,
  SplashCloseOnClick = 33,
  ERCPWindowingSystem = 34,
  IgnoreVEXVMPROP = 35,
  MultiMain = 36,
  ERCPVersion = 37,
  ServiceMainClass = 38,
};
inline constexpr std::uint32_t kHighestConfigRecordId = 38;

// Import table: u32 magic, then blocks from offset 4, each starting with a u32
// kind. A component block carries a length (the block's size minus the
// length's own end) and the imported component's file name.
inline constexpr std::uint32_t kImportMagic = 0x504D494A;  // "JIMP"
inline constexpr char kImportSectionName[] = "jimport";
inline constexpr std::uint32_t kImportFirstBlock = 4;
inline constexpr std::uint32_t kImportKindComponent = 1;
inline constexpr std::uint32_t kImportKindEnd = 3;

struct ImportBlockLayout {
  std::uint32_t lengthOffset;  // u32: block size minus (lengthOffset + 4)
  std::uint32_t nameOffset;    // NUL-terminated plain file name
};
inline constexpr ImportBlockLayout kImportBlock32{8, 16};
inline constexpr ImportBlockLayout kImportBlock64{12, 20};

// Export table: u32 magic, the class count at 8 and, at 16, the section offset
// of an array of u32 section offsets of the masked class names.
inline constexpr std::uint32_t kExportMagic = 0x5058454A;  // "JEXP"
inline constexpr char kExportSectionName[] = "jexport";
inline constexpr std::uint32_t kExportClassCountOffset = 8;
inline constexpr std::uint32_t kExportNameArrayOffset = 16;

// Import and export tables only exist in components of product 3.10 and later.
inline constexpr std::uint32_t kImportExportMinimumVersion = 310;
constexpr bool hasImportExportTables(std::uint32_t major, std::uint32_t minor) {
  return static_cast<std::uint64_t>(major) * 100 + minor >= kImportExportMinimumVersion;
}

// Class names in import and export tables are stored masked with the one-byte
// key that the kernel fixes (the loader, its error printers and every writer
// of those tables share it): every byte other than 0 and the key itself is
// combined with the key by exclusive or. The rule is its own inverse. (The
// MainClass and ServiceMainClass records are masked with the component's own
// key instead, the low byte of the header's name-key word.)
inline constexpr std::uint8_t kNameKey = qkrn::natives::kImportNameKey;

constexpr std::uint8_t maskNameByte(std::uint8_t byte, std::uint8_t key) {
  return (byte == 0 || byte == key) ? byte : static_cast<std::uint8_t>(byte ^ key);
}
constexpr std::uint8_t unmaskNameByte(std::uint8_t byte, std::uint8_t key) {
  return maskNameByte(byte, key);
}

}  // namespace startup

// The bounded reader of a component's configuration block "CPB": the 36-byte
// header and the records after it, each a u32 id, a u32 data length and the
// data. The block comes from the component's file, so nothing in it is
// trusted: every record must lie inside the block, a text value must end with
// a zero byte inside its record and a number or a flag must have its four
// bytes. The reader never prints and never ends the process; it answers a
// status and its caller reports it in its own words.
//
// Header-only: the start-up code of every component (which may use only the
// C library) and the kernel share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/bincomps/ByteSpan.h"
#include "startup/ComponentFormats.h"

namespace qkrn::bincomps {

struct ConfigurationHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t productMajor;
  uint32_t productMinor;
  uint32_t reserved;
  uint32_t javaVersionCode;
  uint32_t recordCount;
  uint32_t nameKey;
  uint32_t linkerDataVersion;
};
static_assert(sizeof(ConfigurationHeader) == startup::ConfigHeaderOffset::kSize);
static_assert(offsetof(ConfigurationHeader, recordCount) ==
              startup::ConfigHeaderOffset::kRecordCount);
static_assert(offsetof(ConfigurationHeader, linkerDataVersion) ==
              startup::ConfigHeaderOffset::kLinkerDataVersion);

enum class ConfigurationStatus : uint8_t {
  Ok,
  TooShort,           // fewer than 36 bytes
  BadMagic,           // not "CPB"
  BadVersion,         // block version other than 4
  RecordOutOfBounds,  // a record head or its data runs past the block
  BadValue,           // a text without its zero byte, a number shorter than 4 bytes
  Stopped,            // the visitor asked to stop
};

// The value types of the records that the start-up code or the kernel read;
// the others are left as the packaging tools wrote them.
enum class ConfigValueType : uint8_t { Unread, Text, Number };

constexpr ConfigValueType configValueType(uint32_t id) noexcept {
  using Id = startup::ConfigRecordId;
  switch (static_cast<Id>(id)) {
    case Id::StackLimit:
    case Id::NoStackTrace:
    case Id::NoUsageList:
    case Id::SingleComp:
    case Id::HaveSplash:
    case Id::SplashMinTime:
    case Id::SplashCloseOnAWTWindow:
    case Id::SplashCloseOnClick:
    case Id::IgnoreVEXVMPROP:
    case Id::MultiMain:
      return ConfigValueType::Number;
    case Id::VMProperty:
    case Id::MainClass:
    case Id::ClassPath:
    case Id::NTService:
    case Id::RTComponent:
    case Id::DLLRedirection:
    case Id::JREHome:
    case Id::VEXProfile:
    case Id::BootClassPath:
    case Id::VersionInfo:
    case Id::RuntimeKind:
    case Id::VEXProfileName:
    case Id::CompatibilityString:
    case Id::SplashCloseOnTitle:
    case Id::ERCPWindowingSystem:
    case Id::ERCPVersion:
    case Id::ServiceMainClass:
      return ConfigValueType::Text;
    default:
      return ConfigValueType::Unread;
  }
}

// One record, checked: text() is zero-terminated inside the record for every
// text id, number() has its four bytes for every number or flag id.
struct ConfigurationRecord {
  uint32_t id;
  uint32_t offset;  // of the record head, from the start of the block
  const uint8_t* data;
  uint32_t length;

  const char* text() const noexcept { return reinterpret_cast<const char*>(data); }
  uint32_t number() const noexcept {
    uint32_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
  }
  bool flag() const noexcept { return number() != 0; }
};

struct ConfigurationRecords {
  // What the start-up code and the kernel say about a block they cannot read.
  static constexpr const char* kStartupFailureText = "Invalid configuration section format.";
  static constexpr const char* kKernelFailureText = "invalid configuration section";

  // Copies the header out of the block and checks its size, magic and block
  // version (not the record count, which only the start-up code requires).
  static ConfigurationStatus readHeader(ByteSpan block, ConfigurationHeader* header) noexcept {
    if (block.start == nullptr || !block.has(0, sizeof(ConfigurationHeader))) {
      return ConfigurationStatus::TooShort;
    }
    std::memcpy(header, block.start, sizeof *header);
    if (header->magic != startup::kConfigMagic) return ConfigurationStatus::BadMagic;
    if (header->version != startup::kConfigVersion) return ConfigurationStatus::BadVersion;
    return ConfigurationStatus::Ok;
  }

  // Checks the header, then hands each of the header's record count of
  // records to visit(const ConfigurationRecord&) in block order, checking each
  // before it is handed on. visit answers false to stop the walk. A record
  // that fails its check ends the walk; the records before it were visited.
  template <typename Visitor>
  static ConfigurationStatus forEach(ByteSpan block, Visitor&& visit) noexcept {
    ConfigurationHeader header;
    ConfigurationStatus status = readHeader(block, &header);
    if (status != ConfigurationStatus::Ok) return status;
    uint64_t offset = startup::ConfigHeaderOffset::kSize;
    for (uint32_t i = 0; i < header.recordCount; ++i) {
      if (!block.has(offset, startup::kConfigRecordHeadSize)) {
        return ConfigurationStatus::RecordOutOfBounds;
      }
      const uint32_t length = block.u32(offset + 4);
      const uint64_t dataOffset = offset + startup::kConfigRecordHeadSize;
      if (!block.has(dataOffset, length)) return ConfigurationStatus::RecordOutOfBounds;
      ConfigurationRecord record{block.u32(offset), static_cast<uint32_t>(offset),
                                 block.start + dataOffset, length};
      switch (configValueType(record.id)) {
        case ConfigValueType::Text:
          if (!block.terminated(dataOffset, length)) return ConfigurationStatus::BadValue;
          break;
        case ConfigValueType::Number:
          if (length < 4) return ConfigurationStatus::BadValue;
          break;
        case ConfigValueType::Unread:
          break;
      }
      if (!visit(record)) return ConfigurationStatus::Stopped;
      offset = dataOffset + length;
    }
    return ConfigurationStatus::Ok;
  }

  // The whole block checked without looking at the values.
  static ConfigurationStatus check(ByteSpan block) noexcept {
    return forEach(block, [](const ConfigurationRecord&) { return true; });
  }
};

}  // namespace qkrn::bincomps

// The bounded reader of a component's import table "JIMP" (section
// "jimport", reached through the section symbol ".jidata"): from offset 4,
// exporter records (tag 1), each followed by the class records (tag 2) of
// that exporter, and an end record (tag 3). The table comes from the
// component's file: every record, name, count and slot array must lie inside
// the section, names must end with a zero byte inside their field, and an
// exporter record's block length must lead exactly to the next exporter or
// end record (the unbinding walk jumps by it). The reader never prints and
// never ends the process; it answers a status with the offending offset.
//
// Header-only, shared by the kernel's binder and the tests that build tables.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/bincomps/ByteSpan.h"
#include "startup/ComponentFormats.h"

namespace qkrn::bincomps {

enum class ImportStatus : uint8_t {
  Ok,
  BadMagic,                    // value: the word found
  UnknownTag,                  // value: the tag, offset: the record
  RecordExceedsSection,        // offset: the record
  ClassRecordWithoutExporter,  // offset: the class record
  Stopped,                     // a visitor asked to stop; offset: the record
};

struct ImportWalkResult {
  ImportStatus status;
  uint32_t offset;
  uint32_t value;

  bool ok() const noexcept { return status == ImportStatus::Ok; }
};

// Record layouts, from the record's start.
struct ImportRecordLayout {
  static constexpr uint32_t kTag = 0;
  static constexpr uint32_t kHandleSlot = 4;  // u64, unaligned
  static constexpr uint32_t kBlockLength = 12;
  static constexpr uint32_t kNameLength = 16;
  static constexpr uint32_t kExporterName = 20;
  static constexpr uint32_t kClassHash = 4;
  static constexpr uint32_t kClassNameLength = 8;
  static constexpr uint32_t kClassName = 12;
};
static_assert(ImportRecordLayout::kBlockLength == startup::kImportBlock64.lengthOffset);
static_assert(ImportRecordLayout::kExporterName == startup::kImportBlock64.nameOffset);

inline constexpr uint32_t kImportTagExporter = startup::kImportKindComponent;
inline constexpr uint32_t kImportTagClass = 2;
inline constexpr uint32_t kImportTagEnd = startup::kImportKindEnd;

// An exporter record: the exporter's file name, the time stamp the importer
// was linked against and the slot for the exporter's module handle.
struct ImportExporterRecord {
  uint32_t offset;
  const char* name;
  uint32_t timeStamp;
  uint8_t* handleSlot;

  void* handle() const noexcept {
    void* value;
    std::memcpy(&value, handleSlot, sizeof value);
    return value;
  }
  void storeHandle(void* value) const noexcept { std::memcpy(handleSlot, &value, sizeof value); }
};

// A class record: the class's hash and masked name, the element numbers
// wanted and one 64-bit slot per element.
struct ImportClassRecord {
  uint32_t offset;
  int32_t hash;
  const char* name;
  uint32_t count;
  const uint8_t* elements;
  uint8_t* slots;

  uint32_t element(uint32_t i) const noexcept {
    uint32_t value;
    std::memcpy(&value, elements + 4 * uint64_t{i}, sizeof value);
    return value;
  }
  uint64_t slot(uint32_t i) const noexcept {
    uint64_t value;
    std::memcpy(&value, slots + 8 * uint64_t{i}, sizeof value);
    return value;
  }
  void storeSlot(uint32_t i, uint64_t value) const noexcept {
    std::memcpy(slots + 8 * uint64_t{i}, &value, sizeof value);
  }
};

struct ImportSection {
  static constexpr const char* kBadMagicFormat = "invalid import section (magic %x)";
  static constexpr const char* kUnknownTagFormat = "unknown import tag %d";
  static constexpr const char* kRecordExceedsFormat =
      "invalid import section (record at offset %u exceeds the section)";
  static constexpr const char* kClassWithoutExporterFormat =
      "invalid import section (class record at offset %u follows no exporter)";

  // Walks the table in order, handing each exporter record to
  // onExporter(const ImportExporterRecord&) and each class record to
  // onClass(const ImportClassRecord&); either answers false to stop. Every
  // record is checked before it is handed on.
  template <typename OnExporter, typename OnClass>
  static ImportWalkResult walk(MutableByteSpan section, OnExporter&& onExporter,
                               OnClass&& onClass) noexcept {
    using L = ImportRecordLayout;
    if (section.start == nullptr || !section.has(0, 4)) {
      return {ImportStatus::RecordExceedsSection, 0, 0};
    }
    if (section.u32(0) != startup::kImportMagic) {
      return {ImportStatus::BadMagic, 0, section.u32(0)};
    }
    uint64_t offset = startup::kImportFirstBlock;
    bool haveExporter = false;
    uint64_t exporterOffset = 0;
    uint64_t blockEnd = 0;  // where the current exporter's block says the next one starts
    for (;;) {
      const auto at = static_cast<uint32_t>(offset);
      if (!section.has(offset, 4)) return {ImportStatus::RecordExceedsSection, at, 0};
      const uint32_t tag = section.u32(offset);
      if ((tag == kImportTagExporter || tag == kImportTagEnd) && haveExporter &&
          offset != blockEnd) {
        return {ImportStatus::RecordExceedsSection, static_cast<uint32_t>(exporterOffset), 0};
      }
      if (tag == kImportTagEnd) return {ImportStatus::Ok, at, 0};
      if (tag == kImportTagExporter) {
        if (!section.has(offset, L::kExporterName)) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        const uint32_t nameLength = section.u32(offset + L::kNameLength);
        const uint64_t nameOffset = offset + L::kExporterName;
        if (!section.has(nameOffset, uint64_t{nameLength} + 4) ||
            !section.terminated(nameOffset, nameLength)) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        const uint64_t blockLength = section.u32(offset + L::kBlockLength);
        // Checked when the walk reaches the next exporter or the end record.
        blockEnd = offset + L::kBlockLength + blockLength;
        ImportExporterRecord record{at, section.text(nameOffset),
                                    section.u32(nameOffset + nameLength),
                                    section.start + offset + L::kHandleSlot};
        haveExporter = true;
        exporterOffset = offset;
        if (!onExporter(record)) return {ImportStatus::Stopped, at, 0};
        offset = nameOffset + nameLength + 4;
      } else if (tag == kImportTagClass) {
        if (!haveExporter) return {ImportStatus::ClassRecordWithoutExporter, at, 0};
        if (!section.has(offset, L::kClassName)) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        const uint32_t nameLength = section.u32(offset + L::kClassNameLength);
        const uint64_t nameOffset = offset + L::kClassName;
        if (!section.has(nameOffset, uint64_t{nameLength} + 4) ||
            !section.terminated(nameOffset, nameLength)) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        const uint64_t countOffset = nameOffset + nameLength;
        const uint32_t count = section.u32(countOffset);
        const uint64_t elementsOffset = countOffset + 4;
        if (!section.has(elementsOffset, 4 * uint64_t{count})) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        // The slots start at the next multiple of 8 from the section start.
        const uint64_t slotsOffset = (elementsOffset + 4 * uint64_t{count} + 7) & ~uint64_t{7};
        if (!section.has(slotsOffset, 8 * uint64_t{count})) {
          return {ImportStatus::RecordExceedsSection, at, 0};
        }
        ImportClassRecord record{
            at,    section.i32(offset + L::kClassHash), section.text(nameOffset),
            count, section.start + elementsOffset,      section.start + slotsOffset};
        if (!onClass(record)) return {ImportStatus::Stopped, at, 0};
        offset = slotsOffset + 8 * uint64_t{count};
      } else {
        return {ImportStatus::UnknownTag, at, tag};
      }
    }
  }

  // The whole table checked without touching a slot.
  static ImportWalkResult check(MutableByteSpan section) noexcept {
    return walk(
        section, [](const ImportExporterRecord&) { return true; },
        [](const ImportClassRecord&) { return true; });
  }

  // The exporter records only, jumping from each to the next by its block
  // length, as unbinding does; stops quietly at the end record or at
  // anything that is not an exporter record inside the section. Meant for a
  // table that check() or walk() accepted.
  template <typename OnExporter>
  static void forEachExporter(MutableByteSpan section, OnExporter&& onExporter) noexcept {
    using L = ImportRecordLayout;
    if (section.start == nullptr || !section.has(0, 4) || section.u32(0) != startup::kImportMagic) {
      return;
    }
    uint64_t offset = startup::kImportFirstBlock;
    while (section.has(offset, L::kExporterName) && section.u32(offset) == kImportTagExporter) {
      const uint32_t nameLength = section.u32(offset + L::kNameLength);
      const uint64_t nameOffset = offset + L::kExporterName;
      if (!section.has(nameOffset, uint64_t{nameLength} + 4) ||
          !section.terminated(nameOffset, nameLength)) {
        return;
      }
      onExporter(ImportExporterRecord{static_cast<uint32_t>(offset), section.text(nameOffset),
                                      section.u32(nameOffset + nameLength),
                                      section.start + offset + L::kHandleSlot});
      offset += L::kBlockLength + uint64_t{section.u32(offset + L::kBlockLength)};
    }
  }
};

}  // namespace qkrn::bincomps

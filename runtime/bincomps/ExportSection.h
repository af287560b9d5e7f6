// The bounded reader of a component's export table "JEXP" (section
// "jexport", reached through the section symbol ".jedata"): a 24-byte header
// (magic, time stamp, class count k and the offsets of three parallel arrays
// of k words: the class hashes sorted as signed integers, the offsets of the
// masked class names and the offsets of the class entries), then the names
// and entries. An entry is a u32 element count m and m u32 RVAs.
//
// The table comes from the exporter's file: the arrays must lie inside the
// section, and each name and entry the lookup touches is checked before it is
// read. The reader never prints and never ends the process; it answers a
// status with the offending offset. Lookup allocates nothing.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/bincomps/ByteSpan.h"
#include "startup/ComponentFormats.h"

namespace qkrn::bincomps {

enum class ExportStatus : uint8_t {
  Ok,
  BadMagic,              // value: the word found
  OffsetExceedsSection,  // offset: the offset that points outside
  NotFound,
};

struct ExportResult {
  ExportStatus status;
  uint32_t offset;
  uint32_t value;

  bool ok() const noexcept { return status == ExportStatus::Ok; }
};

struct ExportHeaderLayout {
  static constexpr uint32_t kMagic = 0;
  static constexpr uint32_t kTimeStamp = 4;
  static constexpr uint32_t kClassCount = 8;
  static constexpr uint32_t kHashes = 12;
  static constexpr uint32_t kNameOffsets = 16;
  static constexpr uint32_t kEntryOffsets = 20;
  static constexpr uint32_t kSize = 24;
};
static_assert(ExportHeaderLayout::kClassCount == startup::kExportClassCountOffset);
static_assert(ExportHeaderLayout::kNameOffsets == startup::kExportNameArrayOffset);

// A class's entry: its element count and RVAs (0: the element has no address).
struct ExportEntry {
  uint32_t offset;
  uint32_t count;
  const uint8_t* rvas;

  uint32_t rva(uint32_t element) const noexcept {
    uint32_t value;
    std::memcpy(&value, rvas + 4 * uint64_t{element}, sizeof value);
    return value;
  }
};

class ExportSection {
 public:
  static constexpr const char* kBadMagicFormat = "invalid export section (magic %x)";
  static constexpr const char* kOffsetExceedsFormat =
      "invalid export section (offset %u exceeds the section)";

  // Checks the header and that the three arrays lie inside the section.
  ExportResult open(ByteSpan section) noexcept {
    using H = ExportHeaderLayout;
    section_ = section;
    count_ = 0;
    if (section.start == nullptr || !section.has(0, H::kSize)) {
      return {ExportStatus::OffsetExceedsSection, 0, 0};
    }
    if (section.u32(H::kMagic) != startup::kExportMagic) {
      return {ExportStatus::BadMagic, 0, section.u32(H::kMagic)};
    }
    const uint32_t count = section.u32(H::kClassCount);
    const uint32_t arrays[] = {H::kHashes, H::kNameOffsets, H::kEntryOffsets};
    for (uint32_t field : arrays) {
      const uint32_t array = section.u32(field);
      if (!section.has(array, 4 * uint64_t{count})) {
        return {ExportStatus::OffsetExceedsSection, array, 0};
      }
    }
    hashes_ = section.u32(H::kHashes);
    names_ = section.u32(H::kNameOffsets);
    entries_ = section.u32(H::kEntryOffsets);
    count_ = count;
    return {ExportStatus::Ok, 0, 0};
  }

  uint32_t timeStamp() const noexcept { return section_.u32(ExportHeaderLayout::kTimeStamp); }
  uint32_t classCount() const noexcept { return count_; }
  int32_t hashAt(uint32_t i) const noexcept { return section_.i32(hashes_ + 4 * uint64_t{i}); }

  // The entry of the class with this hash and this masked name: a binary
  // search over the hashes (signed), then the names of every class with an
  // equal hash, the one the search landed on first, then downward, then
  // upward. NotFound when no class matches (a count of 0 finds nothing).
  ExportResult lookup(const char* storedName, int32_t hash, ExportEntry* entry) const noexcept {
    return resolve(search(hash), storedName, hash, entry);
  }

  // A query of lookupMany: the class's masked name and hash in, the answer
  // and the entry out.
  struct Query {
    const char* storedName;
    int32_t hash;
    ExportResult result;
    ExportEntry entry;
  };
  static constexpr uint32_t kMaxQueries = 16;

  // lookup for each of up to kMaxQueries queries, with the same answers. The
  // searches advance together, so that the reads of one overlap those of the
  // others instead of waiting for them: a table much larger than the caches
  // costs a few memory delays per batch rather than per class.
  void lookupMany(Query* queries, uint32_t n) const noexcept {
    int64_t lo[kMaxQueries];
    int64_t hi[kMaxQueries];
    int64_t hit[kMaxQueries];
    bool done[kMaxQueries];
    n = n < kMaxQueries ? n : kMaxQueries;
    uint32_t searching = n;
    for (uint32_t q = 0; q < n; ++q) {
      lo[q] = 0;
      hi[q] = static_cast<int64_t>(count_) - 1;
      hit[q] = -1;
      done[q] = count_ == 0;
      searching -= done[q];
    }
    // The search of lookup, one step of each query per round; the step
    // selects instead of branching, as its direction is a coin toss.
    while (searching != 0) {
      for (uint32_t q = 0; q < n; ++q) {
        if (done[q]) continue;
        const int64_t mid = (lo[q] + hi[q]) / 2;
        const int32_t probe = hashAt(static_cast<uint32_t>(mid));
        const int32_t hash = queries[q].hash;
        // Masks, all ones where the comparison holds: written as conditional
        // expressions, the selections below are compiled back into branches.
        const int64_t above = -static_cast<int64_t>(hash > probe);
        const int64_t below = -static_cast<int64_t>(hash < probe);
        const int64_t equal = ~(above | below);
        lo[q] = (lo[q] & ~above) | ((mid + 1) & above);
        hi[q] = (hi[q] & ~below) | ((mid - 1) & below);
        hit[q] = (mid & equal) | (-1 & ~equal);
        done[q] = equal != 0 || lo[q] > hi[q];
        searching -= done[q];
      }
    }
    // The name and entry offsets of every class found, then what they
    // point at, fetched before any is compared.
    for (uint32_t q = 0; q < n; ++q) {
      if (hit[q] < 0) continue;
      __builtin_prefetch(section_.start + names_ + 4 * hit[q]);
      __builtin_prefetch(section_.start + entries_ + 4 * hit[q]);
    }
    for (uint32_t q = 0; q < n; ++q) {
      if (hit[q] < 0) continue;
      const uint32_t nameOffset = section_.u32(names_ + 4 * static_cast<uint64_t>(hit[q]));
      const uint32_t entryOffset = section_.u32(entries_ + 4 * static_cast<uint64_t>(hit[q]));
      if (section_.has(nameOffset, 1)) __builtin_prefetch(section_.start + nameOffset);
      if (section_.has(entryOffset, 4)) __builtin_prefetch(section_.start + entryOffset);
    }
    for (uint32_t q = 0; q < n; ++q) {
      queries[q].result =
          resolve(hit[q], queries[q].storedName, queries[q].hash, &queries[q].entry);
    }
  }

 private:
  // The index of a class with this hash where the binary search lands, or -1.
  int64_t search(int32_t hash) const noexcept {
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(count_) - 1;
    while (lo <= hi) {
      const int64_t mid = (lo + hi) / 2;
      const int32_t probe = hashAt(static_cast<uint32_t>(mid));
      if (hash > probe) {
        lo = mid + 1;
      } else if (hash < probe) {
        hi = mid - 1;
      } else {
        return mid;
      }
    }
    return -1;
  }

  // The lookup after the search: the class it landed on, then downward,
  // then upward among equal hashes.
  ExportResult resolve(int64_t hit, const char* storedName, int32_t hash,
                       ExportEntry* entry) const noexcept {
    if (hit < 0) return {ExportStatus::NotFound, 0, 0};
    const uint64_t length = std::strlen(storedName) + 1;  // with its zero byte
    ExportResult result = matchAt(static_cast<uint32_t>(hit), storedName, length, entry);
    if (result.status != ExportStatus::NotFound) return result;
    for (int64_t i = hit - 1; i >= 0 && hashAt(static_cast<uint32_t>(i)) == hash; --i) {
      result = matchAt(static_cast<uint32_t>(i), storedName, length, entry);
      if (result.status != ExportStatus::NotFound) return result;
    }
    for (int64_t i = hit + 1; i < count_ && hashAt(static_cast<uint32_t>(i)) == hash; ++i) {
      result = matchAt(static_cast<uint32_t>(i), storedName, length, entry);
      if (result.status != ExportStatus::NotFound) return result;
    }
    return {ExportStatus::NotFound, 0, 0};
  }

  // Compares the name of class i with storedName (length bytes with its zero
  // byte) and, when they are equal, reads its entry. A name that would run
  // past the section is compared byte by byte, so that one differing before
  // the end is not found and one reaching the end is out of the section.
  ExportResult matchAt(uint32_t i, const char* storedName, uint64_t length,
                       ExportEntry* entry) const noexcept {
    const uint32_t nameOffset = section_.u32(names_ + 4 * uint64_t{i});
    const uint32_t entryOffset = section_.u32(entries_ + 4 * uint64_t{i});
    if (section_.has(nameOffset, length)) {
      if (std::memcmp(section_.start + nameOffset, storedName, length) != 0) {
        return {ExportStatus::NotFound, 0, 0};
      }
    } else {
      for (uint64_t k = 0;; ++k) {
        if (!section_.has(nameOffset + k, 1)) {
          return {ExportStatus::OffsetExceedsSection, nameOffset, 0};
        }
        const char c = static_cast<char>(section_.start[nameOffset + k]);
        if (c != storedName[k]) return {ExportStatus::NotFound, 0, 0};
        if (c == 0) break;
      }
    }
    if (!section_.has(entryOffset, 4)) {
      return {ExportStatus::OffsetExceedsSection, entryOffset, 0};
    }
    const uint32_t count = section_.u32(entryOffset);
    if (!section_.has(uint64_t{entryOffset} + 4, 4 * uint64_t{count})) {
      return {ExportStatus::OffsetExceedsSection, entryOffset, 0};
    }
    *entry = ExportEntry{entryOffset, count, section_.start + entryOffset + 4};
    return {ExportStatus::Ok, 0, 0};
  }

  ByteSpan section_{nullptr, 0};
  uint32_t count_ = 0;
  uint32_t hashes_ = 0;
  uint32_t names_ = 0;
  uint32_t entries_ = 0;
};

}  // namespace qkrn::bincomps

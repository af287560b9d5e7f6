// Byte-level builders of a component's configuration block, import table and
// export table, for tests of the readers and the binder. They write exactly
// what they are told (lengths, counts and offsets included), so a test can
// make any malformed shape; the helpers only fill in the usual values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qkrn::bincomps::testing {

class Bytes {
 public:
  std::vector<uint8_t> data;

  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& raw(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& zeros(uint32_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  // The text, its zero byte and zero bytes up to a multiple of 4.
  Bytes& padded(const std::string& s) {
    raw(s);
    zeros(paddedLength(s) - static_cast<uint32_t>(s.size()));
    return *this;
  }
  Bytes& alignTo(uint32_t n) {
    while (data.size() % n != 0) data.push_back(0);
    return *this;
  }
  // Keeps the first n bytes (erase, not resize: no growth path for the
  // compiler to warn about).
  Bytes& truncate(size_t n) {
    if (n < data.size()) data.erase(data.begin() + static_cast<std::ptrdiff_t>(n), data.end());
    return *this;
  }
  void put32(uint32_t offset, uint32_t v) { std::memcpy(data.data() + offset, &v, 4); }
  uint32_t get32(uint32_t offset) const {
    uint32_t v;
    std::memcpy(&v, data.data() + offset, 4);
    return v;
  }
  static uint32_t paddedLength(const std::string& s) {
    return static_cast<uint32_t>((s.size() + 1 + 3) / 4 * 4);
  }
};

// The 31-multiplier hash of a text (java.lang.String.hashCode of ASCII text).
inline int32_t javaHash(const std::string& s) {
  uint32_t h = 0;
  for (unsigned char c : s) h = 31 * h + c;
  return static_cast<int32_t>(h);
}

struct ConfigBlock {
  struct Record {
    uint32_t id;
    Bytes data;
  };
  uint32_t magic = 0x00425043;
  uint32_t version = 4;
  uint32_t major = 11;
  uint32_t minor = 0;
  uint32_t javaVersionCode = 8091;
  uint32_t nameKey = 0;
  uint32_t linkerDataVersion = 7;
  int64_t recordCount = -1;  // -1: the number of records
  std::vector<Record> records;

  ConfigBlock& text(uint32_t id, const std::string& value) {
    Bytes b;
    b.padded(value);
    records.push_back({id, b});
    return *this;
  }
  ConfigBlock& number(uint32_t id, uint32_t value) {
    Bytes b;
    b.u32(value);
    records.push_back({id, b});
    return *this;
  }
  Bytes build() const {
    Bytes b;
    b.u32(magic).u32(version).u32(major).u32(minor).u32(0).u32(javaVersionCode);
    b.u32(recordCount < 0 ? static_cast<uint32_t>(records.size())
                          : static_cast<uint32_t>(recordCount));
    b.u32(nameKey).u32(linkerDataVersion);
    for (const Record& r : records) {
      b.u32(r.id).u32(r.data.size());
      b.data.insert(b.data.end(), r.data.data.begin(), r.data.data.end());
    }
    return b;
  }
};

// An import table: exporters, each with its class records, then the end tag.
struct ImportTable {
  struct Class {
    int32_t hash;
    std::string storedName;
    std::vector<uint32_t> elements;
  };
  struct Exporter {
    std::string name;
    uint32_t timeStamp = 0;
    std::vector<Class> classes;
  };
  std::vector<Exporter> exporters;

  // Offsets, filled by build(): of each exporter record and of the slots of
  // each class record, in order.
  std::vector<uint32_t> exporterOffsets;
  std::vector<uint32_t> slotOffsets;

  Bytes build() {
    Bytes b;
    exporterOffsets.clear();
    slotOffsets.clear();
    b.u32(0x504D494A);
    for (const Exporter& e : exporters) {
      const uint32_t at = b.size();
      exporterOffsets.push_back(at);
      b.u32(1).u64(0).u32(0).u32(Bytes::paddedLength(e.name)).padded(e.name).u32(e.timeStamp);
      for (const Class& c : e.classes) {
        b.u32(2).u32(static_cast<uint32_t>(c.hash)).u32(Bytes::paddedLength(c.storedName));
        b.padded(c.storedName).u32(static_cast<uint32_t>(c.elements.size()));
        for (uint32_t x : c.elements) b.u32(x);
        b.alignTo(8);
        slotOffsets.push_back(b.size());
        b.zeros(8 * static_cast<uint32_t>(c.elements.size()));
      }
      b.put32(at + 12, b.size() - (at + 12));
    }
    b.u32(3);
    return b;
  }
};

// An export table: classes sorted by signed hash (stable, so equal hashes keep
// the order given), names and entries after the arrays.
struct ExportTable {
  struct Class {
    std::string storedName;
    std::vector<uint32_t> rvas;
    int32_t hash;
  };
  uint32_t timeStamp = 0;
  std::vector<Class> classes;

  // Offsets, filled by build(), in sorted order.
  std::vector<uint32_t> entryOffsets;

  Bytes build();
};

inline Bytes ExportTable::build() {
  // Sorted by signed hash, classes of equal hash in the order given.
  std::vector<Class> sorted = classes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Class& a, const Class& b) { return a.hash < b.hash; });
  const auto k = static_cast<uint32_t>(sorted.size());
  Bytes b;
  b.u32(0x5058454A).u32(timeStamp).u32(k).u32(24).u32(24 + 4 * k).u32(24 + 8 * k);
  for (const Class& c : sorted) b.u32(static_cast<uint32_t>(c.hash));
  b.zeros(8 * k);
  entryOffsets.clear();
  for (uint32_t i = 0; i < k; ++i) {
    b.put32(24 + 4 * k + 4 * i, b.size());
    b.padded(sorted[i].storedName);
  }
  for (uint32_t i = 0; i < k; ++i) {
    b.put32(24 + 8 * k + 4 * i, b.size());
    entryOffsets.push_back(b.size());
    b.u32(static_cast<uint32_t>(sorted[i].rvas.size()));
    for (uint32_t r : sorted[i].rvas) b.u32(r);
  }
  return b;
}

}  // namespace qkrn::bincomps::testing

// The checking reader over hand-made modules: a sound module reads back
// whole, and every kind of damage is refused with the file, the offset and
// the reason; every truncation and every flipped bit of a sound module is
// either read or refused, never a crash or a read outside the bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aot/omf/OmfFormat.h"
#include "aot/omf/OmfReader.h"
#include "tests/compiler/omf/ModuleBuilder.h"

namespace qvm::omf {
namespace {

using testing::Builder;
using testing::Bytes;
using testing::cat;
using testing::text;
using testing::u32;

Bytes header() {
  return cat({{0, 1}, text("C.java"), text("p/C"), text("p.C"), {11, 0, 1, 3, 0, 2}});
}
Bytes names() {
  return {0, 5, '_', 'T', 'E', 'X', 'T', 5, '_', 'D', 'A', 'T', 'A'};
}
// Segment: absent name, names entry, class, size, alignment power.
Bytes segment(uint8_t entry, uint8_t cls, uint32_t size, uint8_t align) {
  return cat({{0, entry, cls}, u32(size), {align}});
}

// A sound class module: two segments (code of 8 bytes, data of 4), one
// external, one literal, data with three fixups, a public, line numbers,
// the export table and the end. Offsets of interesting records are kept.
struct Sound {
  Builder b;
  size_t dataRecord = 0, fixupRecord = 0, publicRecord = 0, endRecord = 0;
  Sound() {
    b.prefix();
    b.record(kModuleHeader, header());
    b.record(kNames, names());
    b.record(kExternals, cat({{3, 0}, text("ext", false), {0}}));
    b.record(kSegment, segment(2, kCode, 8, 4));
    b.record(kSegment, segment(3, kDataClass, 4, 3));
    b.record(kString, cat({{2}, u32(2), {'h', 0, 0xE9, 0}}));
    dataRecord = b.record(kData, cat({{1}, u32(0), {1, 2, 3, 4, 5, 6, 7, 8}}));
    // kind 2 at 0 -> segment 2; kind 5 at 4 -> string 1.
    fixupRecord = b.record(kFixups, cat({{2}, u32(0), {1}, u32(2), {5}, u32(4), {3}, u32(1)}));
    b.record(kData, cat({{2}, u32(0), {0, 0, 0, 0}}));
    b.record(kFixups, cat({{7}, u32(0), {2}, u32(1)}));
    b.record(kLineNumbers, cat({{0, 1}, {7, 0}, u32(0), {8, 0}, u32(4)}));
    publicRecord = b.record(kPublic, cat({{1}, {3, 0}, text("_3m", false), u32(0), {2}}));
    b.record(kExportTable, cat({u32(nameHash(reinterpret_cast<const uint8_t*>("p.C"), 3)),
                                text("p.C"), u32(1), text("_3m")}));
    endRecord = b.record(kModuleEnd, {});
  }
};

TEST(Reader, ASoundModuleReadsBackWhole) {
  Sound s;
  OmfFile f = readOmf(s.b.out, "C.obj");
  ASSERT_EQ(f.modules.size(), 1u);
  const OmfModule& m = f.modules[0];
  EXPECT_EQ(m.className, "p/C");
  EXPECT_EQ(m.target, 2);
  ASSERT_EQ(m.segments.size(), 2u);
  EXPECT_EQ(m.segments[0].bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(m.strings.size(), 1u);
  EXPECT_EQ(m.strings[0].units, u"h\u00e9");
  ASSERT_EQ(m.fixups.size(), 3u);
  EXPECT_EQ(m.fixups[1].kind, 5);
  EXPECT_EQ(m.fixups[2].segment, 2);
  EXPECT_EQ(m.lines.size(), 2u);
  ASSERT_TRUE(m.exportTable.has_value());
  EXPECT_EQ(m.exportTable->symbols, std::vector<std::string>{"_3m"});
}

// The module with one byte of a record replaced (the checksum mended
// unless `keepSum`), and what the reader must say.
struct Damage {
  const char* what;
  std::function<void(Sound&)> apply;
  const char* reason;  // a part of the message
};

void mendChecksum(Bytes& b, size_t record) {
  uint32_t length = b[record + 1] | (b[record + 2] << 8) | (b[record + 3] << 16) |
                    (static_cast<uint32_t>(b[record + 4]) << 24);
  size_t last = record + 5 + length - 1;
  b[last] = 0;
  uint32_t sum = 0;
  for (size_t i = record; i < last; ++i) sum += b[i];
  b[last] = static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
}

TEST(Reader, DamageIsRefusedWithFileOffsetAndReason) {
  const Damage cases[] = {
      {"checksum", [](Sound& s) { s.b.out[s.dataRecord + 5 + 1 + 4] ^= 1; }, "checksum"},
      {"prefix", [](Sound& s) { s.b.out[0] = 'X'; }, "no \"QOMF\" module prefix"},
      {"version", [](Sound& s) { s.b.out[4] = 13; }, "format version 13"},
      {"length past the end", [](Sound& s) { s.b.out[s.endRecord + 1] = 0x40; },
       "runs past the end of the file"},
      {"truncated", [](Sound& s) { s.b.out.resize(s.b.out.size() - 3); }, "truncated"},
      {"no end record", [](Sound& s) { s.b.out.resize(s.endRecord); },
       "module without ModuleEndRecord"},
      {"unknown record",
       [](Sound& s) {
         s.b.out[s.publicRecord] = 0x77;
         mendChecksum(s.b.out, s.publicRecord);
       },
       "unknown record type 0x77"},
      {"data past its segment",
       [](Sound& s) {
         s.b.out[s.dataRecord + 5 + 1] = 4;  // offset 4 + 8 bytes > 8
         mendChecksum(s.b.out, s.dataRecord);
       },
       "past segment 1"},
      {"segment out of range",
       [](Sound& s) {
         s.b.out[s.dataRecord + 5] = 9;
         mendChecksum(s.b.out, s.dataRecord);
       },
       "segment 9 of 2 segments"},
      {"fixup target out of range",
       [](Sound& s) {
         s.b.out[s.fixupRecord + 5 + 6] = 7;  // segment 7
         mendChecksum(s.b.out, s.fixupRecord);
       },
       "target 7 of 2 segments"},
      {"unknown fixup kind",
       [](Sound& s) {
         s.b.out[s.fixupRecord + 5] = 14;
         mendChecksum(s.b.out, s.fixupRecord);
       },
       "unknown fixup kind 14"},
      {"literal fixup to a segment",
       [](Sound& s) {
         s.b.out[s.fixupRecord + 5 + 10 + 5] = 1;
         mendChecksum(s.b.out, s.fixupRecord);
       },
       "fixup kind 5 to a target of kind 1"},
      {"public past its segment",
       [](Sound& s) {
         s.b.out[s.publicRecord + 5 + 1 + 2 + 3] = 9;
         mendChecksum(s.b.out, s.publicRecord);
       },
       "offset 9 past segment 1"},
      {"export of an unknown symbol",
       [](Sound& s) {
         s.b.out[s.publicRecord + 5 + 1 + 2 + 2] = 'n';
         mendChecksum(s.b.out, s.publicRecord);
       },
       "\"_3m\" is neither public nor external here"},
  };
  for (const Damage& c : cases) {
    Sound s;
    c.apply(s);
    try {
      readOmf(s.b.out, "C.obj");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const OmfError& e) {
      EXPECT_EQ(e.file(), "C.obj") << c.what;
      EXPECT_GE(e.offset(), 0) << c.what;
      EXPECT_LE(e.offset(), static_cast<int64_t>(s.b.out.size())) << c.what;
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.what << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("C.obj: offset ", 0), 0u) << e.what();
    }
  }
}

TEST(Reader, TheChecksumMessageNamesTheStoredAndTheWantedByte) {
  Sound s;
  size_t last = s.endRecord + 5;
  s.b.out[last] = 0x2C;
  try {
    readOmf(s.b.out, "C.obj");
    ADD_FAILURE() << "accepted";
  } catch (const OmfError& e) {
    EXPECT_EQ(e.offset(), static_cast<int64_t>(last));
    EXPECT_EQ(e.reason(), "ModuleEndRecord: checksum 0x2c where 0x2d makes the record sum 0");
  }
}

TEST(Reader, EveryTruncationAndFlippedBitIsReadOrRefused) {
  Sound s;
  const Bytes& sound = s.b.out;
  for (size_t n = 0; n < sound.size(); ++n) {
    Bytes cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(readOmf(cut, "C.obj"), OmfError) << n;
  }
  int refused = 0;
  for (size_t i = 0; i < sound.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = sound;
      flipped[i] ^= static_cast<uint8_t>(1 << bit);
      try {
        readOmf(flipped, "C.obj");
      } catch (const OmfError&) {
        ++refused;
      }
    }
  }
  // A single flipped bit breaks the record's sum: every one is refused.
  EXPECT_EQ(refused, static_cast<int>(sound.size() * 8));
}

}  // namespace
}  // namespace qvm::omf

// Builds the compiled-code description of a test class in the layout the
// compiler emits: a component image (method code table, code-segment
// description, segment array, metadata block with the packed site area) and
// a class type descriptor pointing into it. Everything lives as long as the
// process (kept reachable): registered segments stay in the global index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qvm::testing {

// One packed site as the test states it; `frame` and `head` use the layout's
// own "unknown"/"none" codes (15 or 0xff or -1), so that decoding is checked.
struct TestSite {
  int32_t regionStart;
  int32_t frame;
  int32_t head;
  int32_t handler;
};

struct TestMethod {
  int32_t delta = 1;        // method-number step from the previous method
  uint64_t codeOffset = 0;  // start within the class's code area (multiple of 16)
  uint64_t absolute = 0;    // a real code address instead (static initialiser only)
  uint32_t length = 16;     // multiple of 16
  bool large = false;       // coded in the two-item length form
  int32_t low = 0;          // the delta item's own step (0: the encoder's choice)
  uint32_t kind = 1;        // 1..3
  std::vector<TestSite> sites;
};

// The bytes of one site in the layout `kind`.
inline std::vector<uint8_t> packSite(uint32_t kind, const TestSite& s) {
  std::vector<uint8_t> out;
  auto put = [&](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  if (kind == 1) {
    put(static_cast<uint32_t>(s.regionStart) | static_cast<uint32_t>(s.frame) << 12 |
            static_cast<uint32_t>(s.head) << 16 | static_cast<uint32_t>(s.handler) << 20,
        4);
  } else if (kind == 2) {
    put(static_cast<uint16_t>(s.regionStart), 2);
    put(static_cast<uint8_t>(s.frame), 1);
    put(static_cast<uint8_t>(s.head), 1);
    put(static_cast<uint16_t>(s.handler), 2);
  } else {
    put(static_cast<uint32_t>(s.regionStart), 4);
    put(static_cast<uint32_t>(s.frame), 4);
    put(static_cast<uint32_t>(s.head), 4);
    put(static_cast<uint32_t>(s.handler), 4);
  }
  return out;
}

// The u16 items of one method's group: big-delta items, the delta item
// (carrying the length or its low half), the high half of a large length,
// the sites item.
inline std::vector<uint16_t> encodeGroup(const TestMethod& m) {
  std::vector<uint16_t> items;
  int32_t low = m.large ? 1 : m.low != 0 ? m.low : m.delta <= 14 ? m.delta : 1 + (m.delta - 1) % 14;
  int32_t big = m.delta - low;
  while (big > 0) {
    const int32_t step = big > 0xfff ? 0xfff : big;
    items.push_back(static_cast<uint16_t>(step << 4));
    big -= step;
  }
  if (m.large) {
    items.push_back(static_cast<uint16_t>((m.length & 0xfff0) | 15));
    items.push_back(static_cast<uint16_t>(m.length >> 16));
  } else {
    items.push_back(static_cast<uint16_t>((m.length & 0xfff0) | static_cast<uint32_t>(low)));
  }
  items.push_back(static_cast<uint16_t>(m.sites.size() | m.kind << 14));
  return items;
}

struct BuiltClass {
  qkrn::typedesc::ClassTypeDesc* td;
  qkrn::jobject::CodeSegment* segments;  // the class's array
  uint64_t base;                         // the component's base address
  std::vector<int32_t> methodNumbers;
  std::vector<uint32_t> siteOffsets;  // each method's table offset in the site area
  std::vector<uint64_t> starts;       // each method's code address
};

// Lays out the class. Method numbers start at -2 and grow by each delta;
// method -1 takes `clinit`. `oddEntry` marks methods whose table entry is an
// import jump (the start is then reached through a 6-byte jump in the image).
// Keeps test memory reachable for the life of the process.
inline void keep(void* p) {
  static auto* kept = new std::vector<void*>();
  kept->push_back(p);
}

inline BuiltClass buildClass(const std::vector<TestMethod>& methods,
                             const std::vector<bool>& oddEntry = {},
                             const std::vector<uint16_t>& inlineList = {}) {
  namespace d = qkrn::jobject::ExportedDeclarations;
  int32_t number = d::CodeSegmentsInitInfo::METHOD_NUM_START_VAL;
  BuiltClass built{};
  int32_t maxNumber = -1;
  for (const TestMethod& m : methods) {
    number += m.delta;
    built.methodNumbers.push_back(number);
    if (number > maxNumber) maxNumber = number;
  }
  std::vector<uint16_t> items;
  std::vector<uint8_t> siteArea;
  for (const TestMethod& m : methods) {
    auto g = encodeGroup(m);
    items.insert(items.end(), g.begin(), g.end());
    built.siteOffsets.push_back(static_cast<uint32_t>(siteArea.size()));
    for (const TestSite& s : m.sites) {
      auto bytes = packSite(m.kind, s);
      siteArea.insert(siteArea.end(), bytes.begin(), bytes.end());
    }
  }
  items.push_back(0);
  const uint64_t tableCount = static_cast<uint64_t>(maxNumber + 1);
  const uint64_t jumps = methods.size() * 16;
  // Image: [16 padding][code table][jumps][stream][segments][meta + sites]
  const uint64_t tableAt = 16;
  const uint64_t jumpsAt = (tableAt + 4 * tableCount + 15) & ~uint64_t{15};
  const uint64_t streamAt = jumpsAt + jumps;
  const uint64_t segmentsAt = (streamAt + 4 + 2 * items.size() + 15) & ~uint64_t{15};
  const uint64_t metaAt = segmentsAt + 40 * methods.size();
  uint64_t codeSize = 0;
  for (const TestMethod& m : methods) codeSize = std::max(codeSize, m.codeOffset + m.length);
  const uint64_t inlineAt = (metaAt + 64 + siteArea.size() + 1) & ~uint64_t{1};
  const uint64_t codeAt = (inlineAt + 2 * inlineList.size() + 15) & ~uint64_t{15};
  const uint64_t size = codeAt + codeSize + 16;
  auto* image = static_cast<uint8_t*>(aligned_alloc(16, (size + 15) & ~uint64_t{15}));
  keep(image);
  std::memset(image, 0, size);
  const auto base = reinterpret_cast<uint64_t>(image);
  built.base = base;
  for (const TestMethod& m : methods) {
    built.starts.push_back(m.absolute != 0 ? m.absolute : base + codeAt + m.codeOffset);
  }
  auto* table = reinterpret_cast<uint32_t*>(image + tableAt);
  for (size_t i = 0; i < methods.size(); ++i) {
    const int32_t n = built.methodNumbers[i];
    if (n < 0) continue;
    const bool odd = i < oddEntry.size() && oddEntry[i];
    if (odd) {
      // An import jump at an odd address: ff 25 disp32, whose slot address
      // (jump + 6 + disp) is the start the reader must take.
      const uint64_t jump = jumpsAt + 16 * i + 1;
      image[jump] = 0xff;
      image[jump + 1] = 0x25;
      const auto disp = static_cast<int32_t>(built.starts[i] - (base + jump + 6));
      std::memcpy(image + jump + 2, &disp, 4);
      table[n] = static_cast<uint32_t>(jump);
    } else {
      table[n] = static_cast<uint32_t>(built.starts[i] - base);
    }
  }
  const auto arrayOffset = static_cast<uint32_t>(segmentsAt);
  std::memcpy(image + streamAt, &arrayOffset, 4);
  std::memcpy(image + streamAt + 4, items.data(), 2 * items.size());
  const uint32_t exceptionSites = 64;  // the site area follows the block
  std::memcpy(image + metaAt, &exceptionSites, 4);
  if (!siteArea.empty()) std::memcpy(image + metaAt + 64, siteArea.data(), siteArea.size());
  // The inline list: a u16 array at a signed offset from the metadata block.
  const auto inlineOffset = static_cast<int32_t>(inlineAt - metaAt);
  std::memcpy(image + metaAt + 4, &inlineOffset, 4);
  if (!inlineList.empty()) {
    std::memcpy(image + inlineAt, inlineList.data(), 2 * inlineList.size());
  }

  auto* cd = new qkrn::bincomps::ComponentDescriptor{};
  keep(cd);
  cd->baseAddress = base;
  auto* td = static_cast<qkrn::typedesc::ClassTypeDesc*>(
      aligned_alloc(8, sizeof(qkrn::typedesc::ClassTypeDesc)));
  keep(td);
  std::memset(static_cast<void*>(td), 0, sizeof(qkrn::typedesc::ClassTypeDesc));
  td->tag = qkrn::typedesc::TAG_CLASS;
  td->compDesc = reinterpret_cast<uint64_t>(cd);
  td->metaInfo = base + metaAt;
  td->methodCodeTable = static_cast<uint32_t>(tableAt);
  td->codeSegmentsInitInfo = static_cast<uint32_t>(streamAt);
  for (size_t i = 0; i < methods.size(); ++i) {
    if (built.methodNumbers[i] == -1) td->initAndErrorData.clinit = built.starts[i];
  }
  built.td = td;
  built.segments = reinterpret_cast<qkrn::jobject::CodeSegment*>(image + segmentsAt);
  return built;
}

// Describes an assembly method whose segment record lies in the fixture's
// own data: its code range, a class of its own and one site over the whole
// method whose landing pad is `pad` (none: an empty site table). Answers the
// class.
inline qkrn::typedesc::ClassTypeDesc* describeFixture(qkrn::jobject::CodeSegment* s,
                                                      const void* start, const void* end,
                                                      const void* pad) {
  const auto begin = reinterpret_cast<uint64_t>(start);
  TestMethod m;
  m.delta = 2;
  m.kind = 3;
  m.length = static_cast<uint32_t>(reinterpret_cast<uint64_t>(end) - begin);
  if (pad != nullptr) {
    m.sites = {{0, -1, -1, static_cast<int32_t>(reinterpret_cast<uint64_t>(pad) - begin)}};
  }
  BuiltClass built = buildClass({m});
  qkrn::typedesc::CodeSegmentsInitInfoReader reader;
  qkrn::typedesc::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, built.td);
  const qkrn::jobject::CodeSegment* decoded = reader.next();
  s->start = begin;
  s->length = m.length;
  s->type = reinterpret_cast<uint64_t>(built.td);
  s->xSitesInfoAndFlags[0] = decoded->xSitesInfoAndFlags[0];
  s->xSitesInfoAndFlags[1] = decoded->xSitesInfoAndFlags[1];
  return built.td;
}

}  // namespace qvm::testing

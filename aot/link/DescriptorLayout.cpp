/*
 * Checks one descriptor's fixups against the field layout and returns a reason for the first one
 * that does not fit, or nullopt. It reads the tag, table lengths and initInfo out of the segment's
 * bytes, testing each range first, and builds two lists: words that must hold RVAs, at segment
 * offsets, and fixed-part fields, at descriptor offsets. Each fixup is then matched against the
 * RVA words before the fields, because some of those words lie outside the fixed part.
 */
#include "aot/link/DescriptorLayout.h"

#include <cstring>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qvm::link {

namespace {

namespace decl = qkrn::jobject::ExportedDeclarations;
using CI = decl::ClassOrInterfTypeDesc;
using CT = decl::ClassTypeDesc;

// The RVA kinds: 32-bit (7, 8, 13) and 64-bit (11, 12).
bool isRva(uint8_t kind) {
  return kind == 7 || kind == 8 || kind == 11 || kind == 12 || kind == 13;
}

struct Field {
  const char* name;
  int32_t offset;  // from the descriptor
  int32_t width;
  uint32_t kinds;  // bit k: takes fixup kind k
};

// The fields of the fixed part that take a fixup, and the kinds they take.
// Every other byte of the fixed part takes none.
const Field kCommonFields[] = {
    {"metaInfo", CI::metaInfo_OFFS, 8, 1u << 10},
    {"typesTable", CI::typesTable_OFFS, 8, 1u << 10},
    {"compDesc", CI::compDesc_OFFS, 8, 1u << 10},
    {"initAndErrorData.clinit",
     CI::initAndErrorData_OFFS + decl::ClassOrInterfTypeDesc_InitAndErrorData::clinit_OFFS, 8,
     1u << 10},
    {"initAndErrorData.errMsg",
     CI::initAndErrorData_OFFS + decl::ClassOrInterfTypeDesc_InitAndErrorData::errMsg_OFFS, 8,
     1u << 10},
    {"packageInfo", CI::packageInfo_OFFS, 8, 1u << 10},
    {"sfBundle", CI::sfBundle_OFFS, 8, 1u << 10},
    {"methodCodeTable", CI::methodCodeTable_OFFS, 4, 1u << 13},
    {"codeSegmentsInitInfo", CI::codeSegmentsInitInfo_OFFS, 4, 1u << 13},
};

// An 8-byte word that must hold an RVA. Its offset counts from the segment, unlike Field's, since
// the interface method table lies before the descriptor and initInfo may point elsewhere in the
// segment.
struct Word {
  const char* name;
  int64_t offset;  // in the segment
};

// Copies with memcpy because `at` need not be aligned for T. There is no bounds check here, so the
// caller must have tested the range.
template <typename T>
T read(const std::vector<uint8_t>& bytes, int64_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

std::string at(int64_t offset) {
  return "offset " + std::to_string(offset);
}

}  // namespace

std::optional<LayoutError> checkDescriptorLayout(const std::vector<uint8_t>& segment,
                                                 uint32_t descriptor,
                                                 const std::vector<FixupAt>& fixups) {
  // Signed 64-bit values let the sums and the negative distances below be compared without
  // wrapping as uint32_t would.
  const int64_t d = descriptor;
  const auto size = static_cast<int64_t>(segment.size());
  if (d + CI::SIZE > size) {
    return LayoutError{"the descriptor's " + std::to_string(CI::SIZE) +
                       " bytes run past its segment of " + std::to_string(size)};
  }
  const auto tag = read<uint16_t>(segment, d + CI::tag_OFFS);
  int64_t fixedSize;
  std::vector<Word> relocated;
  std::vector<Field> fields(std::begin(kCommonFields), std::end(kCommonFields));
  if (tag == decl::TDTag::CLASS_VAL) {
    fixedSize = CT::SIZE;
    if (d + fixedSize > size) {
      return LayoutError{"the class descriptor's " + std::to_string(fixedSize) +
                         " bytes run past its segment of " + std::to_string(size)};
    }
    for (int i = 0; i < 6; ++i) {
      fields.push_back({"base", CT::base_OFFS + 8 * i, 2, 1u << 4});
    }
    relocated.push_back({"nativeDesc", d + CT::nativeDesc_OFFS});
    const auto codeTableLen = read<uint32_t>(segment, d + CT::codeTableLen_OFFS);
    const auto ivmtLen = read<uint32_t>(segment, d + CT::ivmtLen_OFFS);
    if (d + CT::codeTable_OFFS + 8 * int64_t{codeTableLen} > size) {
      return LayoutError{"its code table of " + std::to_string(codeTableLen) +
                         " entries runs past its segment"};
    }
    // The table grows down from the descriptor, entry i at d - 8 * i. With d = 24, three entries
    // sit at 16, 8 and 0, and a fourth would start before the segment.
    if (8 * int64_t{ivmtLen} > d) {
      return LayoutError{"its interface method table of " + std::to_string(ivmtLen) +
                         " entries starts before its segment"};
    }
    for (uint32_t i = 0; i < codeTableLen; ++i) {
      relocated.push_back({"codeTable", d + CT::codeTable_OFFS + 8 * int64_t{i}});
    }
    // The check above keeps ivmtLen below 2^29, so i cannot wrap in this loop, which includes its
    // upper bound.
    for (uint32_t i = 1; i <= ivmtLen; ++i) relocated.push_back({"ivmt", d - 8 * int64_t{i}});
  } else if (tag == decl::TDTag::INTERFACE_VAL) {
    fixedSize = decl::InterfTypeDesc::SIZE;
    if (d + fixedSize > size) {
      return LayoutError{"the interface descriptor's " + std::to_string(fixedSize) +
                         " bytes run past its segment of " + std::to_string(size)};
    }
  } else {
    return LayoutError{"tag " + std::to_string(tag) + " is neither a class's nor an interface's"};
  }
  // A signed distance from the descriptor, with 0 for no initInfo. It is read from the segment's
  // bytes, and the field is not in `fields`, so a fixup on it is refused below.
  const auto initInfo = read<int64_t>(segment, d + CI::initInfo_OFFS);
  if (initInfo != 0) {
    const int64_t info = d + initInfo;
    if (info < 0 || info > size - decl::TDInitInfo::SIZE) {
      return LayoutError{"its initInfo at " + std::to_string(initInfo) +
                         " from the descriptor lies outside its segment"};
    }
    relocated.push_back(
        {"initInfo.localStringPool", info + decl::TDInitInfo::localStringPool_OFFS});
    relocated.push_back({"initInfo.staticFieldInitializers",
                         info + decl::TDInitInfo::staticFieldInitializers_OFFS});
  }
  for (const FixupAt& f : fixups) {
    const int64_t o = f.offset;
    const Word* word = nullptr;
    for (const Word& w : relocated) {
      // Matches a fixup at any byte of the word: for a word at 40, offsets 40 to 47. Only 40
      // passes the next test.
      if (o + 1 > w.offset && o < w.offset + 8) word = &w;
    }
    if (word != nullptr) {
      if (o != word->offset) {
        return LayoutError{"fixup kind " + std::to_string(f.kind) + " at " + at(o) +
                           " lies inside the field " + word->name + " at " + at(word->offset)};
      }
      if (f.kind == 10) {
        return LayoutError{"fixup kind 10 at " + at(o) + " in " + word->name +
                           ", which the kernel relocates: a double relocation (an RVA is "
                           "needed)"};
      }
      if (!isRva(f.kind)) {
        return LayoutError{"fixup kind " + std::to_string(f.kind) + " at " + at(o) + " in " +
                           word->name + ", which takes an RVA"};
      }
      continue;
    }
    // Bytes outside the fixed part that are no RVA word belong to other data of the segment and
    // are not judged here.
    if (o < d || o >= d + fixedSize) continue;
    const Field* field = nullptr;
    for (const Field& candidate : fields) {
      if (o >= d + candidate.offset && o < d + candidate.offset + candidate.width) {
        field = &candidate;
      }
    }
    if (field == nullptr) {
      return LayoutError{"fixup kind " + std::to_string(f.kind) + " at " + at(o) +
                         " (field offset " + std::to_string(o - d) +
                         "), where the descriptor takes none"};
    }
    // The bound on kind comes first because shifting a 32-bit value by 32 or more is undefined.
    // For a base field kinds is 16, so kind 4 gives 16 >> 4 & 1 = 1 and kind 10 gives 0.
    const bool takes = f.kind < 32 && (field->kinds >> f.kind & 1u) != 0;
    if (o != d + field->offset || !takes) {
      return LayoutError{"fixup kind " + std::to_string(f.kind) + " at " + at(o) + " in " +
                         field->name + ", which cannot take it"};
    }
  }
  return std::nullopt;
}

}  // namespace qvm::link

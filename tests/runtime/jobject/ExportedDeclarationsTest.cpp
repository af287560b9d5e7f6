// The declared layouts: rules every record follows, and facts that other
// records or the reference encoding state independently.
#include "runtime/jobject/declared/ExportedDeclarations.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace decl = qkrn::jobject::ExportedDeclarations;

// What the flat table says about one record. The -1 defaults mark a SIZE or ALIGN that was never
// declared, so a missing one fails the first test, while a size of 0 is legal and marks a record
// without a fixed end.
struct Record {
  int64_t size = -1;
  int64_t align = -1;
  std::vector<std::pair<std::string, int64_t>> fields;  // declaration order
  std::set<std::string> names;
};

// Groups the flat list of declared values by record name. Each test that needs the grouping builds
// it afresh, so the duplicate check runs in each of them.
std::map<std::string, Record> records() {
  std::map<std::string, Record> out;
  for (const auto& v : decl::kValues) {
    // Creates the record on first sight, so its entries do not have to stand together in the
    // table.
    Record& r = out[v.record];
    std::string name = v.name;
    // insert reports false in second when the name is already there, which is how a repeated
    // declaration is caught.
    EXPECT_TRUE(r.names.insert(name).second) << v.record << "." << name << " declared twice";
    if (name == "SIZE") r.size = v.value;
    if (name == "ALIGN") r.align = v.value;
    // The length test leaves out a bare "_OFFS" with no field name before it. Appending keeps the
    // table's order, which the layout test depends on.
    if (name.size() > 5 && name.ends_with("_OFFS")) r.fields.emplace_back(name, v.value);
  }
  return out;
}

TEST(ExportedDeclarations, EveryRecordHasSizeAndPowerOfTwoAlignment) {
  for (const auto& [name, r] : records()) {
    SCOPED_TRACE(name);
    EXPECT_GE(r.size, 0);
    // Must hold before the next check, because 0 & -1 is 0 and a zero alignment would pass as a
    // power of two.
    ASSERT_GT(r.align, 0);
    // A power of two has a single bit set: 8 & 7 is 0, but 12 & 11 is 8.
    EXPECT_EQ(r.align & (r.align - 1), 0);
  }
}

// Records list their fields in layout order: a field never lies before the
// one declared ahead of it (overlays share an offset), and none lies past the
// end of a fixed-size record (a trailing variable part starts at SIZE).
TEST(ExportedDeclarations, FieldsAreInLayoutOrderAndInsideTheRecord) {
  for (const auto& [name, r] : records()) {
    SCOPED_TRACE(name);
    // Starts below any valid offset, so a first field at 0 passes while a negative offset fails.
    int64_t previous = -1;
    for (const auto& [field, offset] : r.fields) {
      EXPECT_GE(offset, previous) << field;
      // A size of 0 gives no end to measure against, so such a record has only the order of its
      // fields checked.
      if (r.size > 0) {
        EXPECT_LE(offset, r.size) << field;
      }
      previous = offset;
    }
  }
}

TEST(ExportedDeclarations, OverlaidFieldsReportTheSameOffset) {
  struct Case {
    int32_t a, b;
    const char* what;
  };
  // Each pair names one place under two names. Moving one field without its partner would make
  // code that uses the other name read different bytes.
  const Case cases[] = {
      {decl::HeapObj::tsWord_OFFS, decl::HeapObj::rawTagGroups_OFFS, "tsWord/rawTagGroups"},
      {decl::HeapObj::tsWord_OFFS, decl::HeapObj::atomicTags_OFFS, "tsWord/atomicTags"},
      {decl::HeapObj::typeDesc_OFFS, decl::HeapObj::mmlNext_OFFS, "typeDesc/mmlNext"},
      {decl::HeapObj::typeDesc_OFFS, decl::HeapObj::adjustDesc_OFFS, "typeDesc/adjustDesc"},
      {decl::JavaObj::lockWord_OFFS, decl::JavaObj::atomicLockWord_OFFS, "lockWord"},
      {decl::JavaArray::bundle_OFFS, decl::JavaArray::tag_OFFS, "bundle/tag"},
      {decl::ClassOrInterfTypeDesc_InitAndErrorData::clinit_OFFS,
       decl::ClassOrInterfTypeDesc_InitAndErrorData::errCode_OFFS, "clinit/errCode"},
      {decl::ClassOrInterfTypeDesc_InitAndErrorData::clinitEE_OFFS,
       decl::ClassOrInterfTypeDesc_InitAndErrorData::errMsg_OFFS, "clinitEE/errMsg"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a, c.b) << c.what;
}

TEST(ExportedDeclarations, InstanceSizesAddUpFromHeaderAndBody) {
  // The sum is 16 bytes of header and 32 of array body. The literal 48 on the next line catches a
  // change that moves both sides together.
  EXPECT_EQ(decl::JavaArray_Instance::HEADER_SIZE_VAL, decl::HeapObj::SIZE + decl::JavaArray::SIZE);
  EXPECT_EQ(decl::JavaArray_Instance::HEADER_SIZE_VAL, 48);
  EXPECT_EQ(decl::JavaString_Instance::SIZE,
            decl::HeapObj::SIZE + decl::JavaString_Instance::BODY_SIZE_VAL);
  // The same 16-byte header and a 24-byte body; the hash at offset 20 with its 4 bytes gives that
  // 24.
  EXPECT_EQ(decl::JavaString_Instance::SIZE, 40);
  // The String body ends with its last field, the hash.
  EXPECT_EQ(decl::JavaString_Instance::BODY_SIZE_VAL, decl::JavaString_Instance::hash_OFFS + 4);
  // The first array element follows the array body.
  EXPECT_EQ(decl::JavaArray::ARRAY_BODY_OFFS_VAL, decl::JavaArray::SIZE);
}

// Reference-relative places: a reference is the body address + 1.
TEST(ExportedDeclarations, ReferenceRelativeOffsetsMatchTheEncoding) {
  // The header starts 16 bytes before the body and the reference points 1 past the body's start,
  // so this is -17, or -0x11. Adding a header field's offset gives its distance from the
  // reference, and body fields just lose 1: the String's count at 16 becomes 0xf.
  const int64_t header = -decl::HeapObj::SIZE - 1;  // header address - reference
  EXPECT_EQ(header + decl::HeapObj::tsWord_OFFS, -0x11);
  EXPECT_EQ(header + decl::HeapObj::typeDesc_OFFS, -9);
  EXPECT_EQ(decl::JavaObj::lockWord_OFFS - 1, -1);
  EXPECT_EQ(decl::Eop_Plain::JAVA_OBJ_PTR_OFFSET_VAL, -1);
  EXPECT_EQ(decl::JavaString_Instance::offset_OFFS - 1, 3);
  EXPECT_EQ(decl::JavaString_Instance::value_OFFS - 1, 7);
  EXPECT_EQ(decl::JavaString_Instance::count_OFFS - 1, 0xf);
  EXPECT_EQ(decl::JavaString_Instance::hash_OFFS - 1, 0x13);
  EXPECT_EQ(decl::JavaArray::length_OFFS - 1, 0xf);
  EXPECT_EQ(decl::JavaArray::ARRAY_BODY_OFFS_VAL - 1, 0x1f);
}

// The thread record's memory-manager area, composed from its records, gives
// the thread-record offsets that compiled code uses directly.
TEST(ExportedDeclarations, ThreadRecordOffsetsComposeFromTheNestedRecords) {
  // Offsets add up through the nesting: the memory-manager area within the thread record, then the
  // GC data within that area, then the field.
  const int32_t mm = decl::ExecEnv::memoryManagerData_OFFS;
  const int32_t gcp = mm + decl::ThreadLocalMMData::gcPointsTLD_OFFS;
  struct Case {
    int32_t composed, expected;
    const char* what;
  };
  // The expected numbers are written out on purpose as literals, so a shift in any nested record
  // shows here even when the records still agree with each other.
  const Case cases[] = {
      {gcp + decl::GCPoints_ThreadLocalData::gcSafetyState_OFFS, 0x218, "gcSafetyState"},
      {gcp + decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS, 0x220, "trap address"},
      {gcp + decl::GCPoints_ThreadLocalData::gcPointTrapAddressFast_OFFS, 0x228, "fast trap"},
      {gcp + decl::GCPoints_ThreadLocalData::getOutOfHandlerSection_OFFS, 0x230, "section"},
      {mm + decl::ThreadLocalMMData::smallHeaplets_OFFS, 0x258, "SMALL heaplets"},
      {mm + decl::ThreadLocalMMData::keyHeaplets_OFFS, 0x448, "KEY heaplets"},
      {mm + decl::ThreadLocalMMData::threadLocalFreeObjPool_OFFS, 0x730, "pool enabled"},
      {mm + decl::ThreadLocalMMData::finalizableRegistry_OFFS, 0x768, "finalizable list"},
      {mm + decl::ThreadLocalMMData::SIZE, decl::ExecEnv::parkEvent_OFFS, "end of area"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.composed, c.expected) << c.what;

  // The heaplet and counter arrays fill their places exactly.
  const int32_t classes = decl::ThreadLocalMMData::HEAPLET_CLASSES_VAL;
  // With the offsets above this is 0x448 - 0x258 = 0x1f0, or 496 bytes for one array of heaplets.
  // The KEY array has the same length, so no padding or extra field can slip in between.
  EXPECT_EQ(decl::ThreadLocalMMData::keyHeaplets_OFFS - decl::ThreadLocalMMData::smallHeaplets_OFFS,
            classes * decl::Heaplet::SIZE);
  EXPECT_EQ(
      decl::ThreadLocalMMData::smallRefillCounters_OFFS - decl::ThreadLocalMMData::keyHeaplets_OFFS,
      classes * decl::Heaplet::SIZE);
  // One 4-byte counter per heaplet class.
  EXPECT_EQ(decl::ThreadLocalMMData::keyRefillCounters_OFFS -
                decl::ThreadLocalMMData::smallRefillCounters_OFFS,
            classes * 4);
  // The GC data must end exactly where the SMALL heaplets begin, at 0x258 in the thread record.
  EXPECT_EQ(decl::ThreadLocalMMData::gcPointsTLD_OFFS + decl::GCPoints_ThreadLocalData::SIZE,
            decl::ThreadLocalMMData::smallHeaplets_OFFS);
}

TEST(ExportedDeclarations, MasksStoredAsNegativeIntsActAsTheirUnsignedForm) {
  struct Case {
    int32_t declared;
    uint32_t unsignedForm;
  };
  // Each of these masks has bit 31 set, so as an int32_t it is negative; the cast back to unsigned
  // keeps the bits unchanged.
  const Case cases[] = {
      {decl::HeapObj_TSWord::TAG_GROUPS_MASK_VAL, 0xffffc007u},
      {decl::ObjTags::CHA_MASK_VAL, 0x80000000u},
      {decl::ObjectsFormat::PRIM_ARRAY_TAGS_VAL, 0xc0400000u},
      {decl::TypeModifiers::PERSISTENT_MODIFIERS_VAL, 0xc7fe7fdfu},
  };
  // The first word lets each mask show all its bits; the others are mixed patterns. For example,
  // 0x4028 under 0xffffc007 leaves 0x4000.
  const uint32_t words[] = {0xffffffffu, 0xc0400030u, 0x4028u, 0x82010000u};
  for (const Case& c : cases) {
    EXPECT_LT(c.declared, 0);
    EXPECT_EQ(static_cast<uint32_t>(c.declared), c.unsignedForm);
    for (uint32_t w : words) EXPECT_EQ(w & static_cast<uint32_t>(c.declared), w & c.unsignedForm);
  }
}

TEST(ExportedDeclarations, SizeMaskAndTagGroupsSplitTheWord) {
  // The two masks must not overlap and together must cover all 32 bits. As the tag groups are
  // 0xffffc007, the size mask is 0x3ff8, and that is also the largest small size, 16376.
  const uint32_t size = decl::HeapObj_TSWord::SIZE_MASK_VAL;
  const auto tagGroups = static_cast<uint32_t>(decl::HeapObj_TSWord::TAG_GROUPS_MASK_VAL);
  EXPECT_EQ(size & tagGroups, 0u);
  EXPECT_EQ(size | tagGroups, 0xffffffffu);
  EXPECT_EQ(size, static_cast<uint32_t>(decl::HeapObj_TSWord::MAX_SMALL_SIZE_VAL));
  EXPECT_EQ(1 << decl::AllocUnit::LOG2SIZE_VAL, decl::AllocUnit::SIZE);
  // Every single-tag mask is the bit its ObjTag names.
  const std::pair<int32_t, int32_t> bits[] = {
      {decl::ObjTag::FLC_BIT_VAL, decl::ObjTags::FLC_MASK_VAL},
      {decl::ObjTag::FINALIZABLE_VAL, decl::ObjTags::FINALIZABLE_MASK_VAL},
      {decl::ObjTag::KEY_OBJECT_VAL, decl::ObjTags::KEY_OBJECT_MASK_VAL},
      {decl::ObjTag::MARKED_VAL, decl::ObjTags::MARKED_MASK_VAL},
      {decl::ObjTag::LARGE_VAL, decl::ObjTags::LARGE_MASK_VAL},
      {decl::ObjTag::HASHED_VAL, decl::ObjTags::HASHED_MASK_VAL},
      {decl::ObjTag::CHA_BIT_VAL, decl::ObjTags::CHA_MASK_VAL},
  };
  // The shift is done on an unsigned 1 because the CHA bit is bit 31, which a signed int could not
  // hold as a positive value.
  for (auto [bit, mask] : bits) EXPECT_EQ(uint32_t{1} << bit, static_cast<uint32_t>(mask)) << bit;
  // Ties the combined constant to its two parts, so changing either tag's bit without it fails
  // here.
  EXPECT_EQ(decl::ObjectsFormat::PERMANENT_TAGS_VAL,
            decl::ObjTags::LARGE_MASK_VAL | decl::ObjTags::MARKED_MASK_VAL);
}

}  // namespace

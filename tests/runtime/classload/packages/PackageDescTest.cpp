// Package descriptors (preparation of component images, run-time
// descriptors, the loaders they remember), the 64-bucket package table and
// its cursor, and the small native-side records: JNI reference decoding to
// an address and the one-word cell.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/packages/PackageHashTable.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/typedesc/JavaPackageDesc.h"
#include "runtime/util/TextScrambler.h"
#include "runtime/util/WordCell.h"

namespace {

using qkrn::classload::packages::PackageHashTable;
using qkrn::classload::packages::PackageTableCursor;
using qkrn::typedesc::JavaPackageDesc;

namespace decl = qkrn::jobject::ExportedDeclarations;

// A component image's descriptor followed by its (masked) texts, as a
// linker lays them out: each text field holds the text's address minus the
// field's own address.
struct Image {
  // The eight-byte alignment lets desc() and text() reach the 64-bit fields through casts. All
  // bytes start as zero, so a text field that text() never sets reads as absent. The 512 spare
  // bytes hold the texts, and text() does not check that bound.
  alignas(8) unsigned char bytes[sizeof(JavaPackageDesc) + 512] = {};
  std::size_t used = sizeof(JavaPackageDesc);

  JavaPackageDesc* desc() { return reinterpret_cast<JavaPackageDesc*>(bytes); }
  // Masks with unscrambleByte itself, so the expected round trip needs a mask that gives the byte
  // back when applied twice with one key. Fields may be filled in any order, since each text
  // simply goes to the next spare bytes.
  void text(std::size_t fieldOffset, const std::string& plain, uint8_t key) {
    char* at = reinterpret_cast<char*>(bytes + used);
    // Runs to size() inclusive so that the terminator is masked like the other characters and
    // comes back as zero when the text is unmasked.
    for (std::size_t i = 0; i <= plain.size(); ++i) {
      at[i] = static_cast<char>(
          qkrn::util::TextScrambler::unscrambleByte(static_cast<uint8_t>(plain.c_str()[i]), key));
    }
    used += plain.size() + 1;
    // The first text placed starts at 0x70, so a field at offset 8 would store 0x68.
    auto* field = reinterpret_cast<uint64_t*>(bytes + fieldOffset);
    *field = reinterpret_cast<uint64_t>(at) - reinterpret_cast<uint64_t>(field);
  }
};

// Valid only after preparation, when the field holds a real address; before it the same eight
// bytes are a small distance and must not be followed.
const char* fieldText(JavaPackageDesc* d, std::size_t offset) {
  return *reinterpret_cast<const char* const*>(reinterpret_cast<char*>(d) + offset);
}

// The loader slots are the tail of the descriptor: four slots of 8 bytes from 0x50 end at 0x70,
// the whole size. Growing the slot array therefore moves the size checked here.
TEST(JavaPackageDesc, LayoutIsTheDeclaredOne) {
  EXPECT_EQ(sizeof(JavaPackageDesc), 0x70u);
  EXPECT_EQ(decl::JavaPackageDesc::classLoaders_OFFS, 0x50);
  EXPECT_EQ(decl::JavaPackageDesc::hash_OFFS, 0x44);
  EXPECT_EQ(JavaPackageDesc::kLoaderSlots, 4);
}

// Each field's offset counts from the field itself: a preparation that
// added the descriptor's address would leave seven of the eight texts 8 to
// 56 bytes off.
TEST(JavaPackageDesc, PreparationResolvesEveryTextFromItsOwnFieldAndUnmasksIt) {
  // Runs parallel to texts below: offsets[i] is the field that must end up pointing at texts[i],
  // so the two lists have to keep the same order.
  const std::size_t offsets[] = {
      decl::JavaPackageDesc::name_OFFS,        decl::JavaPackageDesc::jar_OFFS,
      decl::JavaPackageDesc::specTitle_OFFS,   decl::JavaPackageDesc::specVersion_OFFS,
      decl::JavaPackageDesc::specVendor_OFFS,  decl::JavaPackageDesc::implTitle_OFFS,
      decl::JavaPackageDesc::implVersion_OFFS, decl::JavaPackageDesc::implVendor_OFFS};
  const char* texts[] = {"com/example/", "lib/app.jar", "Spec", "1.2",
                         "Vendor",       "Impl",        "7.0",  "Impl Vendor"};
  for (uint8_t key : {uint8_t{0}, uint8_t{0x5a}, uint8_t{'S'}}) {
    SCOPED_TRACE(static_cast<int>(key));
    Image image;
    // With their terminators the eight texts take 13 + 12 + 5 + 4 + 7 + 5 + 4 + 12 = 62 bytes,
    // well inside the spare 512.
    for (int i = 0; i < 8; ++i) image.text(offsets[i], texts[i], key);
    // Shows that the image really is masked beforehand, without which the later comparisons could
    // pass with no unmasking at all. Key 0 is left out because it keeps the text readable. The
    // name was placed first, hence offset 0x70.
    if (key != 0) {
      EXPECT_STRNE(reinterpret_cast<const char*>(image.bytes + 0x70), texts[0]);
    }
    JavaPackageDesc::prepareWithKey(image.desc(), key);
    EXPECT_TRUE(image.desc()->isPrepared());
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(fieldText(image.desc(), offsets[i]), texts[i]) << i;
    // A second preparation changes nothing: texts are unmasked once.
    JavaPackageDesc::prepareWithKey(image.desc(), key);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(fieldText(image.desc(), offsets[i]), texts[i]) << i;
  }
}

// A zero field means no text. Adding the field's own address to it regardless would give a
// non-null pointer to the field itself, which the null checks below would catch.
TEST(JavaPackageDesc, ADescriptorWithOnlyANameKeepsTheOtherTextsAbsent) {
  Image image;
  image.text(decl::JavaPackageDesc::name_OFFS, "p/", 0x21);
  JavaPackageDesc::prepareWithKey(image.desc(), 0x21);
  EXPECT_STREQ(image.desc()->nameText(), "p/");
  EXPECT_EQ(image.desc()->jarText(), nullptr);
  EXPECT_EQ(image.desc()->specTitleText(), nullptr);
  EXPECT_EQ(image.desc()->implVendorText(), nullptr);
}

// String.hashCode values from java 17 over the same texts.
TEST(JavaPackageDesc, RunTimeDescriptorsArePreparedWithTheJavaHashOfTheirName) {
  struct Case {
    const char* name;
    int32_t javaHash;
  };
  // The hash runs over UTF-16 units, not bytes. The last name is the surrogate pair D83D DE00 and
  // a slash: 55357 * 961 + 56832 * 31 + 47 = 54959916. Hashing its seven bytes would give another
  // value and another bucket than Java's.
  const Case cases[] = {{"java/lang/", -1749976620},
                        {"caf\xc3\xa9/", 94423598},
                        {"\xed\xa0\xbd\xed\xb8\x80/", 54959916}};
  for (const Case& c : cases) {
    JavaPackageDesc d;
    // Filling the memory with a non-zero pattern first proves that init writes the fields checked
    // below itself and does not count on zeroed storage.
    std::memset(&d, 0x5c, sizeof d);
    JavaPackageDesc::init(&d, c.name, "/x.jar");
    // The Java hash is signed and the field is not: -1749976620 is stored as 2544990676.
    EXPECT_EQ(d.hash, static_cast<uint32_t>(c.javaHash)) << c.name;
    EXPECT_TRUE(d.isPrepared());
    EXPECT_FALSE(d.isRegisteredAsSystem());
    EXPECT_FALSE(d.isSealed());
    EXPECT_EQ(d.specTitle, 0u);
    EXPECT_EQ(d.next, 0u);
    for (uint64_t slot : d.classLoaders) EXPECT_EQ(slot, 0u);
    EXPECT_STREQ(d.jarText(), "/x.jar");
  }
}

// Loaders past the four slots go to an overflow list, so a package defined
// in a fifth or sixth loader is remembered as well.
TEST(JavaPackageDesc, EveryLoaderIsRememberedAlsoPastTheFourSlots) {
  JavaPackageDesc d;
  JavaPackageDesc::init(&d, "six/", nullptr);
  JavaPackageDesc other;
  JavaPackageDesc::init(&other, "other/", nullptr);
  const uint64_t loaders[] = {0x1001, 0x2001, 0x3001, 0x4001, 0x5001, 0x6001};
  // The overflow count is not tied to one descriptor and may already be above zero from earlier
  // tests, so only its growth is compared.
  const int32_t before = JavaPackageDesc::overflowCount();
  for (uint64_t l : loaders) {
    EXPECT_FALSE(JavaPackageDesc::hasClassLoader(&d, l));
    // packageObject does the remembering: hasClassLoader answers false just before it and true
    // just after.
    ASSERT_TRUE(JavaPackageDesc::packageObject(&d, l));
    EXPECT_TRUE(JavaPackageDesc::hasClassLoader(&d, l));
  }
  // Six loaders less the four slots leave two in the overflow list.
  EXPECT_EQ(JavaPackageDesc::overflowCount(), before + 2);
  for (uint64_t slot : d.classLoaders) EXPECT_NE(slot, 0u);
  for (uint64_t l : loaders) EXPECT_TRUE(JavaPackageDesc::hasClassLoader(&d, l)) << l;
  EXPECT_FALSE(JavaPackageDesc::hasClassLoader(&d, 0x7001));
  // The overflow belongs to its descriptor.
  for (uint64_t l : loaders) EXPECT_FALSE(JavaPackageDesc::hasClassLoader(&other, l));
}

// ---- The table and its cursor ----

struct Table {
  PackageHashTable table{};
  // Sized once and never grown, because the table keeps pointers to the elements and a
  // reallocation would leave them dangling. add() does not check the bound, so a test may add at
  // most eight packages.
  std::vector<JavaPackageDesc> descs = std::vector<JavaPackageDesc>(8);
  int used = 0;

  JavaPackageDesc* add(const char* name) {
    JavaPackageDesc* d = &descs[used++];
    JavaPackageDesc::init(d, name, nullptr);
    PackageHashTable::insert(&table, d);
    return d;
  }
  // Lists the names in cursor order, which makes the order itself testable. The cursor has no
  // usable state before init, and next is called only after hasNext has said yes.
  std::vector<std::string> walk() {
    std::vector<std::string> names;
    PackageTableCursor c;
    PackageTableCursor::init(&c, &table);
    while (PackageTableCursor::hasNext(&c))
      names.emplace_back(PackageTableCursor::next(&c)->nameText());
    return names;
  }
};

// 69 is 64 + 5, so both hashes leave 5 in a table of 64 buckets. The search for the older entry
// has to pass the newer one at the head, while "F" hashes to 70 and looks in bucket 6, which is
// empty.
TEST(PackageHashTable, HashesFiveAndSixtyNineShareABucketAndFindTellsThemApart) {
  Table t;
  JavaPackageDesc* five = t.add("\x05");  // String.hashCode 5
  JavaPackageDesc* e = t.add("E");        // 69
  EXPECT_EQ(PackageHashTable::bucketOf(five->hash), 5);
  EXPECT_EQ(PackageHashTable::bucketOf(e->hash), 5);
  EXPECT_EQ(t.table.buckets[5], e) << "the newest heads the bucket";
  EXPECT_EQ(PackageHashTable::find(&t.table, "\x05"), five);
  EXPECT_EQ(PackageHashTable::find(&t.table, "E"), e);
  EXPECT_EQ(PackageHashTable::find(&t.table, "F"), nullptr);
  EXPECT_EQ(t.walk(), (std::vector<std::string>{"E", "\x05"}));
  EXPECT_EQ(PackageHashTable::getCount(&t.table), 2);
}

// "a/" and "café/" share bucket 46 (java 17's hashes); "caf/" lies in 39.
TEST(PackageHashTable, AWalkGoesUpTheBucketsAndNewestFirstWithinOne) {
  Table t;
  t.add("a/");
  t.add("java/lang/");  // bucket 20
  t.add("caf\xc3\xa9/");
  t.add("caf/");
  // The buckets visited are 20, 39 and 46. "caf/" was added last yet comes second, so insertion
  // order counts only inside bucket 46, where "café/" precedes the older "a/".
  EXPECT_EQ(t.walk(), (std::vector<std::string>{"java/lang/", "caf/", "caf\xc3\xa9/", "a/"}));
  EXPECT_EQ(PackageHashTable::find(&t.table, "caf/")->nameText(), std::string("caf/"));
  EXPECT_EQ(PackageHashTable::find(&t.table, "caf\xc3\xa9/")->nameText(),
            std::string("caf\xc3\xa9/"));
}

TEST(PackageHashTable, ATableWhoseCountIsZeroIsNotWalkedWhateverItsBucketsHold) {
  Table t;
  t.add("a/");
  PackageHashTable* cleared = PackageHashTable::clear(&t.table);
  EXPECT_EQ(cleared, &t.table);
  EXPECT_NE(t.table.buckets[46], nullptr) << "clear keeps the buckets";
  PackageTableCursor c;
  EXPECT_EQ(PackageTableCursor::init(&c, &t.table), &c);
  EXPECT_FALSE(PackageTableCursor::hasNext(&c));
  // A bucket of -1 is the cursor's finished state, reached here by init alone.
  EXPECT_EQ(c.bucket, -1);
  // An empty table ends the walk at once too.
  Table empty;
  // The count claims an entry that no bucket holds, so the cursor cannot rely on the count to stop
  // and must end after the last bucket.
  empty.table.count = 1;
  EXPECT_TRUE(empty.walk().empty());
}

// ---- Native-side records ----

TEST(JNIReferenceDecodeAddress, GivesTheObjectAddressOfEveryKindOfReference) {
  // Eight-byte alignment leaves the low bits of a slot's address free for the tag of 2 added in
  // the cases below.
  alignas(8) uint64_t slots[3] = {0x7001, uint64_t{0x9001} << 16, 0};
  struct Case {
    uint64_t value;
    uint64_t address;
    const char* what;
  };
  // A direct reference loses its low bit, 0x4001 giving 0x4000. A value tagged with 2 is followed
  // to its slot first. The second slot holds 0x90010000, which shifted down by 16 is 0x9001 and so
  // gives 0x9000.
  const Case cases[] = {
      {0, 0, "null"},
      {0x4001, 0x4000, "a local reference"},
      {reinterpret_cast<uint64_t>(&slots[0]) + 2, 0x7000, "a slot holding the reference"},
      {reinterpret_cast<uint64_t>(&slots[1]) + 2, 0x9000, "a slot holding it shifted by 16"},
      {reinterpret_cast<uint64_t>(&slots[2]) + 2, 0, "a cleared slot"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qkrn::jni::JNIReference::decodeAddress(c.value), c.address) << c.what;
  }
}

TEST(WordCell, ClearSetAndGet) {
  // Starts from a non-zero value so that clear has something to erase. The value set later has
  // different upper and lower halves, so a store of only 32 bits would show.
  qkrn::util::WordCell cell{0xdeadbeef};
  EXPECT_EQ(qkrn::util::WordCell::clear(&cell), &cell);
  EXPECT_EQ(qkrn::util::WordCell::get(&cell), 0u);
  qkrn::util::WordCell::set(&cell, 0x123456789abcdef0);
  EXPECT_EQ(qkrn::util::WordCell::get(&cell), 0x123456789abcdef0u);
}

}  // namespace

// The string pool: constant literals shared across components, run-time
// interning held weakly, literals that resolve to earlier interned heap
// Strings (their slots registered as roots), and the growth of the
// constant-literal table.
#include "runtime/jobject/strings/StringPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/LocalStringPool.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/jobject/strings/LiteralData.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using fixture::ComponentImage;
using fixture::LiteralData;
using qkrn::jobject::JavaObj;
using qkrn::jobject::JavaString;
using qkrn::jobject::strings::ConstantStrings;
using qkrn::jobject::strings::DirectGlobalReferenceManager;
using qkrn::jobject::strings::LocalStringPool;
using qkrn::jobject::strings::StringPool;

struct Env {
  qvm::testing::ThreadRecord t;
  Env() {
    qvm::testing::ensureHeap();
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
    EXPECT_TRUE(StringPool::init());
  }
  qkrn::thread::ExecEnv* ee() { return t.ee(); }
  uint64_t heapString(const std::u16string& s) {
    return JavaString::newString(ee(), reinterpret_cast<const uint16_t*>(s.data()),
                                 static_cast<int32_t>(s.size()));
  }
};

Env& env() {
  static Env* e = new Env();
  return *e;
}

// The interned table's weak references live in pool pages outside the C
// heap, where the leak checker does not look: the tables are released when
// the tests end.
class ReleaseTables : public ::testing::Environment {
 public:
  void TearDown() override {
    if (StringPool::isInitialized()) StringPool::resetForTests();
  }
};
const auto* const releaseTables = ::testing::AddGlobalTestEnvironment(new ReleaseTables);

std::u16string text(uint64_t s) {
  return std::u16string(reinterpret_cast<const char16_t*>(JavaString::chars(s)),
                        static_cast<size_t>(JavaString::count(s)));
}
bool permanent(uint64_t s) {
  return JavaObj::isPermanent(JavaObj::fromReference(s));
}

// Class literal slots hold literal numbers until they are resolved.
std::vector<uint64_t> numbers(std::initializer_list<uint32_t> list) {
  std::vector<uint64_t> v;
  for (uint32_t k : list) v.push_back(0xdead000000000000ull | k);  // high bits are ignored
  return v;
}

TEST(StringPool, LiteralsOfTwoComponentsShareOneString) {
  Env& e = env();
  ComponentImage a(0x00), b(0x5a);
  LiteralData la(a, {u"only in a", u"shared \u00e9\u4e2d", u""}, 0);
  LiteralData lb(b, {u"x", u"y", u"shared \u00e9\u4e2d", u"only in b"}, 7, /*giveHashes=*/false);
  auto classA = numbers({1, 0, 2});
  auto classB = numbers({2, 3, 2});
  LocalStringPool::resolve_gc_aware(e.ee(), classA.data(), 3, a.cd);
  LocalStringPool::resolve(classB.data(), 3, b.cd);
  EXPECT_EQ(classA[0], classB[0]);  // one String for both components
  EXPECT_EQ(classB[0], classB[2]);
  EXPECT_EQ(text(classA[0]), u"shared \u00e9\u4e2d");
  EXPECT_EQ(text(classA[1]), u"only in a");
  EXPECT_EQ(text(classA[2]), u"");
  EXPECT_EQ(text(classB[1]), u"only in b");
  for (uint64_t s : {classA[0], classA[1], classA[2], classB[1]}) {
    EXPECT_TRUE(permanent(s));
    EXPECT_EQ(JavaObj::tsWordOf(JavaObj::fromReference(s)), 0x2010000u);
  }
  // The String lies over the first component's characters; the hash was
  // computed where the record left it out.
  EXPECT_EQ(JavaString::value(classA[0]), la.pool->javaStringChars + 1);
  EXPECT_EQ(JavaString::offset(classA[0]), 9);
  uint32_t h = 0;
  for (char16_t c : std::u16string(u"only in b")) h = 31 * h + c;
  EXPECT_EQ(JavaString::hash(classB[1]), static_cast<int32_t>(h));
  // The component slots were set on the way; no heap String, so no root.
  EXPECT_EQ(la.slots[1], classA[0]);
  EXPECT_EQ(lb.slots[2], classA[0]);
  EXPECT_EQ(lb.slots[0], 0u);
  EXPECT_FALSE(DirectGlobalReferenceManager::isRegistered(&classA[0]));
  EXPECT_FALSE(DirectGlobalReferenceManager::isRegistered(&la.slots[1]));
}

TEST(StringPool, InternOfTextEqualToALiteralAnswersTheLiteral) {
  Env& e = env();
  ComponentImage a;
  LiteralData la(a, {u"literal text"});
  const uint64_t literal = ConstantStrings::getLiteral(e.ee(), la.pool, 0);
  ASSERT_NE(literal, 0u);
  const uint64_t fresh = e.heapString(u"literal text");
  ASSERT_NE(fresh, literal);
  EXPECT_EQ(StringPool::intern(e.ee(), fresh), literal);
  // The argument's hash was computed and cached, as String.hashCode does.
  EXPECT_EQ(JavaString::hash(fresh), JavaString::hash(literal));
}

TEST(StringPool, LiteralInternedAtRunTimeFirstResolvesToTheHeapStringAndBecomesARoot) {
  Env& e = env();
  const uint64_t early = e.heapString(u"interned before its class");
  EXPECT_EQ(StringPool::intern(e.ee(), early), early);
  EXPECT_EQ(StringPool::intern(e.ee(), e.heapString(u"interned before its class")), early);
  const uint32_t before = StringPool::resolvedToInterned();
  const int32_t roots = DirectGlobalReferenceManager::count();
  ComponentImage a;
  LiteralData la(a, {u"unrelated", u"interned before its class"});
  auto slots = numbers({1, 0});
  LocalStringPool::resolve_gc_aware(e.ee(), slots.data(), 2, a.cd);
  EXPECT_EQ(slots[0], early);
  EXPECT_FALSE(permanent(slots[0]));
  EXPECT_TRUE(permanent(slots[1]));
  EXPECT_EQ(StringPool::resolvedToInterned(), before + 1);
  // The class slot and the component slot holding the heap String are roots,
  // and only they.
  EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&slots[0]));
  EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&la.slots[1]));
  EXPECT_FALSE(DirectGlobalReferenceManager::isRegistered(&slots[1]));
  EXPECT_EQ(DirectGlobalReferenceManager::count(), roots + 2);
  // The start-up twin consults only the constant-literal table: it makes a
  // permanent String of its own and registers nothing.
  ComponentImage b;
  LiteralData lb(b, {u"interned before its class"});
  auto startUp = numbers({0});
  LocalStringPool::resolve(startUp.data(), 1, b.cd);
  EXPECT_TRUE(permanent(startUp[0]));
  EXPECT_EQ(DirectGlobalReferenceManager::count(), roots + 2);
}

TEST(StringPool, UnreachableInternedStringLeavesTheTableAtTheNextLookup) {
  Env& e = env();
  const uint64_t first = e.heapString(u"short-lived");
  ASSERT_EQ(StringPool::intern(e.ee(), first), first);
  auto* table = StringPool::internedTable();
  const int32_t count = table->count();
  // The collector clears the weak reference of a dead String.
  auto* node = *table->bucketAddress(table->index(JavaString::hash(first)));
  while (node != nullptr && node->object() != JavaObj::fromReference(first)) node = node->next;
  ASSERT_NE(node, nullptr);
  qkrn::memory::gref::WeakGlobalReference::clear(node->weakReference);
  const uint64_t second = e.heapString(u"short-lived");
  EXPECT_EQ(StringPool::intern(e.ee(), second), second);
  EXPECT_EQ(table->count(), count);  // the dead node went, the new one came
  EXPECT_EQ(StringPool::intern(e.ee(), e.heapString(u"short-lived")), second);
}

TEST(StringPool, InternedTableGrowsAndKeepsEveryString) {
  Env& e = env();
  auto* table = StringPool::internedTable();
  std::vector<uint64_t> strings;
  const int32_t capacity = table->capacity();
  const int32_t toAdd = table->threshold() - table->count() + 1;
  for (int32_t i = 0; i < toAdd; ++i) {
    strings.push_back(e.heapString(u"grow-" + std::u16string(1, char16_t(u'A' + i % 26)) +
                                   std::u16string(static_cast<size_t>(i / 26), u'z')));
    ASSERT_EQ(StringPool::intern(e.ee(), strings.back()), strings.back());
  }
  EXPECT_EQ(table->capacity(), 2 * capacity);
  for (uint64_t s : strings) {
    EXPECT_EQ(StringPool::intern(e.ee(), e.heapString(text(s))), s);
  }
}

TEST(StringPool, LiteralTableDoublesWhenFullAndGrowsInBulk) {
  env();
  auto* table = StringPool::literalTable();
  ASSERT_EQ(table->capacity, 8192);
  ASSERT_EQ(table->threshold, 6144);
  ComponentImage image;
  std::vector<std::u16string> texts;
  for (int i = 0; i < 6200; ++i) texts.push_back(u"lit" + std::u16string(1, char16_t(0x4000 + i)));
  LiteralData data(image, texts);
  uint32_t k = 0;
  while (table->count < 6144) {
    ASSERT_NE(ConstantStrings::findLiteral(data.pool, k++), 0u);
  }
  EXPECT_EQ(table->capacity, 8192);
  ASSERT_NE(ConstantStrings::findLiteral(data.pool, k++), 0u);
  EXPECT_EQ(table->capacity, 16384);
  EXPECT_EQ(table->threshold, 12288);
  // Every entry is still found after the move.
  for (uint32_t i = 0; i < k; ++i) {
    const uint64_t again = StringPool::findOrAddLiteral(
        reinterpret_cast<void*>(data.pool->javaStringChars), static_cast<int32_t>(4 * i), 4, 0);
    EXPECT_EQ(again, data.slots[i]) << i;
  }
  // Bulk: room for n more means (count + n) / 0.75 buckets, in powers of two
  // from twice the capacity.
  const int32_t count = table->count;
  StringPool::prepareForBulkConstLiteralsInterning(12288 - count - 1);
  EXPECT_EQ(table->capacity, 16384);  // still below the threshold
  StringPool::prepareForBulkConstLiteralsInterning(12288 - count);
  EXPECT_EQ(table->capacity, 32768);
  StringPool::prepareForBulkConstLiteralsInterning_gc_aware(100000 - count);
  EXPECT_EQ(table->capacity, 262144);  // 100000 / 0.75 = 133333 -> 2^18
  EXPECT_EQ(table->count, count);
  EXPECT_EQ(
      StringPool::findOrAddLiteral(reinterpret_cast<void*>(data.pool->javaStringChars), 0, 4, 0),
      data.slots[0]);
}

TEST(StringPool, LiteralThatCannotBeMadeIsAFatalOutOfMemoryReport) {
  Env& e = env();
  ComponentImage a;
  LiteralData la(a, {u"never made"});
  // Without tables no entry can be allocated: both twins end the process.
  for (bool gcAware : {false, true}) {
    auto r = qvm::testing::runInChild([&] {
      StringPool::resetForTests();
      auto slots = numbers({0});
      if (gcAware) {
        LocalStringPool::resolve_gc_aware(e.ee(), slots.data(), 1, a.cd);
      } else {
        LocalStringPool::resolve(slots.data(), 1, a.cd);
      }
    });
    EXPECT_EQ(r.exitCode(), 9);
    EXPECT_NE(r.err.find("Fatal error: out of memory at runtime/jobject/strings/LocalStringPool:"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nFailed to initialize local string pool\n"), std::string::npos) << r.err;
  }
}

}  // namespace

// A String the kernel makes is 40 bytes without a trailer: a finalizable
// bit in String's header template (the compiler may set one) is not taken
// over, so no finalizable-list link lands on count and hash of the Strings
// made one after another.
TEST(KernelStrings, AFinalizableTemplateLeavesKernelStringsWithoutTrailer) {
  Env& e = env();
  using qkrn::memory::jalloc::Allocator;
  namespace tags = qkrn::jobject::tags;
  qkrn::typedesc::ClassTypeDesc* string = fixture::CoreKernel::get().string;
  const uint32_t saved = string->objTypeInfo;
  string->objTypeInfo |= tags::FINALIZABLE;
  const auto* charTD = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_CHAR));
  std::vector<uint64_t> made;
  for (int32_t n = 1; n <= 8; ++n) {
    const uint64_t value = Allocator::newArrayOf(e.ee(), charTD, n);
    ASSERT_NE(value, 0u);
    const uint64_t s = Allocator::newStringObject(e.ee(), value, 0, n, 0x1234 + n);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(JavaObj::headerOfReference(s)->tsWord & tags::FINALIZABLE, 0u);
    EXPECT_EQ(JavaObj::headerOfReference(s)->tsWord & tags::SIZE_MASK, 40u);
    made.push_back(s);
  }
  string->objTypeInfo = saved;
  for (int32_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(JavaString::count(made[static_cast<size_t>(n - 1)]), n);
    EXPECT_EQ(JavaString::hash(made[static_cast<size_t>(n - 1)]), 0x1234 + n);
  }
}

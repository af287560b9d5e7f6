// Output that needs the core classes (the tests' core-kernel fixture):
// Java string literals (equal texts share one symbol, the patched word holds
// the interned String, the object any other interning of the text answers,
// and the word is registered as a direct global reference so the collector
// keeps it current), and built-in and array types in the local types table
// (the array slot holds the registry's one descriptor for its key).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jit/mem/JitOutputTables.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/jit/JitTestThread.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using qkrn::jobject::JavaString;
using qkrn::jobject::strings::DirectGlobalReferenceManager;
using qkrn::jobject::strings::StringPool;
using qvm::testing::JitPools;
using qvm::testing::JitTestThread;

std::u16string text(uint64_t s) {
  return std::u16string(reinterpret_cast<const char16_t*>(JavaString::chars(s)),
                        static_cast<size_t>(JavaString::count(s)));
}

TEST(OutputHandlerStrings, LiteralsAreInternedOnceAndTheirWordsAreRoots) {
  JitTestThread t;
  fixture::CoreKernel::get().string->objTypeInfo |= 1;
  ASSERT_TRUE(StringPool::init());
  JitPools pools;
  auto& h = pools.handler;
  ASSERT_TRUE(h.reset());
  const int32_t hello = h.createStringSymbol("hello");
  EXPECT_EQ(h.createStringSymbol("hello"), hello);
  // Modified UTF-8: U+00E9 as two bytes, U+0000 as C0 80.
  const int32_t other = h.createStringSymbol("caf\xC3\xA9\xC0\x80!");
  EXPECT_NE(other, hello);
  EXPECT_FALSE(h.isFarSymbol(hello));
  const int32_t seg = h.generateDataSegment(24, 8);
  h.generateFixup(seg, 0, 6, hello);
  h.generateFixup(seg, 8, 6, other);
  h.generateFixup(seg, 16, 6, hello);
  ASSERT_NE(h.finish(), nullptr);
  ASSERT_EQ(t.record.pending(), 0u);
  auto* words = reinterpret_cast<uint64_t*>(h.segments().get(seg).base);
  EXPECT_EQ(text(words[0]), u"hello");
  EXPECT_EQ(text(words[1]), std::u16string(u"caf\u00e9") + char16_t{0} + u"!");
  EXPECT_EQ(words[2], words[0]) << "one object per text";
  const uint64_t fresh = JavaString::newStringUTF(t.record.ee(), "hello");
  EXPECT_EQ(StringPool::intern(t.record.ee(), fresh), words[0]);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&words[i])) << i;
  h.release();
  StringPool::resetForTests();
}

// Start-up compiles java.lang.Object before String: literals placed while
// String is not registered leave their words 0 and wait; once String is
// there, applying the deferred literals interns each and patches its word,
// registered as a root, and leaves nothing waiting.
TEST(OutputHandlerStrings, LiteralsPlacedBeforeStringBindsWaitForIt) {
  using qkrn::jit::mem::FixupsTable;
  using qkrn::typedesc::CoreClass;
  using qkrn::typedesc::CoreTypeDescs;
  JitTestThread t;
  fixture::CoreKernel::get().string->objTypeInfo |= 1;
  ASSERT_TRUE(StringPool::init());
  ASSERT_EQ(FixupsTable::deferredStringCount(), 0);
  JitPools pools;
  auto& h = pools.handler;
  ASSERT_TRUE(h.reset());
  const int32_t early = h.createStringSymbol("early");
  const int32_t other = h.createStringSymbol("z\xC3\xA9");
  const int32_t seg = h.generateDataSegment(24, 8);
  std::memset(reinterpret_cast<void*>(h.segments().get(seg).base), 0xAB, 24);
  h.generateFixup(seg, 0, 6, early);
  h.generateFixup(seg, 8, 6, other);
  h.generateFixup(seg, 16, 6, early);
  auto* string = CoreTypeDescs::get(CoreClass::String);
  CoreTypeDescs::registerCore(CoreClass::String, nullptr);
  const bool placed = h.finish() != nullptr;
  CoreTypeDescs::registerCore(CoreClass::String, string);
  ASSERT_TRUE(placed);
  ASSERT_EQ(t.record.pending(), 0u);
  auto* words = reinterpret_cast<uint64_t*>(h.segments().get(seg).base);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(words[i], 0u) << i;
  EXPECT_EQ(FixupsTable::deferredStringCount(), 3);
  ASSERT_TRUE(FixupsTable::applyDeferredStrings(t.record.ee()));
  EXPECT_EQ(FixupsTable::deferredStringCount(), 0);
  EXPECT_EQ(text(words[0]), u"early");
  EXPECT_EQ(text(words[1]), u"z\u00e9");
  EXPECT_EQ(words[2], words[0]) << "one object per text";
  const uint64_t fresh = JavaString::newStringUTF(t.record.ee(), "early");
  EXPECT_EQ(StringPool::intern(t.record.ee(), fresh), words[0]);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&words[i])) << i;
  // Nothing waits any more: a second application changes nothing.
  const uint64_t before = words[1];
  ASSERT_TRUE(FixupsTable::applyDeferredStrings(t.record.ee()));
  EXPECT_EQ(words[1], before);
  h.release();
  StringPool::resetForTests();
}

TEST(OutputHandlerTypes, BuiltInAndArrayTypesTakeTheirSections) {
  JitTestThread t;
  fixture::CoreKernel::get();
  JitPools pools;
  auto& h = pools.handler;
  ASSERT_TRUE(h.reset());
  using qkrn::typedesc::builtin::BuiltinTypeDescs;
  using qkrn::typedesc::builtin::PrimTypeCode;
  const int32_t intSym = h.createBuiltInTDSymbol(5);
  const int32_t voidSym = h.createBuiltInTDSymbol(0);
  const int32_t arraySym = h.createBuiltInTDSymbol(9);
  const int32_t ints2 = h.createArrayTypeDescSymbol(intSym, 2);
  EXPECT_TRUE(h.isFarSymbol(ints2)) << "array symbols are always far";
  const int32_t seg = h.generateDataSegment(8, 8);
  h.generateFixup(seg, 0, 5, ints2);
  h.generateFixup(seg, 2, 5, intSym);
  h.generateFixup(seg, 4, 5, arraySym);
  h.generateFixup(seg, 6, 5, voidSym);
  qkrn::bincomps::ComponentDescriptor* cd = h.finish();
  ASSERT_NE(cd, nullptr);
  auto* slots = reinterpret_cast<uint64_t*>(cd->typesTable);
  const auto* header = qkrn::typedesc::TypesTable::header(slots);
  EXPECT_EQ(header->arraysNum, 1u);
  EXPECT_EQ(header->importedBase, 2u);
  EXPECT_EQ(header->importedNum, 3u);
  auto* intTd = PrimTypeCode::typeDescForLetter('I')->asTypeDesc();
  EXPECT_EQ(slots[1],
            reinterpret_cast<uint64_t>(qkrn::typedesc::ArrayTypeRegistry::find(intTd, 2)));
  EXPECT_NE(slots[1], 0u);
  const auto* words = reinterpret_cast<const uint16_t*>(h.segments().get(seg).base);
  EXPECT_EQ(words[0], 1u);
  // Each type index the fixups received names the slot of its type.
  EXPECT_EQ(slots[words[1]], reinterpret_cast<uint64_t>(intTd));
  EXPECT_EQ(slots[words[2]], reinterpret_cast<uint64_t>(BuiltinTypeDescs::arrayTD()));
  EXPECT_EQ(slots[words[3]],
            reinterpret_cast<uint64_t>(PrimTypeCode::typeDescForLetter('V')->asTypeDesc()));
  h.release();
}

}  // namespace

// Java string literals of run-time compiled output: equal texts share one
// symbol, the patched word holds the interned String (the object any other
// interning of the text answers), and the word is registered as a direct
// global reference so the collector keeps it current.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/bincomps/ComponentDescriptor.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"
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
  const uint64_t fresh = JavaString::newStringUTF(t.record.bytes, "hello");
  EXPECT_EQ(StringPool::intern(t.record.bytes, fresh), words[0]);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&words[i])) << i;
  h.release();
  StringPool::resetForTests();
}

}  // namespace

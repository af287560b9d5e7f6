// The typed reference against the object layout: a real instance of the test
// heap, named by its reference, header and body, converts between the three
// names as the allocator, the header operations and the lock word see them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/sync/LockWord.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace {

using qkrn::jobject::HeapObj;
using qkrn::jobject::JavaObj;
using qkrn::jobject::Ref;

static_assert(sizeof(Ref) == 8 && std::is_trivially_copyable_v<Ref> &&
              std::is_standard_layout_v<Ref>);
static_assert(!std::is_convertible_v<uint64_t, Ref> && !std::is_convertible_v<Ref, uint64_t>,
              "a reference and its raw word convert only explicitly");

TEST(Ref, NamesOfAnAllocatedInstanceAgreeWithTheLayout) {
  qvm::testing::ensureHeap();
  qvm::testing::ThreadRecord t;
  qvm::testing::TestClass k(0x1 | 64);
  const uint64_t raw = qkrn::memory::jalloc::Allocator::newInstance(t.ee(), k.td());
  ASSERT_NE(raw, 0u);
  ASSERT_EQ(t.pending(), 0u);
  const Ref ref(raw);

  EXPECT_FALSE(ref.isNull());
  EXPECT_EQ(ref.raw(), raw);
  EXPECT_EQ(static_cast<uint64_t>(ref), raw);
  EXPECT_EQ(raw & 7, 1u) << "a reference is the 8-aligned object address + 1";

  // The header is where the allocator wrote the instance's descriptor and
  // size; the body follows it and starts with the lock word.
  HeapObj* header = ref.header();
  EXPECT_EQ(header->typeDesc, reinterpret_cast<uint64_t>(k.td()));
  EXPECT_GE(HeapObj::sizeOf(header), 64u);
  EXPECT_EQ(reinterpret_cast<uint64_t>(header), ref.headerAddress());
  EXPECT_EQ(reinterpret_cast<char*>(ref.body()), header->body);
  EXPECT_EQ(ref.body(), JavaObj::bodyOf(header));
  EXPECT_EQ(ref.body(), JavaObj::fromReference(raw));
  EXPECT_EQ(JavaObj::headerOf(ref.body()), header);
  EXPECT_EQ(JavaObj::headerOfReference(raw), header);
  EXPECT_EQ(qkrn::thread::sync::LockWord::of(raw), &ref.body()->lockWord);
  EXPECT_EQ(qkrn::thread::sync::LockWord::tsWordOf(raw), &header->tsWord);

  // Back from each name to the same reference.
  EXPECT_EQ(Ref::of(ref.body()), ref);
  EXPECT_EQ(Ref::ofHeader(header), ref);
  EXPECT_EQ(Ref::ofHeader(ref.headerAddress()), ref);
  EXPECT_EQ(JavaObj::toReference(ref.body()), raw);
  EXPECT_EQ(qkrn::jobject::headerAddressOfEither(raw), ref.headerAddress());
  EXPECT_EQ(qkrn::jobject::headerAddressOfEither(ref.bodyAddress()), ref.headerAddress());
  EXPECT_EQ(qkrn::jobject::bodyAddressOfEither(raw), ref.bodyAddress());

  // A field written through `at` is the body's word at that offset, as the
  // heap-word accessors and compiled code address it.
  *ref.at<uint64_t>(8) = 0x1122334455667788u;
  uint64_t field;
  std::memcpy(&field, header->body + 8, sizeof field);
  EXPECT_EQ(field, 0x1122334455667788u);
  EXPECT_EQ(qkrn::memory::heapword::fieldU64(raw, 8), 0x1122334455667788u);
}

TEST(Ref, NullIsNullInEveryForm) {
  EXPECT_TRUE(Ref().isNull());
  EXPECT_TRUE(Ref(0).isNull());
  EXPECT_TRUE(Ref::of(nullptr).isNull());
  EXPECT_EQ(Ref().raw(), 0u);
  EXPECT_EQ(Ref().body(), nullptr);
  EXPECT_EQ(Ref().bodyAddress(), 0u);
  EXPECT_EQ(qkrn::jobject::bodyAddressOfEither(0), 0u);
  EXPECT_FALSE(Ref(0x11).isNull());
  EXPECT_NE(Ref(0x11), Ref());
}

}  // namespace

// Shared by the collector's tests: descriptors that live as long as the
// heap, the heap and marker set up once, pages made markable as the driver
// makes them (and put back afterwards), and allocation helpers.
#pragma once

#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/WeakRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <functional>
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/BlockList.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/TimeRec.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestClass.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace gctest {

using qkrn::memory::gc::ClosureRecord;
using qkrn::memory::gc::GCMarker;
using qkrn::memory::gc::LiveHeap;
using qkrn::memory::gc::MarkStack;
using qkrn::memory::jalloc::Allocator;
using qkrn::memory::rtalloc::PageTable;
namespace tags = qkrn::jobject::tags;

constexpr uint32_t kMarked = tags::MARKED;

inline uint32_t& tsWord(uint64_t header) {
  return *reinterpret_cast<uint32_t*>(header);
}
inline uint64_t& tdWord(uint64_t header) {
  return *reinterpret_cast<uint64_t*>(header + 8);
}
inline uint64_t& slot(uint64_t header, int32_t offset) {
  return *reinterpret_cast<uint64_t*>(header + offset);
}
inline uint64_t arrayTD() {
  return reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD());
}
inline const qkrn::typedesc::TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
      qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

// A test class with `slots` reference fields after the header (offsets 16,
// 24, ...) and `extra` primitive bytes; the offset list is kept with it.
struct RefClass {
  std::unique_ptr<qvm::testing::TestClass> cls;
  std::vector<int32_t> offsets;
  RefClass(uint32_t slots, uint32_t extra, uint32_t moreTags = 0, bool nullList = false) {
    const uint32_t size = (16 + slots * 8 + extra + 7) & ~7u;
    cls = std::make_unique<qvm::testing::TestClass>(size | 1 | moreTags);
    for (uint32_t i = 0; i < slots; ++i) offsets.push_back(static_cast<int32_t>(16 + 8 * i));
    offsets.push_back(1);
    cls->td()->refFieldOffs = nullList ? 0 : reinterpret_cast<uint64_t>(offsets.data());
  }
  qkrn::typedesc::ClassTypeDesc* td() const { return cls->td(); }
  uint64_t tdWord() const { return reinterpret_cast<uint64_t>(cls->td()); }
  uint64_t mml(int i) const { return reinterpret_cast<uint64_t*>(cls->bytes + 0x108)[i]; }
};

// Instances outlive every test (the heap keeps them), so their classes do
// too: one descriptor per shape for the whole process.
// Mutator threads ask for classes concurrently: the table is locked.
inline const RefClass& refClass(uint32_t slots, uint32_t extra, uint32_t moreTags = 0,
                                bool nullList = false) {
  static auto* classes = new std::map<std::tuple<uint32_t, uint32_t, uint32_t, bool>, RefClass*>;
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  RefClass*& c = (*classes)[{slots, extra, moreTags, nullList}];
  if (c == nullptr) c = new RefClass(slots, extra, moreTags, nullList);
  return *c;
}

// The process's heap, core descriptors and marker, once.
struct MarkerEnv {
  qvm::testing::ThreadRecord thread;
  MarkerEnv() {
    fixture::CoreKernel::get();
    GCMarker::init();
    qkrn::memory::gc::WeakRefs::initSet(&qkrn::memory::gc::WeakRefs::mainSet);
  }
  static MarkerEnv& get() {
    qvm::testing::ensureHeap();
    static MarkerEnv env;
    return env;
  }
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }
};

// Makes the pages of given objects markable as the driver does before
// marking (counter at 4 units), and puts back every touched page entry and
// clears every mark afterwards, so the allocator finds its heap unchanged.
class MarkablePages {
 public:
  ~MarkablePages() { restore(); }
  void add(uint64_t header) {
    const bool large = (tsWord(header) & tags::LARGE) != 0;
    headers_.push_back(header);
    touch(header, large);
    if (large) touch(header + 16, large);
  }
  void makeUnmarkable(uint64_t header) {
    save(PageTable::pageIndexOf(header));
    *PageTable::entryOf(header) &= ~uint32_t{PageTable::TAG_MARKABLE};
  }
  uint16_t low(uint64_t header) const { return static_cast<uint16_t>(*PageTable::entryOf(header)); }
  void setLow(uint64_t header, uint16_t value) {
    save(PageTable::pageIndexOf(header));
    PageTable::setLow(header, value);
  }
  void restore() {
    for (uint64_t h : headers_) tsWord(h) &= ~kMarked;
    for (auto& [index, value] : saved_) *PageTable::entryAddress(index) = value;
    saved_.clear();
    headers_.clear();
  }

 private:
  void save(int64_t index) { saved_.emplace(index, *PageTable::entryAddress(index)); }
  void touch(uint64_t address, bool large) {
    const int64_t index = PageTable::pageIndexOf(address);
    if (saved_.count(index) != 0) return;
    save(index);
    uint32_t* entry = PageTable::entryAddress(index);
    const uint32_t lowHalf = large ? ((*entry & 0xffff) != 0 ? 0x61 : 0x41)
                                   : (((*entry & 0x1f) | 0x80 | PageTable::TAG_MARKABLE));
    *entry = (*entry & 0xffff0000u) | lowHalf;
  }
  std::vector<uint64_t> headers_;
  std::map<int64_t, uint32_t> saved_;
};

// Starts each test with an empty engine at the default ratio.
class MarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = &MarkerEnv::get();
    MarkStack::setRefillRatio(MarkStack::DEFAULT_REFILL_RATIO);
    ASSERT_FALSE(GCMarker::hasWork());
  }
  void TearDown() override {
    EXPECT_FALSE(GCMarker::hasWork());
    qkrn::memory::gc::WeakRefs::clock = nullptr;
    GCMarker::clock = nullptr;
  }
  uint64_t newObject(const RefClass& c, MarkablePages* pages = nullptr) {
    const uint64_t ref = Allocator::newInstance(env_->ee(), c.td());
    EXPECT_NE(ref, 0u);
    if (pages != nullptr) pages->add(ref - 0x11);
    return ref - 0x11;
  }
  uint64_t newRefArray(const RefClass& elem, int32_t length, MarkablePages* pages = nullptr) {
    const uint64_t ref = Allocator::newArray(
        env_->ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(elem.td()), length);
    EXPECT_NE(ref, 0u);
    if (pages != nullptr) pages->add(ref - 0x11);
    return ref - 0x11;
  }
  uint64_t newIntArray(int32_t length, MarkablePages* pages = nullptr) {
    const uint64_t ref = Allocator::newArray(env_->ee(), prim(qkrn::typedesc::ETC_INT), length);
    EXPECT_NE(ref, 0u);
    if (pages != nullptr) pages->add(ref - 0x11);
    return ref - 0x11;
  }
  static bool marked(uint64_t header) { return (tsWord(header) & kMarked) != 0; }
  MarkerEnv* env_ = nullptr;
};

inline uint64_t refOf(uint64_t header) {
  return header + 0x11;
}
inline uint64_t interiorOf(uint64_t header, uint32_t offset) {
  return (refOf(header) << 16) | offset;
}

}  // namespace gctest

// Baseline exception tables: the search with Java's rules, held against a
// model that walks superclass links (not the descriptors' displays), over a
// component image whose absent catch types resolve or fail at search time.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"

namespace {

using qkrn::excepts::BaselineExceptionTable;
using qkrn::excepts::CodeSegment;
using qkrn::typedesc::AbsentTypeDesc;
using qkrn::typedesc::ClassLoadingServices;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::TypeDesc;

// Zeroed storage passed off as an ExecEnv, so findHandler and StandardExceptions can work on a
// thread record without a running thread behind it. No constructor runs on the bytes, so each
// field the runtime reads starts out as zero.
struct alignas(16) ThreadRecord {
  unsigned char bytes[0x800] = {};
  qkrn::thread::ExecEnv* ee() { return reinterpret_cast<qkrn::thread::ExecEnv*>(bytes); }
};

// A fake object of a class: header (size word, type descriptor), then body.
struct alignas(16) FakeObject {
  // words[0] and words[1] are the header, words[2] and words[3] the body; the 32 written into the
  // size word is the whole of the four words.
  uint64_t words[4] = {};
  explicit FakeObject(const ClassTypeDesc* td) {
    words[0] = 32;
    words[1] = reinterpret_cast<uint64_t>(td);
  }
  // A reference points at the body, 16 bytes past the start, with 1 added as a tag: an object at
  // 0x1000 has the reference 0x1011. It is therefore never 0, which lets the tests use 0 for "no
  // exception".
  uint64_t ref() const { return reinterpret_cast<uint64_t>(&words[2]) + 1; }
};

// A hierarchy below java.lang.Object: a chain 1..10 deep, with a side branch
// at every level; each class has one object to throw.
struct World {
  fixture::ComponentImage image{0, 1u << 20};
  std::vector<ClassTypeDesc*> classes;  // [0] is java.lang.Object
  // The model's own superclass links. Object maps to null, which ends every walk.
  std::map<const ClassTypeDesc*, const ClassTypeDesc*> parent;
  std::vector<std::unique_ptr<FakeObject>> objects;
  // The references stay valid while `objects` grows, because the vector moves the owning pointers
  // and not the objects they own.
  std::map<const ClassTypeDesc*, uint64_t> objectOf;
  std::vector<uint64_t*> displays;

  // `super` must come from an earlier add(), since the display walk continues through its entry in
  // `parent`. Each call also makes the one object that tests throw for this class.
  ClassTypeDesc* add(const std::string& name, ClassTypeDesc* super) {
    ClassTypeDesc* td = image.newClass(name);
    td->level = super == nullptr ? 0 : super->level + 1;
    if (td->level > ClassTypeDesc::BASE_INLINE) {
      // Levels above BASE_INLINE get a separate array of 16 eight-byte slots. It is attached
      // before the loop below starts to store ancestors.
      auto* display = static_cast<uint64_t*>(image.raw(8 * 16, 8));
      td->base0 = reinterpret_cast<uint64_t>(display);
    }
    // The display: every ancestor at its level, the class itself included.
    for (const ClassTypeDesc* a = td; a != nullptr && a->level > 0; a = parent[a]) {
      td->setAncestorAt(a->level, const_cast<ClassTypeDesc*>(a));
      // The loop step reads parent[a], so the link of the new class must exist before its first
      // step. Without it the walk would end after td: Chain2 would record itself at level 2 but
      // not Chain1 at level 1.
      if (a == td) parent[td] = super;
    }
    // Needed for Object, whose level 0 keeps the loop body from running. isSubclass uses
    // parent.at(), which throws for a class with no entry.
    parent[td] = super;
    classes.push_back(td);
    objects.push_back(std::make_unique<FakeObject>(td));
    objectOf[td] = objects.back()->ref();
    return td;
  }

  // The order fixes the indexes the tests use: Object is classes[0], SideN is classes[2N-1] and
  // ChainN is classes[2N], 21 classes in all. SideN and ChainN are siblings, because the side
  // class is added before `chain` moves down.
  World() {
    ClassTypeDesc* object = add("java.lang.Object", nullptr);
    ClassTypeDesc* chain = object;
    for (int level = 1; level <= 10; ++level) {
      add("w.Side" + std::to_string(level), chain);
      chain = add("w.Chain" + std::to_string(level), chain);
    }
  }

  // A class counts as its own subclass, so an exception of exactly the catch type matches.
  bool isSubclass(const ClassTypeDesc* e, const ClassTypeDesc* c) const {
    for (const ClassTypeDesc* a = e; a != nullptr; a = parent.at(a)) {
      if (a == c) return true;
    }
    return false;
  }
};

// What one absent catch type does when resolved: become a class, or fail
// with an error object of a class.
struct AbsentOutcome {
  ClassTypeDesc* resolvesTo;  // null: fails
  uint64_t error;
};

// resolveAbsent receives nothing but the absent type, so the fixture's record and outcomes reach
// it through these globals, which SetUp points at the current test's members.
constinit ThreadRecord* currentRecord = nullptr;
std::map<const AbsentTypeDesc*, AbsentOutcome>* outcomes = nullptr;
int resolutions = 0;

// Stands in for class loading. A failure leaves its error pending on the thread record and returns
// null; the search has to pick the error up from there. An absent type without an outcome makes
// at() throw inside a noexcept function, which ends the process.
TypeDesc* resolveAbsent(AbsentTypeDesc* absent) noexcept {
  ++resolutions;
  const AbsentOutcome& o = outcomes->at(absent);
  if (o.resolvesTo != nullptr) return o.resolvesTo->asTypeDesc();
  qkrn::excepts::StandardExceptions::raise(currentRecord->ee(), o.error, nullptr);
  return nullptr;
}

// A table laid out as the compiler emits it: header, then the entries.
struct TableBytes {
  std::vector<uint64_t> words;
  // Points into the buffer of `words`, so the table is usable only as long as this object lives.
  BaselineExceptionTable* table;
  TableBytes(CodeSegment* segment, const std::vector<BaselineExceptionTable::Entry>& entries)
      : words(2 + 2 * entries.size()) {
    table = reinterpret_cast<BaselineExceptionTable*>(words.data());
    table->codeSegment = segment;
    table->length = static_cast<uint32_t>(entries.size());
    // Entries start at byte 12, directly after the 8-byte segment pointer and the 4-byte length,
    // with no padding. One entry thus takes 12 + 16 = 28 of the 32 bytes allocated.
    std::memcpy(reinterpret_cast<char*>(words.data()) + 12, entries.data(), 16 * entries.size());
  }
};

// The model: Java's search, with a failed resolution replacing the exception
// and restarting at its handler, each failing entry tried once per search.
struct ModelCatch {
  int32_t kind;  // -1 any; 0 a class; 1 an absent type
  const ClassTypeDesc* klass;
  uint64_t error;  // for a failing absent type
};
// `catches` runs parallel to `entries`. The result is the exception in flight at the end, which
// may be a resolution error instead of the thrown one, and the handler offset, or -1 for none. The
// search terminates because each restart adds another entry to `failed`.
std::pair<uint64_t, int64_t> model(const World& w,
                                   const std::vector<BaselineExceptionTable::Entry>& entries,
                                   const std::vector<ModelCatch>& catches, uint64_t exception,
                                   int32_t offset) {
  std::set<size_t> failed;
  // The exception can change during the search, so its class is looked up by reference each time.
  // Thrown objects and errors both come from objectOf, so at() finds them.
  std::map<uint64_t, const ClassTypeDesc*> classOfRef;
  for (auto& [td, ref] : w.objectOf) classOfRef[ref] = td;
  for (size_t i = 0; i < entries.size();) {
    const auto& e = entries[i];
    // Ranges are half-open: an entry {0, 16} covers offset 15 but not 16, and one with equal ends
    // covers nothing.
    if (offset < e.startOffset || offset >= e.endOffset || failed.count(i) != 0) {
      ++i;
      continue;
    }
    const ModelCatch& c = catches[i];
    // Tested before the class, because a catch-all has a null klass too and would otherwise be
    // taken for a failed resolution.
    if (c.kind == -1) return {exception, e.handlerOffset};
    if (c.klass == nullptr) {
      failed.insert(i);
      exception = c.error;
      // The error counts as thrown at the handler of the failing entry, so the search starts over
      // from the first entry at that offset.
      offset = e.handlerOffset;
      i = 0;
      continue;
    }
    if (w.isSubclass(classOfRef.at(exception), c.klass)) return {exception, e.handlerOffset};
    ++i;
  }
  return {exception, -1};
}

class BaselineTables : public ::testing::Test {
 protected:
  void SetUp() override {
    services.resolveAbsent = &resolveAbsent;
    ClassLoadingServices::current = &services;
    currentRecord = &record;
    outcomes = &outcomeMap;
    resolutions = 0;
  }
  // `services` dies with the fixture, so the global pointer to it is cleared first.
  void TearDown() override { ClassLoadingServices::current = nullptr; }

  ClassLoadingServices services;
  ThreadRecord record;
  std::map<const AbsentTypeDesc*, AbsentOutcome> outcomeMap;
};

TEST_F(BaselineTables, FindHandlerAgreesWithTheModelOnRandomTables) {
  // A fixed seed makes every run use the same tables, so a reported round and query can be
  // reproduced.
  std::mt19937 rng(4242);
  for (int round = 0; round < 150; ++round) {
    World w;
    // Catch types: every class exported, plus absent entries that resolve to
    // a class or fail with an error object.
    fixture::ComponentImage::TableSpec spec;
    spec.exported.assign(w.classes.begin(), w.classes.end());
    std::vector<AbsentTypeDesc*> absents;
    for (int a = 0; a < 6; ++a) {
      AbsentTypeDesc* absent = w.image.newAbsent("w.Absent" + std::to_string(a), w.classes[1]);
      absents.push_back(absent);
      spec.absent.push_back(absent);
    }
    auto table = w.image.build(spec);
    w.image.chain(table);
    std::vector<ModelCatch> absentModel;
    for (AbsentTypeDesc* absent : absents) {
      ClassTypeDesc* target = w.classes[rng() % w.classes.size()];
      const bool fails = rng() % 2 == 0;
      const uint64_t error = w.objectOf[w.classes[rng() % w.classes.size()]];
      // The resolver and the model are given the same outcome, so any difference comes from the
      // search itself.
      outcomeMap[absent] = {fails ? nullptr : target, error};
      absentModel.push_back({1, fails ? nullptr : target, error});
    }
    CodeSegment segment{};
    segment.start = 0x400000;
    segment.length = 0x1000;
    segment.type = reinterpret_cast<uint64_t>(w.classes[1]);

    const int n = 1 + static_cast<int>(rng() % 10);
    std::vector<BaselineExceptionTable::Entry> entries;
    std::vector<ModelCatch> catches;
    for (int i = 0; i < n; ++i) {
      // Starts lie in 0..63, ends at most at 110 and handlers in 0..95. Handlers therefore often
      // fall inside other entries' ranges, which exercises the restart after a failed resolution,
      // and some ranges are empty.
      const int32_t s = static_cast<int32_t>(rng() % 64);
      const int32_t e = s + static_cast<int32_t>(rng() % 48);
      const int32_t h = static_cast<int32_t>(rng() % 96);
      const uint32_t pick = rng() % 8;
      if (pick == 0) {
        entries.push_back({s, e, h, BaselineExceptionTable::CATCH_TYPE_ANY});
        catches.push_back({-1, nullptr, 0});
      } else if (pick < 3) {
        const size_t a = rng() % absents.size();
        // Absent types are numbered from absentBase in the order they were put into spec.absent,
        // so `a` picks the same type here and in absentModel.
        entries.push_back({s, e, h, static_cast<int32_t>(table.header->absentBase + a)});
        catches.push_back(absentModel[a]);
      } else {
        ClassTypeDesc* c = w.classes[rng() % w.classes.size()];
        entries.push_back({s, e, h, table.indexOf(c)});
        catches.push_back({0, c, 0});
      }
    }
    TableBytes bytes(&segment, entries);
    for (int q = 0; q < 20; ++q) {
      // Each search on a fresh resolution state: reset the absent entries.
      for (size_t a = 0; a < absents.size(); ++a) {
        table.entries[table.header->absentBase + a] = qkrn::typedesc::TypesTable::ABSENT_MARK;
      }
      const uint64_t thrown = w.objectOf[w.classes[rng() % w.classes.size()]];
      const auto offset = static_cast<int32_t>(rng() % 112);
      BaselineExceptionTable::HandlerContext context{};
      ASSERT_EQ(BaselineExceptionTable::findHandler(record.ee(), &context, bytes.table, thrown,
                                                    segment.start + offset),
                &context);
      const auto [exception, handler] = model(w, entries, catches, thrown, offset);
      SCOPED_TRACE(testing::Message() << "round " << round << " query " << q);
      EXPECT_EQ(context.exception, exception);
      // No handler is reported as address 0. A handler at offset 0 stays distinct from that, since
      // it gives 0x400000.
      EXPECT_EQ(context.handler, handler < 0 ? 0 : segment.start + handler);
      // An error raised by resolveAbsent must have been moved into the context, not left pending
      // on the thread.
      EXPECT_EQ(qkrn::excepts::StandardExceptions::pending(record.ee()), 0u);
      if (HasFailure()) return;
    }
  }
}

TEST_F(BaselineTables, JavaRulesAtTheEdges) {
  World w;
  fixture::ComponentImage::TableSpec spec;
  spec.exported.assign(w.classes.begin(), w.classes.end());
  AbsentTypeDesc* broken = w.image.newAbsent("w.Broken", w.classes[1]);
  spec.absent = {broken};
  auto table = w.image.build(spec);
  w.image.chain(table);
  // The broken type is the only absent one, so it sits exactly at absentBase.
  const int32_t brokenIndex = table.header->absentBase;
  // Classes: [1] Side1, [2] Chain1, ... Chain8 is classes[16], Chain10 [20].
  ClassTypeDesc* chain1 = w.classes[2];
  ClassTypeDesc* chain8 = w.classes[16];
  ClassTypeDesc* chain10 = w.classes[20];
  ClassTypeDesc* side1 = w.classes[1];
  // Guards the fixed indexes above against a change in the order in which World adds its classes.
  ASSERT_EQ(chain8->level, 8u);
  ASSERT_EQ(chain10->level, 10u);
  const uint64_t linkageError = w.objectOf[side1];
  outcomeMap[broken] = {nullptr, linkageError};
  CodeSegment segment{};
  segment.start = 0x800000;
  segment.length = 0x100;
  segment.type = reinterpret_cast<uint64_t>(side1);
  const int32_t any = BaselineExceptionTable::CATCH_TYPE_ANY;

  struct Case {
    const char* what;
    std::vector<BaselineExceptionTable::Entry> entries;
    const ClassTypeDesc* thrown;
    int32_t offset;
    uint64_t exception;  // 0: the thrown one
    int64_t handler;     // -1: none
    int resolutions;
  };
  // In the row where the error is handed on, offset 3 hits the broken entry; the linkage error
  // replaces the exception and the search restarts at 0x20, where the second entry catches Side1
  // at 0x80. In the last row the restart at 0x20 falls into the same entry again, which is now
  // skipped, so no handler is found, the error stays the exception and only one resolution is
  // counted.
  const Case cases[] = {
      {"the first covering entry wins over a more specific later one",
       {{0, 16, 0x40, table.indexOf(chain1)}, {0, 16, 0x50, table.indexOf(chain10)}},
       chain10,
       4,
       0,
       0x40,
       0},
      {"catch-all catches everything", {{0, 16, 0x60, any}}, side1, 0, 0, 0x60, 0},
      {"a site at endOffset is not covered", {{0, 16, 0x60, any}}, side1, 16, 0, -1, 0},
      {"a level-10 exception matches a level-8 catch class through the base array",
       {{0, 16, 0x70, table.indexOf(chain8)}},
       chain10,
       1,
       0,
       0x70,
       0},
      {"a level-8 class is not caught by its level-10 subclass",
       {{0, 16, 0x70, table.indexOf(chain10)}},
       chain8,
       1,
       0,
       -1,
       0},
      {"java.lang.Object catches everything",
       {{0, 16, 0x44, table.indexOf(w.classes[0])}},
       chain8,
       2,
       0,
       0x44,
       0},
      {"a failing catch type hands its error to the entry covering its handler",
       {{0, 16, 0x20, brokenIndex}, {0x20, 0x30, 0x80, table.indexOf(side1)}},
       chain1,
       3,
       linkageError,
       0x80,
       1},
      {"an entry covering its own handler is resolved once, then the error travels on",
       {{0, 0x40, 0x20, brokenIndex}},
       chain1,
       3,
       linkageError,
       -1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what an earlier case did to the shared table entry, so that each case's resolution
    // count starts from an unresolved type.
    table.entries[brokenIndex] = qkrn::typedesc::TypesTable::ABSENT_MARK;
    resolutions = 0;
    TableBytes bytes(&segment, c.entries);
    BaselineExceptionTable::HandlerContext context{};
    const uint64_t thrown = w.objectOf[c.thrown];
    BaselineExceptionTable::findHandler(record.ee(), &context, bytes.table, thrown,
                                        segment.start + c.offset);
    EXPECT_EQ(context.exception, c.exception == 0 ? thrown : c.exception);
    EXPECT_EQ(context.handler, c.handler < 0 ? 0 : segment.start + c.handler);
    EXPECT_EQ(resolutions, c.resolutions);
    EXPECT_EQ(qkrn::excepts::StandardExceptions::pending(record.ee()), 0u);
  }
  // The accessors.
  TableBytes bytes(&segment, {{0, 1, 2, table.indexOf(chain8)}});
  // Handler offsets are relative to the segment start, so 0x24 gives 0x800024.
  EXPECT_EQ(bytes.table->handlerAddress(0x24), segment.start + 0x24);
  EXPECT_EQ(bytes.table->catchType(table.indexOf(chain8)), chain8->asTypeDesc());
}

}  // namespace

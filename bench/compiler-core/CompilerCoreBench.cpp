/*
 * Times three core structures of the compiler against plain alternatives: name interning against a
 * set of strings, the pointer-keyed hash table against std::unordered_map, and starting a new
 * epoch against resetting a million objects one by one. Both sides of a pair work on the same
 * input, which a function-local static builds on first use and keeps for the process. The epoch
 * pair also shares mutable objects, so each iteration attaches its cells again with the timer
 * paused.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/base/Hashtable.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/pcK.h"

using namespace qjit;

namespace {

// The running index makes each name distinct while the packages repeat: 100 gives java/pkg3/C100.
std::vector<std::string> makeNames(size_t n) {
  std::vector<std::string> names;
  names.reserve(n);
  for (size_t i = 0; i < n; ++i)
    names.push_back("java/pkg" + std::to_string(i % 97) + "/C" + std::to_string(i));
  return names;
}

const std::vector<std::string>& names() {
  static const std::vector<std::string> n = makeNames(200000);
  return n;
}

void BM_InternNames(benchmark::State& state) {
  for (auto _ : state) {
    fe::RequestArena::current().begin();
    fe::NameTable::loadWellKnown();
    for (const std::string& s : names()) benchmark::DoNotOptimize(fe::NameTable::intern(s));
    // Teardown is timed too, as the set's destructor is in the counterpart below; the table is
    // dropped while the request's arena is still there.
    fe::NameTable::dropTable();
    fe::RequestArena::current().release();
  }
}
BENCHMARK(BM_InternNames);

void BM_UnorderedSetOfStrings(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_set<std::string> set;
    set.reserve(1024);
    for (const std::string& s : names()) benchmark::DoNotOptimize(set.insert(s));
  }
}
BENCHMARK(BM_UnorderedSetOfStrings);

struct Key {
  int32_t value;
  // The literal does not fit in int and is unsigned, so the product wraps modulo 2^32 instead of
  // overflowing: value 1 hashes to -1640531535.
  int32_t hashCode() const { return value * 0x9E3779B1; }
  bool equals(const Key& other) const { return value == other.value; }
};

// Both maps store the addresses of these elements, so the vector must not change once built.
const std::vector<Key>& keys() {
  static const std::vector<Key> k = [] {
    std::vector<Key> v;
    for (int32_t i = 0; i < 100000; ++i) v.push_back(Key{i});
    return v;
  }();
  return k;
}

void BM_HashtablePutGet(benchmark::State& state) {
  for (auto _ : state) {
    u::HashtableData<const Key*, int32_t> table;
    for (const Key& k : keys()) table.put(&k, k.value);
    // The values add up to 4999950000, too much for 32 bits.
    int64_t sum = 0;
    for (const Key& k : keys()) sum += table.get(&k);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_HashtablePutGet);

struct KeyHash {
  size_t operator()(const Key* k) const { return static_cast<size_t>(k->hashCode()); }
};
struct KeyEq {
  bool operator()(const Key* a, const Key* b) const { return a->equals(*b); }
};

void BM_UnorderedMapPutGet(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<const Key*, int32_t, KeyHash, KeyEq> map;
    for (const Key& k : keys()) map[&k] = k.value;
    int64_t sum = 0;
    for (const Key& k : keys()) sum += map.find(&k)->second;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_UnorderedMapPutGet);

// One million objects of which one thousand carry a back-end attachment.
struct Population {
  Population() {
    fe::pcK::init();
    objects.resize(1000000);
    for (auto& o : objects) fe::pcK::initObject(o, fe::ob_field, 0);
  }
  void attach() {
    // Reaches indices 0, 1000, up to 999000, and all thousand objects share the one cell.
    for (size_t i = 0; i < objects.size(); i += 1000) objects[i].setExt(&cell);
  }
  std::vector<fe::JPlainObject> objects;
  fe::IRExtCell cell;
};

Population& population() {
  static Population p;
  return p;
}

void BM_NewEpoch(benchmark::State& state) {
  Population& p = population();
  for (auto _ : state) {
    state.PauseTiming();
    p.attach();
    state.ResumeTiming();
    fe::pcK::newEpoch();
  }
}
BENCHMARK(BM_NewEpoch);

// The eager alternative: visit every object and reset its per-request state.
void BM_ResetEveryObject(benchmark::State& state) {
  Population& p = population();
  for (auto _ : state) {
    state.PauseTiming();
    p.attach();
    fe::pcK::clearExts();
    state.ResumeTiming();
    for (auto& o : p.objects) {
      o.extRef = nullptr;
      o.bitsWord &= fe::IRObject::kBitsSurvivingEpoch;
      o.flagsWord &= fe::IRObject::kFlagsSurvivingEpoch;
    }
    // Makes the compiler treat the stores above as observed, so it cannot drop them.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ResetEveryObject);

}  // namespace

BENCHMARK_MAIN();

// Rebinding an import table of 10,000 class records against an export table
// of 100,000 classes, against a reference that finds each class with
// std::lower_bound over the sorted hashes and strcmp over the names.
// A malloc counter checks that binding allocates nothing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/bincomps/ComponentImage.h"
#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/bincomps/Loader.h"
#include "runtime/common/ComponentDescriptor.h"
#include "tests/runtime/bincomps/testing/ComponentTables.h"

// Every allocation of the process, counted.
namespace {
// Times two ways of resolving the same imports, both over one lazily built fixture. Its
// constructor builds the export and import tables, registers the exporter and derives a
// hash-sorted row list from the same names. The first benchmark hands the importer's descriptor to
// the loader, which reaches the export table through the installed image. The second runs the
// fixture's own search and fills a separate slot array. The replaced allocation functions feed one
// counter, which the first benchmark reads before and after each binding.
std::atomic<uint64_t> allocations{0};
}
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
// Defined in the executable, this takes the place of the C library's malloc for the whole process,
// operator new included. Forwarding to the __libc_ entry avoids calling itself, and blocks still
// come from glibc's heap, so its free, which is not replaced, can release them.
void* malloc(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* block, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}
}

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ImageArea;
using namespace qkrn::bincomps::testing;

constexpr uint32_t kExports = 100000;
constexpr uint32_t kImports = 10000;
// Slots per imported class. It must match the element list {0, 1} given to each import and must
// not exceed the entries in an export's rvas.
constexpr uint32_t kElements = 2;

// The zero-padded index keeps names unique while packages repeat: 98 gives
// com.example.pkg1.Class000098.
std::string className(uint32_t i) {
  char name[48];
  std::snprintf(name, sizeof name, "com.example.pkg%u.Class%06u", i % 97, i);
  return name;
}

// Holds a byte table in 64-bit words so that it starts on an 8-byte boundary. The buffer is
// zero-filled past the data: 20 bytes take 4 words, leaving 12 zero bytes, while size stays 20. An
// address is good only until the next assign.
struct Aligned {
  std::vector<uint64_t> words;
  uint64_t size = 0;
  void assign(const std::vector<uint8_t>& bytes) {
    words.assign(bytes.size() / 8 + 2, 0);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    size = bytes.size();
  }
  uint64_t address() const { return reinterpret_cast<uint64_t>(words.data()); }
};

// The exporter is a real loaded library (the C library's math part) that
// stands as a registered component with the export table made here.
class BenchImage final : public qkrn::bincomps::ComponentImage {
 public:
  const void* exporter = nullptr;
  Aligned jedata;
  bool lastLoadSegment(const void*, ImageArea*) const noexcept override { return false; }
  // Answers just for the exporter's handle and .jedata; other lookups report not found.
  bool findSection(const void* handle, const char* name, ImageArea* out) const noexcept override {
    if (handle != exporter || std::strcmp(name, ".jedata") != 0) return false;
    *out = {jedata.address(), jedata.size};
    return true;
  }
};

struct Fixture {
  BenchImage image;
  ComponentDescriptor exporter{};
  ComponentDescriptor importer{};
  Aligned jidata;
  ImportTable imports;
  // The reference's view: sorted (hash, name, entry) of the exports.
  struct Row {
    int32_t hash;
    const char* name;
    const uint32_t* rvas;
  };
  std::vector<Row> rows;
  std::vector<std::string> exportNames;
  std::vector<std::vector<uint32_t>> rvas;
  std::vector<const char*> wanted;
  std::vector<int32_t> wantedHashes;
  std::vector<uint64_t> referenceSlots;

  Fixture() {
    void* library = ::dlopen("libm.so.6", RTLD_LAZY);
    image.exporter = library;
    ExportTable exports;
    exportNames.reserve(kExports);
    rvas.reserve(kExports);
    for (uint32_t i = 0; i < kExports; ++i) {
      exportNames.push_back(className(i));
      // Class 1 gets 0x1010 and 0x1018. The reference reads the first kElements entries, so it
      // does not reach the trailing 0.
      rvas.push_back({0x1000 + 16 * i, 0x1008 + 16 * i, 0});
      exports.classes.push_back({exportNames.back(), rvas.back(), javaHash(exportNames.back())});
    }
    image.jedata.assign(exports.build().data);
    qkrn::bincomps::ComponentImage::installForTesting(&image);

    ComponentDescriptor::init(&exporter);
    exporter.version = ComponentDescriptor::kVersion;
    exporter.handle = reinterpret_cast<uint64_t>(library);
    // With glibc a dlopen handle points to a link_map, whose l_addr is the load base that RVAs are
    // added to.
    exporter.baseAddress = static_cast<const link_map*>(library)->l_addr;
    qkrn::bincomps::ComponentRegistry::registerComponent(&exporter);

    ImportTable::Exporter from{"libm.so.6", 0, {}};
    for (uint32_t j = 0; j < kImports; ++j) {
      // 7919 shares no factor with 100,000, so the 10,000 imports are distinct and scattered over
      // the exports: j = 13 gives 102,947, which wraps to 2,947.
      const uint32_t i = static_cast<uint32_t>((uint64_t{j} * 7919) % kExports);
      from.classes.push_back({javaHash(exportNames[i]), exportNames[i], {0, 1}});
    }
    imports.exporters = {from};
    jidata.assign(imports.build().data);
    ComponentDescriptor::init(&importer);
    importer.jidataSectionStart = jidata.address();
    importer.jidataSectionEnd = jidata.address() + jidata.size;

    for (uint32_t i = 0; i < kExports; ++i) {
      // Rows point into exportNames and rvas, so neither may change after this.
      rows.push_back({javaHash(exportNames[i]), exportNames[i].c_str(), rvas[i].data()});
    }
    // lower_bound needs this order; rows with equal hashes stay next to each other, as the name
    // scan requires.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.hash < b.hash; });
    for (const ImportTable::Class& c : imports.exporters[0].classes) {
      wanted.push_back(c.storedName.c_str());
      wantedHashes.push_back(c.hash);
    }
    referenceSlots.assign(kImports * kElements, 0);
  }

  // The reference binding: lower_bound on the hash, strcmp along the run.
  bool referenceBind() {
    const uint64_t base = exporter.baseAddress;
    for (uint32_t j = 0; j < kImports; ++j) {
      auto it = std::lower_bound(rows.begin(), rows.end(), wantedHashes[j],
                                 [](const Row& r, int32_t h) { return r.hash < h; });
      // Different names can share a hash, so the scan goes on through the run until the name
      // matches. Leaving the run or reaching the end means the class is not exported.
      while (it != rows.end() && it->hash == wantedHashes[j] &&
             std::strcmp(it->name, wanted[j]) != 0) {
        ++it;
      }
      if (it == rows.end() || it->hash != wantedHashes[j]) return false;
      for (uint32_t e = 0; e < kElements; ++e) {
        const uint32_t rva = it->rvas[e];
        // An RVA of 0 stays 0 instead of becoming the bare base address. Import 3 fills slots 6
        // and 7.
        referenceSlots[j * kElements + e] = rva == 0 ? 0 : base + rva;
      }
    }
    return true;
  }
};

// The fixture is never deleted, so the image and descriptors registered by address stay valid
// until the process ends.
Fixture& fixture() {
  static Fixture* f = new Fixture;
  return *f;
}

void BM_BindImports(benchmark::State& state) {
  Fixture& f = fixture();
  // One binding before the loop checks that the tables resolve and keeps first-time work out of
  // the timing and the count.
  if (!qkrn::bincomps::Loader::bindImports(&f.importer)) state.SkipWithError("binding failed");
  uint64_t allocated = 0;
  for (auto _ : state) {
    // The counter is read right around the call, so allocations made by dlclose or the benchmark
    // library are left out.
    const uint64_t before = allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(qkrn::bincomps::Loader::bindImports(&f.importer));
    allocated += allocations.load(std::memory_order_relaxed) - before;
    state.PauseTiming();
    // Each binding loads the exporter again; drop that reference.
    ::dlclose(const_cast<void*>(f.image.exporter));
    state.ResumeTiming();
  }
  state.counters["allocations"] = static_cast<double>(allocated);
  // A single allocation in any iteration turns the run into an error.
  if (allocated != 0) state.SkipWithError("binding allocated memory");
}
BENCHMARK(BM_BindImports)->Unit(benchmark::kMicrosecond);

void BM_LowerBoundStrcmpReference(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.referenceBind());
}
BENCHMARK(BM_LowerBoundStrcmpReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

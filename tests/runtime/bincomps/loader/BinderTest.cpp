// Binding import tables to export tables: slots, exporter handles and every
// link error, on components made in memory and a real exporter library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/natives/ImportNameKey.h"
#include "runtime/util/TextScrambler.h"
#include "tests/runtime/bincomps/loader/LoaderHarness.h"

namespace {

using namespace qvm::testing;
using qkrn::bincomps::testing::ConfigBlock;
using qkrn::bincomps::testing::ExportTable;
using qkrn::bincomps::testing::ImportTable;
using qkrn::bincomps::testing::javaHash;

// The path is what the tests give to dlopen. The name below is what import tables record, and the
// link errors quote that name, not the path.
constexpr const char* kExporterPath = QVM_TEST_EXPORTER_PATH;
constexpr const char* kExporterName = QVM_TEST_EXPORTER_NAME;
// Kernel and importer exist in memory only, so their addresses are made up: this one and
// 0x7f2000000000, far enough apart to keep the two modules distinct. The exporter has the real
// address of its library.
constexpr uint64_t kBinderKernelBias = 0x7f0000000000;

// Masks byte by byte over the string's own length with the unscrambling function, which therefore
// has to be its own inverse.
std::string masked(const std::string& plain) {
  std::string text = plain;
  for (char& c : text) {
    c = static_cast<char>(
        qkrn::util::TextScrambler::unscrambleByte(c, qkrn::natives::kImportNameKey));
  }
  return text;
}

// The hash is taken from the plain name, while the name itself is stored masked. An import is
// found only if the export side does the same, as exportOf does. The numbers in elements index the
// exporter's list of addresses for that class.
ImportTable::Class importOf(const std::string& name, std::vector<uint32_t> elements) {
  return {javaHash(name), masked(name), std::move(elements)};
}
// The position of an address in rvas is the element number an import uses for it. An entry of 0
// stands for an element without an address.
ExportTable::Class exportOf(const std::string& name, std::vector<uint32_t> rvas) {
  return {masked(name), std::move(rvas), javaHash(name)};
}

// The standard exporter: five classes, "Aa" and "BB" with one hash.
ExportTable standardExports() {
  ExportTable t;
  // "Aa" and "BB" collide because 65*31+97 and 66*31+66 are both 2112, so a lookup by hash alone
  // cannot tell them apart. The addresses need not be those of real functions: the tests compare
  // them and do not call them.
  t.classes = {exportOf("p.A", {0x1000, 0x1010, 0}), exportOf("Aa", {0x2000}),
               exportOf("BB", {0x3000, 0x3008}), exportOf("q.C", {0x4000}),
               exportOf("r.D", {0x5000, 0x5004, 0x5008})};
  return t;
}

// A process with the kernel, the exporter library loaded and registered with
// the given export table, and an importer made by the test; body gets the
// importer (not yet loaded) and the exporter.
void withImporter(
    const std::function<void(FakeImage&, FakeModule& importer, FakeModule& exporter)>& body,
    const ExportTable& exports = standardExports()) {
  // All modules are locals of this function, so the importer has to be loaded and examined inside
  // body; references to them are dead once it returns.
  FakeImage image;
  FakeModule kernel("/rt/libqkrn.so", kBinderKernelBias);
  kernel.setConfig(kernelConfig(""));
  image.add(&kernel);
  // The kernel is loaded before the others, which register with it. A refusal is printed to
  // standard output, where it spoils the output the test expects and so makes the test fail.
  if (kernel.load() != 1) std::printf("kernel refused\n");

  // The exporter has to be a library the system loader knows, because the binder obtains it by
  // name and stores its handle. This open is also the test's own reference to it.
  void* library = ::dlopen(kExporterPath, RTLD_LAZY);
  FakeModule exporter(library, kExporterPath);
  ExportTable table = exports;
  // The export table is set before loading, yet tests below alter it after the exporter has
  // registered and still see the effect: it is read when an importer binds.
  exporter.setExports(table.build().data);
  exporter.setConfig(ConfigBlock{});
  image.add(&exporter);
  if (exporter.load() != 1) std::printf("exporter refused\n");

  FakeModule importer("/app/libimp.so", 0x7f2000000000);
  importer.setConfig(ConfigBlock{});
  image.add(&importer);
  body(image, importer, exporter);
}

uint64_t slotAt(FakeModule& m, uint32_t offset) {
  // Copied bytewise, since records are laid out in 4-byte steps and a slot need not lie at a
  // multiple of 8. The offset must leave 8 bytes within the section.
  uint64_t value;
  std::memcpy(&value, m.jidata.data() + offset, 8);
  return value;
}

TEST(Binder, SlotsHoldTheExportersAddressesAndTheHandleSlotItsHandle) {
  auto child = runInChild([] {
    withImporter([](FakeImage&, FakeModule& importer, FakeModule& exporter) {
      ImportTable imports;
      // The elements are out of order, so a binder that filled slots in the exporter's order would
      // fail. "missing.Class" is not exported, but it asks for no element, and that is no error.
      imports.exporters = {
          {kExporterName,
           0,
           {importOf("p.A", {0, 2, 1}), importOf("BB", {1, 0}), importOf("Aa", {0}),
            importOf("missing.Class", {}), importOf("r.D", {2})}}};
      importer.setImports(imports.build().data);
      std::printf("load %d\n", importer.load());
      const uint64_t base = exporter.cd.baseAddress;
      // Read after build(), which lays out the table and so settles the offsets. There is one
      // entry for each class, "missing.Class" included, which is why "r.D" is s[4].
      const uint32_t* s = imports.slotOffsets.data();
      // The import asks for elements 0, 2, 1 of "p.A", whose addresses are 0x1000, 0x1010 and 0,
      // so the slots hold base + 0x1000, 0 and base + 0x1010. An RVA of 0 must give 0, not the
      // base address.
      std::printf("A %d %d %d\n", slotAt(importer, s[0]) == base + 0x1000,
                  slotAt(importer, s[0] + 8) == 0,  // RVA 0: no address
                  slotAt(importer, s[0] + 16) == base + 0x1010);
      // "BB" asks for elements 1 and 0, hence 0x3008 before 0x3000. As "Aa" has the same hash,
      // right values here show that names are compared too.
      std::printf("BB %d %d Aa %d D %d\n", slotAt(importer, s[1]) == base + 0x3008,
                  slotAt(importer, s[1] + 8) == base + 0x3000,
                  slotAt(importer, s[2]) == base + 0x2000, slotAt(importer, s[4]) == base + 0x5008);
      // The handle slot follows the 4-byte tag of the exporter record. The loader returns one
      // handle for one library, so the binder's must equal the test's.
      std::printf("handle %d\n", slotAt(importer, imports.exporterOffsets[0] + 4) ==
                                     reinterpret_cast<uint64_t>(exporter.handle()));
      // The descriptor must record the exact bounds of the import section, with the end one past
      // the last byte.
      std::printf("range %d\n", importer.cd.jidataSectionStart == importer.jidata.address() &&
                                    importer.cd.jidataSectionEnd ==
                                        importer.jidata.address() + importer.jidata.size);
    });
  });
  EXPECT_EQ(child.out, "load 1\nA 1 1 1\nBB 1 1 Aa 1 D 1\nhandle 1\nrange 1\n") << child.err;
  EXPECT_EQ(child.err, "");
}

struct BinderError {
  const char* name;
  // Runs once the exporter has registered and before the importer loads, so it may still damage
  // either side's tables.
  std::function<void(FakeImage&, FakeModule& importer, FakeModule& exporter)> setup;
  std::string expected;  // the whole of standard error; "" : bound
};

// Returns just the bytes and drops the record offsets; cases that patch a record build the
// ImportTable themselves to keep them.
std::vector<uint8_t> importBytes(std::vector<ImportTable::Exporter> exporters) {
  ImportTable t;
  t.exporters = std::move(exporters);
  return t.build().data;
}

ImportTable::Exporter fromExporter(std::vector<ImportTable::Class> classes, uint32_t stamp = 0) {
  return {kExporterName, stamp, std::move(classes)};
}

// The process id in the name keeps simultaneous runs apart. The caller deletes the file.
std::string notALibrary() {
  const std::string path = "/tmp/bincomps_not_a_library_" + std::to_string(::getpid()) + ".so";
  // The temporary stream closes at the end of the statement, so the file is complete on return. It
  // is longer than an ELF header, so the loader objects to its contents and not to its size.
  std::ofstream(path) << std::string(256, '#') << "\nnot an ELF file\n";
  return path;
}

TEST(Binder, EveryLinkErrorHasItsTextAndTheProcessGoesOn) {
  const std::string failed = "Failed to load /app/libimp.so: ";
  const std::string incompatible = failed + "incompatible with " + kExporterName + ": ";
  // Longer than Linux allows for a file name (255 bytes) or a path (4096), so the system refuses
  // it, while the message must still show it uncut.
  const std::string longName(5000, 'x');
  // The expected texts leave out the last newline, which the comparison adds. The text for a
  // library that was not found or not loaded really ends in two, so those cases keep one here.
  const std::vector<BinderError> cases = {
      {"only the end tag",
       [](FakeImage&, FakeModule& m, FakeModule&) { m.setImports(importBytes({})); }, ""},
      {"time stamp 0 on one side skips the check",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})}, 1234)}));
       },
       ""},
      {"bad import magic",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         std::vector<uint8_t> bytes = importBytes({});
         // The magic is stored with its low byte first, so replacing the first byte 'J' (4a) with
         // 'K' (4b) turns 504d494a into 504d494b.
         bytes[0] = 'K';
         m.setImports(bytes);
       },
       failed + "invalid import section (magic 504d494b)"},
      {"tag 7",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         Bytes b;
         b.u32(0x504D494A).u32(7);
         m.setImports(b.data);
       },
       failed + "unknown import tag 7"},
      {"no end tag",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         Bytes b;
         // With nothing after the 4-byte magic, the first record would start at offset 4, exactly
         // where the section ends.
         b.u32(0x504D494A);
         m.setImports(b.data);
       },
       failed + "invalid import section (record at offset 4 exceeds the section)"},
      {"element count past the section",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ImportTable t;
         t.exporters = {fromExporter({importOf("q.C", {0})})};
         Bytes b = t.build();
         // The class record follows the exporter's name and time stamp.
         const uint32_t classAt =
             t.exporterOffsets[0] + 20 + Bytes::paddedLength(kExporterName) + 4;
         // 0x40000000 times an entry size of 4 or 8 is 0 in 32-bit arithmetic, so a bounds check
         // that computed in 32 bits would let it pass. The error gives the offset of the class
         // record, not that of the count.
         b.put32(classAt + 12 + Bytes::paddedLength(masked("q.C")), 0x40000000);  // its count
         m.setImports(b.data);
       },
       failed + "invalid import section (record at offset " +
           std::to_string(4 + 20 + Bytes::paddedLength(kExporterName) + 4) +
           " exceeds the section)"},
      {"exporter loaded but not registered",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ::dlopen("libm.so.6", RTLD_LAZY);
         // The library is in the process, so the loader finds it, but it has no component
         // registered with this runtime.
         m.setImports(importBytes({{"libm.so.6", 0, {importOf("q.C", {0})}}}));
       },
       failed + "imported component libm.so.6 links to another runtime"},
      {"no export section",
       [](FakeImage&, FakeModule& m, FakeModule& e) {
         e.hasJedata = false;
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})})}));
       },
       failed + "export section not found"},
      {"bad export magic",
       [](FakeImage&, FakeModule& m, FakeModule& e) {
         // Byte 3 is the highest of the magic, so 'Q' (51) shows up at the front of the number
         // printed.
         e.jedata.data()[3] = 'Q';
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})})}));
       },
       failed + "invalid export section (magic 5158454a)"},
      {"export array past the section",
       [](FakeImage&, FakeModule& m, FakeModule& e) {
         // 0x7FFFFFF0 is 2147483632, the number in the message. It replaces an array offset in the
         // header of the export table.
         const uint32_t huge = 0x7FFFFFF0;
         std::memcpy(e.jedata.data() + 16, &huge, 4);
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})})}));
       },
       failed + "invalid export section (offset 2147483632 exceeds the section)"},
      {"time stamps differ",
       [](FakeImage&, FakeModule& m, FakeModule& e) {
         // Both stamps have to be nonzero for the comparison to take place; 1000 against 999 then
         // counts as an inconsistency.
         const uint32_t stamp = 1000;
         std::memcpy(e.jedata.data() + 4, &stamp, 4);
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})}, 999)}));
       },
       failed + "inconsistency with " + kExporterName},
      {"an export table without classes (k = 0)",
       [](FakeImage&, FakeModule& m, FakeModule& e) {
         // Swaps in an empty table after registration. Looking a class up in it must end as an
         // ordinary miss.
         e.setExports(ExportTable{}.build().data);
         m.setImports(importBytes({fromExporter({importOf("q.C", {0})})}));
       },
       incompatible + "unable to find q.C"},
      {"a class name without its zero byte",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ImportTable t;
         t.exporters = {fromExporter({importOf("abc", {0})})};
         Bytes b = t.build();
         const uint32_t classAt =
             t.exporterOffsets[0] + 20 + Bytes::paddedLength(kExporterName) + 4;
         // Three letters and the zero byte fill 4 bytes exactly, so there is no padding behind
         // them. Overwriting the fourth removes the end of the name, and the whole class record is
         // rejected.
         b.data[classAt + 12 + 3] = 'x';  // "abc" fills its 4 bytes
         m.setImports(b.data);
       },
       failed + "invalid import section (record at offset " +
           std::to_string(4 + 20 + Bytes::paddedLength(kExporterName) + 4) +
           " exceeds the section)"},
      {"hash miss",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         m.setImports(importBytes({fromExporter({importOf("no.Such", {0})})}));
       },
       incompatible + "unable to find no.Such"},
      {"right hash, wrong name",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ImportTable::Class c = importOf("Ab", {0});
         // "Ab" would hash to 65*31+98 = 2113. With the 2112 of "Aa" the hash finds candidates,
         // and the comparison of names has to turn them down.
         c.hash = javaHash("Aa");
         m.setImports(importBytes({fromExporter({c})}));
       },
       incompatible + "unable to find Ab"},
      {"element number equal to the count",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         // "p.A" has three elements, so 2 is the last valid number and 3 the first invalid one.
         // Element 0 before it is fine, so the error must name 3.
         m.setImports(importBytes({fromExporter({importOf("p.A", {0, 3})})}));
       },
       incompatible + "unable to find 3 element of p.A"},
      {"redirections that miss the exporter",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ConfigBlock c;
         c.text(15, "libother.so=/opt/libother.so");
         // The exporter's name must match up to the equals sign; a comparison that stopped at the
         // shorter name would accept this entry. Since redirections exist and none fits, the error
         // differs from that of the next case, which has none.
         c.text(15, "libnothere_qvm.so.1=/opt/x.so");  // a prefix of a longer name
         m.setConfig(c);
         m.setImports(importBytes({{"libnothere_qvm.so", 0, {}}}));
       },
       failed + "no DLL redirection for libnothere_qvm.so in config section"},
      {"exporter not on the search path",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         m.setImports(importBytes({{"libnowhere_qvm.so", 0, {}}}));
       },
       "Unable to find libnowhere_qvm.so (referenced from /app/libimp.so)\n\nIf you port "
       "compiled executables to other machines, please, use the Crateman II\ndeployment "
       "utility (see VEX User's Guide, \"Deployment Automation\" for details).\n"},
      {"redirection through the component's directory",
       [](FakeImage&, FakeModule& m, FakeModule&) {
         ConfigBlock c;
         // The placeholder stands for the directory of the importing component. For /app/libimp.so
         // that is /app, as the path in the expected text shows.
         c.text(15, "libredirected_qvm.so=*{comp.dir}/sub/libredirected_qvm.so");
         m.setConfig(c);
         m.setImports(importBytes({{"libredirected_qvm.so", 0, {}}}));
       },
       "Unable to load /app/sub/libredirected_qvm.so (referenced from /app/libimp.so)\nThe "
       "reason: /app/sub/libredirected_qvm.so: cannot open shared object file: No such file "
       "or directory\n"},
      {"a 5,000-byte redirection",
       [longName](FakeImage&, FakeModule& m, FakeModule&) {
         ConfigBlock c;
         c.text(15, "liblong_qvm.so=/" + longName);
         m.setConfig(c);
         m.setImports(importBytes({{"liblong_qvm.so", 0, {}}}));
       },
       "Unable to load /" + longName + " (referenced from /app/libimp.so)\nThe reason: /" +
           longName + ": cannot open shared object file: File name too long\n"},
  };
  for (const BinderError& c : cases) {
    auto child = runInChild([&] {
      withImporter([&](FakeImage& image, FakeModule& importer, FakeModule& exporter) {
        c.setup(image, importer, exporter);
        const int result = importer.load();
        std::printf("result %d registered %d\n", result, importer.cd.registered);
      });
    });
    // Stops at a child that crashed, since its output would say nothing useful about the link
    // error.
    ASSERT_TRUE(child.exited()) << c.name;
    // A failed bind must also leave the component unregistered, so both numbers change together.
    EXPECT_EQ(child.out, c.expected.empty() ? "result 1 registered 1\n" : "result 0 registered 0\n")
        << c.name << "\n"
        << child.err;
    EXPECT_EQ(child.err, c.expected.empty() ? "" : c.expected + "\n") << c.name;
  }
}

// The binder looks classes up in groups; what it binds and what it reports
// must still follow the table: every class before the first failing one
// bound, none after it, and only the first error reported, even when the
// table goes on with a damaged record or an exporter that cannot be found.
TEST(Binder, ManyClassesBindAndFailInTableOrder) {
  constexpr uint32_t kClasses = 40;
  auto name = [](uint32_t i) { return "c.K" + std::to_string(i); };
  ExportTable exports;
  for (uint32_t i = 0; i < kClasses; ++i) {
    // Every address is distinct and none is 0: class 0 has 0x100, class 39 has 0x2800. A slot
    // holding 0 therefore means unbound, and a mix-up between classes is visible.
    exports.classes.push_back(exportOf(name(i), {0x100 * (i + 1)}));
  }
  struct Case {
    int missing;        // the position of a class the exporter lacks, or -1
    bool cutEnd;        // the table ends without its end record
    bool lostExporter;  // a second exporter, not on the search path, after class 20
  };
  // Positions 0 and 39 are the ends of the table, and 15 and 16 lie on either side of a multiple
  // of 16. With class 17 missing and the exporter lost after 20, two errors are present and the
  // earlier one must be reported.
  const Case cases[] = {
      {-1, false, false}, {-1, true, false}, {0, true, false},  {15, true, false},
      {16, true, false},  {17, false, true}, {39, true, false}, {-1, false, true},
  };
  const std::string failed = "Failed to load /app/libimp.so: ";
  for (const Case& c : cases) {
    ImportTable imports;
    ImportTable::Exporter first = fromExporter({});
    for (uint32_t i = 0; i < kClasses; ++i) {
      first.classes.push_back(
          importOf(static_cast<int>(i) == c.missing ? "c.Missing" : name(i), {0}));
    }
    if (c.lostExporter) {
      // Classes 20.. follow the lost exporter: they are its records.
      ImportTable::Exporter lost{"libnowhere_qvm.so", 0, {}};
      // The tail has to be copied before the resize drops it. The classes keep their order across
      // the two exporters, so slot offset i still belongs to class i.
      lost.classes.assign(first.classes.begin() + 20, first.classes.end());
      first.classes.resize(20);
      imports.exporters = {first, lost};
    } else {
      imports.exporters = {first};
    }
    Bytes table = imports.build();
    // The end record is a 4-byte tag. Without it the next record would start at the new end of the
    // table, and that size is the offset in the expected error.
    if (c.cutEnd) table.truncate(table.size() - 4);

    // What the table order gives.
    const uint32_t stop =
        c.missing >= 0 ? static_cast<uint32_t>(c.missing) : (c.lostExporter ? 20 : kClasses);
    std::string bound;
    // With class 17 missing this gives 17 ones and 23 zeros. A cut end alone gives 40 ones
    // although the load fails: what was bound before the error stays bound.
    for (uint32_t i = 0; i < kClasses; ++i) bound += i < stop ? '1' : '0';
    std::string err;
    // The order of these branches is the order of the errors in the table: a missing class comes
    // before the lost exporter, and both come before the cut end.
    if (c.missing >= 0) {
      err = failed + "incompatible with " + kExporterName + ": unable to find c.Missing\n";
    } else if (c.lostExporter) {
      err =
          "Unable to find libnowhere_qvm.so (referenced from /app/libimp.so)\n\nIf you port "
          "compiled executables to other machines, please, use the Crateman II\ndeployment "
          "utility (see VEX User's Guide, \"Deployment Automation\" for details).\n\n";
    } else if (c.cutEnd) {
      err = failed + "invalid import section (record at offset " + std::to_string(table.size()) +
            " exceeds the section)\n";
    }
    const bool loads = err.empty();

    auto child = runInChild([&] {
      withImporter(
          [&](FakeImage&, FakeModule& importer, FakeModule& exporter) {
            importer.setImports(table.data);
            const int result = importer.load();
            std::string slots;
            for (uint32_t i = 0; i < kClasses; ++i) {
              const uint64_t slot = slotAt(importer, imports.slotOffsets[i]);
              // Three outcomes are kept apart, so a slot with a wrong address shows as '?' and is
              // not mistaken for an unbound one.
              slots += slot == exporter.cd.baseAddress + 0x100 * (i + 1) ? '1'
                       : slot == 0                                       ? '0'
                                                                         : '?';
            }
            std::printf("result %d %s\n", result, slots.c_str());
          },
          exports);
    });
    const std::string where = "missing " + std::to_string(c.missing) + " cut " +
                              std::to_string(c.cutEnd) + " lost " + std::to_string(c.lostExporter);
    EXPECT_EQ(child.out, "result " + std::to_string(loads ? 1 : 0) + " " + bound + "\n") << where;
    EXPECT_EQ(child.err, err) << where;
  }
}

TEST(Binder, AnExporterThatFailsToLoadGivesTheLoadersText) {
  const std::string path = notALibrary();
  auto child = runInChild([&] {
    withImporter([&](FakeImage&, FakeModule& importer, FakeModule&) {
      ConfigBlock c;
      c.text(15, "libbroken_qvm.so=" + path);
      importer.setConfig(c);
      importer.setImports(importBytes({{"libbroken_qvm.so", 0, {}}}));
      std::printf("result %d\n", importer.load());
    });
  });
  ::unlink(path.c_str());
  EXPECT_EQ(child.out, "result 0\n");
  // The loader's own message starts with the path again, so the path appears a second time after
  // "The reason: ".
  const std::string head =
      "Unable to load " + path + " (referenced from /app/libimp.so)\nThe reason: " + path + ": ";
  // rfind with position 0 can match at the start only, so this tests that the text begins with
  // head. The rest is the system loader's wording, of which just one phrase is checked.
  EXPECT_EQ(child.err.rfind(head, 0), 0u) << child.err;
  EXPECT_NE(child.err.find("invalid ELF header"), std::string::npos) << child.err;
}

TEST(Binder, UnregisteringReleasesTheExporterReference) {
  auto child = runInChild([] {
    withImporter([](FakeImage&, FakeModule& importer, FakeModule& exporter) {
      importer.setImports(importBytes({fromExporter({importOf("q.C", {0})})}));
      std::printf("load %d\n", importer.load());
      // The test's own reference goes; the binder's stays until unregistration.
      ::dlclose(exporter.handle());
      // RTLD_NOLOAD finds the library only if something still holds it. A successful call adds a
      // reference of its own, which is closed again so that the count is back to the binder's one.
      void* kept = ::dlopen(kExporterPath, RTLD_LAZY | RTLD_NOLOAD);
      std::printf("kept %d\n", kept != nullptr);
      if (kept != nullptr) ::dlclose(kept);
      // Entry 134 of the component's copy is the unregistration entry.
      using Unregister = void (*)(ComponentDescriptor*);
      // The call goes through the component's own table of runtime entries, which also checks that
      // loading filled that entry in.
      auto unregister = reinterpret_cast<Unregister>(
          importer.table.entries[qkrn::bincomps::RuntimeEntrySlot::VR_UnregisterComponent]);
      std::printf("slot %d\n", unregister == &VR_UnregisterComponent);
      unregister(&importer.cd);
      // With the test's reference already given up, the library can leave the process only if
      // unregistering closes the binder's handle. The descriptor is cleared as well.
      std::printf("gone %d handle %d registered %d\n",
                  ::dlopen(kExporterPath, RTLD_LAZY | RTLD_NOLOAD) == nullptr,
                  importer.cd.handle == 0, importer.cd.registered);
      // The handle is 0 and the component unregistered by now, so the call has nothing left to
      // release and must return quietly.
      unregister(&importer.cd);  // a second call does nothing
      std::printf("again\n");
    });
  });
  EXPECT_EQ(child.out, "load 1\nkept 1\nslot 1\ngone 1 handle 1 registered 0\nagain\n")
      << child.err;
}

}  // namespace

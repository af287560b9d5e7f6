// The object-module writer over javac-built fixture classes: what a module
// holds, where the file goes and what is left when writing fails.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "aot/omf/OmfDump.h"
#include "aot/omf/OmfFormat.h"
#include "tests/compiler/omf/OmfTestSupport.h"

namespace qvm::omf::testing {
namespace {

class Writer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(compilerFactory(), nullptr); }
  static void serve(FileRequest& r) {
    r.request.provider.addClassDir(OMF_CLASSES);
    r.request.provider.addClassDir(DRIVER_CLASSES);
    r.request.provider.addClassDir(QVM_BOOT_CLASSES);
    r.request.provider.markCompiledPrefix("java/");
  }
  std::string write(const std::string& cls, const std::string& options = "") {
    return writeInto(dir.path, cls, options);
  }
  std::string writeInto(const std::string& where, const std::string& cls,
                        const std::string& options = "") {
    FileRequest r(where, options);
    serve(r);
    std::string outcome = r.run(cls);
    EXPECT_TRUE(r.request.output.log.empty()) << r.request.output.log.front();
    return outcome;
  }
  TempDir dir;
};

TEST_F(Writer, AClassBecomesOneModuleInItsPackagesDirectory) {
  ASSERT_EQ(write("p/Shape"), "ok");
  EXPECT_EQ(filesBelow(dir.path), std::vector<std::string>{"p/Shape.obj"});
  OmfFile file = readOmfFile(dir.path + "/p/Shape.obj");
  ASSERT_EQ(file.modules.size(), 1u);
  const OmfModule& m = file.modules[0];
  EXPECT_EQ(m.kind, kClassModule);
  EXPECT_EQ(m.className, "p/Shape");
  EXPECT_EQ(m.target, 2);
}

const OmfSegment& segmentOf(const OmfModule& m, int32_t n) {
  return m.segments.at(static_cast<size_t>(n - 1));
}

TEST_F(Writer, TheNineFixedSegmentsComeFirstAndCodeStartsAtTen) {
  ASSERT_EQ(write("o/Plain"), "ok");
  OmfFile file = readOmfFile(dir.path + "/o/Plain.obj");
  const OmfModule& m = file.modules.at(0);
  ASSERT_GE(m.segments.size(), 10u);
  const uint8_t classes[9] = {kCode,   kBss, kDataClass, kRodata, kDataClass,
                              kRodata, 0,    kDataClass, kRodata};
  const uint8_t powers[9] = {4, 3, 3, 3, 3, 2, 3, 3, 2};
  for (int32_t n = 1; n <= 9; ++n) {
    if (n != kSegSfld) {
      EXPECT_EQ(segmentOf(m, n).segmentClass, classes[n - 1]) << n;
    }
    EXPECT_EQ(segmentOf(m, n).alignmentPower, powers[n - 1]) << n;
  }
  // Segment 1 is always there and empty; every method has its own.
  EXPECT_EQ(segmentOf(m, 1).size, 0u);
  for (size_t n = 10; n <= m.segments.size(); ++n) {
    EXPECT_TRUE(m.segments[n - 1].segmentClass == kCode || m.segments[n - 1].segmentClass == kNull);
  }
  EXPECT_EQ(segmentOf(m, 10).segmentClass, kCode);
  // The records come in the format's order.
  std::vector<uint8_t> order;
  for (uint8_t t : m.recordTypes) {
    if (order.empty() || order.back() != t) order.push_back(t);
  }
  EXPECT_EQ(order.front(), kModuleHeader);
  EXPECT_EQ(order[1], kComment);
  EXPECT_EQ(order[2], kNames);
  EXPECT_EQ(order.back(), kModuleEnd);
  EXPECT_EQ(order[order.size() - 2], kExportTable);
  ASSERT_EQ(m.comments.at(0).text, "Corvantis VEX v11.0 RT");
  // The class descriptor is export 0, a public of kind 5 in TD with the
  // hash of the class's link name.
  const OmfPublic* descriptor = nullptr;
  for (const OmfPublic& p : m.publics) {
    if (p.kind == kPublicClass) descriptor = &p;
  }
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->segment, kSegTd);
  ASSERT_TRUE(m.exportTable.has_value());
  EXPECT_EQ(m.exportTable->symbols.at(0), descriptor->name);
  EXPECT_EQ(m.exportTable->classLinkName, m.linkName);
  // Both methods and the static field are exported; their symbols carry
  // their descriptors.
  auto exported = [&](const std::string& part) {
    return std::any_of(m.exportTable->symbols.begin(), m.exportTable->symbols.end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(exported("next")) << m.exportTable->symbols.size();
  EXPECT_TRUE(exported("twice"));
  EXPECT_TRUE(exported("counter"));
}

// The reviewed structure of small fixtures' modules (golden/<Class>.dump);
// QOMF_UPDATE_GOLDEN=1 rewrites them.
TEST_F(Writer, SmallFixturesWriteTheirReviewedModules) {
  for (const char* cls : {"o/Plain", "o/Literals"}) {
    ASSERT_EQ(write(cls), "ok") << cls;
    std::string dump = dumpOmf(readOmfFile(dir.path + "/" + cls + ".obj"));
    std::string golden = std::string(OMF_GOLDEN_DIR) + "/" + (cls + 2) + ".dump";
    if (std::getenv("QOMF_UPDATE_GOLDEN") != nullptr) std::ofstream(golden) << dump;
    std::ifstream in(golden);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(dump, expected) << cls;
  }
}

TEST_F(Writer, LiteralsAreWrittenAsLittleEndianUtf16) {
  ASSERT_EQ(write("o/Literals"), "ok");
  OmfFile file = readOmfFile(dir.path + "/o/Literals.obj");
  const OmfModule& m = file.modules.at(0);
  std::vector<std::u16string> literals;
  for (const OmfString& s : m.strings) {
    if (s.kind == kLiteral16) literals.push_back(s.units);
  }
  std::vector<std::u16string> expected = {u"",          u"plain",        u"caf\u00e9",
                                          u"\u20ac100", u"\xD83D\xDE00", u"\xDC00x"};
  std::sort(literals.begin(), literals.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(literals, expected);
  // Kind-2 records follow the kind-1 ones; every literal fixup names one.
  bool sawLiteral = false;
  for (const OmfString& s : m.strings) {
    if (s.kind == kLiteral16) sawLiteral = true;
    if (sawLiteral) {
      EXPECT_EQ(s.kind, kLiteral16);
    }
  }
  int literalFixups = 0;
  for (const OmfFixup& f : m.fixups) literalFixups += f.kind == 5;
  EXPECT_EQ(literalFixups, 6);
  // The file holds the units low byte first: "caf" then E9 00.
  std::vector<uint8_t> bytes = fileBytes(dir.path + "/o/Literals.obj");
  const uint8_t cafe[] = {'c', 0, 'a', 0, 'f', 0, 0xE9, 0};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(cafe), std::end(cafe)), bytes.end());
}

TEST_F(Writer, WithNoexportThereArePublicsButNoExportTable) {
  ASSERT_EQ(write("o/Plain", "+noexport"), "ok");
  OmfFile file = readOmfFile(dir.path + "/o/Plain.obj");
  const OmfModule& m = file.modules.at(0);
  EXPECT_FALSE(m.exportTable.has_value());
  EXPECT_FALSE(m.publics.empty());
}

TEST_F(Writer, StackTraceTablesComeInASecondModule) {
  ASSERT_EQ(write("o/Plain", "+GenStackTrace"), "ok");
  std::string path = dir.path + "/o/Plain.obj";
  OmfFile file = readOmfFile(path);
  ASSERT_EQ(file.modules.size(), 2u);
  const OmfModule& trace = file.modules[1];
  EXPECT_EQ(trace.kind, kStackTraceModule);
  EXPECT_EQ(trace.sourceName, "STACK TRACE INFO");
  EXPECT_EQ(trace.linkName, file.modules[0].linkName + "@StackTraceInfo");
  EXPECT_EQ(trace.names, (std::vector<std::string>{"_STINFO", "_STDESC"}));
  // External 1 is the class's descriptor.
  ASSERT_FALSE(trace.externals.empty());
  // "QOMF" and 14 at the start and right after the first end record.
  std::vector<uint8_t> bytes = fileBytes(path);
  const uint8_t prefix[] = {'Q', 'O', 'M', 'F', 14, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(prefix), std::end(prefix), bytes.begin()));
  size_t second = static_cast<size_t>(trace.fileOffset);
  ASSERT_LT(second + 8, bytes.size());
  EXPECT_TRUE(std::equal(std::begin(prefix), std::end(prefix), bytes.begin() + second));
  EXPECT_EQ(bytes[second - 6], kModuleEnd);
}

TEST_F(Writer, AFailedWriteLeavesNoFile) {
  // The output directory is a file: no package directory can be made.
  std::string notADirectory = dir.path + "/file";
  std::ofstream(notADirectory) << "x";
  std::string outcome = writeInto(notADirectory, "o/Plain");
  EXPECT_NE(outcome.find("Error #424"), std::string::npos) << outcome;
  EXPECT_EQ(filesBelow(dir.path), std::vector<std::string>{"file"});
  // An unwritable package directory (the owner's permission only binds
  // others than the superuser).
  if (::geteuid() != 0) {
    std::filesystem::create_directories(dir.path + "/locked/o");
    std::filesystem::permissions(dir.path + "/locked/o", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
    outcome = writeInto(dir.path + "/locked", "o/Plain");
    EXPECT_NE(outcome.find("424"), std::string::npos) << outcome;
    std::filesystem::permissions(dir.path + "/locked/o", std::filesystem::perms::owner_all);
    EXPECT_EQ(filesBelow(dir.path), std::vector<std::string>{"file"});
  }
  // A file-size limit stops the write halfway: the partial file goes.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 200;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  outcome = writeInto(dir.path, "o/Plain");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_NE(outcome.find("424"), std::string::npos) << outcome;
  EXPECT_EQ(filesBelow(dir.path), std::vector<std::string>{"file"});
  // The same request without the limit writes the module.
  EXPECT_EQ(writeInto(dir.path, "o/Plain"), "ok");
  EXPECT_EQ(filesBelow(dir.path), (std::vector<std::string>{"file", "o/Plain.obj"}));
}

// A method whose symbol has 0x7C00 characters keeps it; one character more
// and the symbol becomes the class-and-export-index form.
TEST_F(Writer, SymbolsLongerThan0x7C00CharactersTakeTheShortForm) {
  // "_3o_Long_" + name + "___V": 13 characters besides the name.
  const std::string kept(0x7C00 - 13, 'k');
  const std::string replaced(0x7C01 - 13, 'r');
  std::string source = dir.path + "/src/o/Long.java";
  std::filesystem::create_directories(dir.path + "/src/o");
  std::ofstream(source) << "package o;\npublic class Long {\n  public static void " << kept
                        << "() {}\n  public static void " << replaced << "() {}\n}\n";
  std::string classes = dir.path + "/classes";
  std::string javac = std::string(QVM_JAVAC) + " --release 8 -nowarn -d " + classes + " " + source;
  ASSERT_EQ(std::system(javac.c_str()), 0);
  std::string out = dir.path + "/out";
  std::filesystem::create_directories(out);
  FileRequest r(out);
  r.request.provider.addClassDir(classes);
  serve(r);
  ASSERT_EQ(r.run("o/Long"), "ok");
  OmfFile file = readOmfFile(out + "/o/Long.obj");
  const OmfModule& m = file.modules.at(0);
  std::vector<std::string> names;
  for (const OmfPublic& p : m.publics) names.push_back(p.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "_3o_Long_" + kept + "___V"), names.end());
  for (const std::string& n : names) {
    EXPECT_LE(n.size(), 0x7C00u);
    EXPECT_EQ(n.find(replaced), std::string::npos);
  }
  // The replaced one is named by its class and export index.
  ASSERT_TRUE(m.exportTable.has_value());
  EXPECT_NE(std::find_if(m.exportTable->symbols.begin(), m.exportTable->symbols.end(),
                         [](const std::string& s) { return s.rfind("_7", 0) == 0; }),
            m.exportTable->symbols.end());
}

TEST_F(Writer, AHostileClassNameWritesNothingOutsideTheDirectory) {
  // o/Plain's class file with its name made "../Plai" (the same length):
  // the module would land beside the output directory.
  std::vector<uint8_t> bytes = fileBytes(std::string(OMF_CLASSES) + "/o/Plain.class");
  const std::string from = "o/Plain", to = "../Plai";
  size_t renamed = 0;
  for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
       at != bytes.end(); at = std::search(at + 1, bytes.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), at);
    ++renamed;
  }
  ASSERT_GT(renamed, 0u);
  std::filesystem::create_directories(dir.path + "/out");
  FileRequest r(dir.path + "/out");
  serve(r);
  r.request.provider.addClass(to, bytes);
  std::string outcome = r.run(to);
  // Refused by the writer (error 424), not before it.
  EXPECT_NE(outcome.find("Error #424"), std::string::npos) << outcome;
  EXPECT_TRUE(filesBelow(dir.path).empty()) << filesBelow(dir.path).front();
}

TEST_F(Writer, EveryTruncationAndFlippedBitOfARealModuleIsRefused) {
  ASSERT_EQ(write("o/Plain"), "ok");
  std::vector<uint8_t> sound = fileBytes(dir.path + "/o/Plain.obj");
  ASSERT_NO_THROW(readOmf(sound, "Plain.obj"));
  for (size_t n = 0; n < sound.size(); ++n) {
    std::vector<uint8_t> cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(readOmf(cut, "Plain.obj"), OmfError) << n;
  }
  for (size_t i = 0; i < sound.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> flipped = sound;
      flipped[i] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_THROW(readOmf(flipped, "Plain.obj"), OmfError) << i << " " << bit;
    }
  }
}

}  // namespace
}  // namespace qvm::omf::testing

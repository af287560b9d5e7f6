// Seeded, bounded mutations of every input the toolkits read: install logs,
// package files, configuration blocks and components (read and rewritten on
// copies). Each run ends in a result or one of the failures that bad input gives; file
// content never causes a crash, a leak or an internal assertion.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <set>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/kernel/InstallInfo.h"
#include "uninstaller/kernel/Logger.h"
#include "uninstaller/qbind/BinToolkit.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller {
namespace {

using ::uninstaller::testing::readFile;
using ::uninstaller::testing::runShell;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

// The numbers a FatalError may carry without failing a test. fuzz() looks up the number of each
// one it catches here, so a failure with another number is reported even though it was thrown in
// the ordinary way.
const std::set<int> kInputFailures = {101, 102, 103, 181, 242, 243, 261};

// Each call of mutate() starts again from the seed it is given, so edits do not pile up from run
// to run. Only the generator's state carries over: adding, dropping or reordering a draw changes
// every later input of the series.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}
  std::string mutate(const std::string& seed) {
    std::string bytes = seed;
    int edits = 1 + static_cast<int>(random_() % 8);
    // An edit may empty the string; stopping then keeps the modulo below from dividing by zero.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
      std::size_t at = random_() % bytes.size();
      switch (random_() % 6) {
        case 0:
          bytes[at] = static_cast<char>(random_());
          break;
        case 1:
          bytes[at] ^= static_cast<char>(1u << (random_() % 8));
          break;
        case 2:
          // Cuts the tail off; at 0 this leaves nothing and ends the edits.
          bytes.resize(at);
          break;
        case 3:
          bytes.insert(at, std::string(1 + random_() % 16, static_cast<char>(random_())));
          break;
        case 4: {  // a large 32-bit value, as offsets and counts would be
          // About half the values lie from 0xFFFFFFC0 to 0xFFFFFFFF, where adding a small offset
          // or size wraps around 32 bits.
          std::uint32_t value = random_() % 2 ? 0xFFFFFFFFu - random_() % 64 : random_();
          // Written low byte first and clipped at the end of the string: two bytes before the end,
          // only the low two bytes of the value are stored.
          for (int k = 0; k < 4 && at + static_cast<std::size_t>(k) < bytes.size(); ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k));
          break;
        }
        default:
          // erase() clamps the count, so up to 8 bytes go but never more than remain.
          bytes.erase(at, 1 + random_() % 8);
      }
    }
    return bytes;
  }

 private:
  std::mt19937 random_;
};

// Runs `operation` over a fixed series of mutations of `seed`, so that every
// run of the test sees the same inputs.
template <typename Operation>
void fuzz(const std::string& seed, std::uint32_t seedValue, Operation operation, int count = 2000) {
  Mutator mutator(seedValue);
  for (int runs = 0; runs < count; ++runs) {
    std::string input = mutator.mutate(seed);
    // Caught inside the loop, so one bad run does not end the series. Exceptions of unrelated
    // types pass through and end the test.
    try {
      operation(input);
    } catch (const util::FatalError& error) {
      EXPECT_TRUE(kInputFailures.count(error.number()) != 0)
          << "run " << runs << ": " << util::toUtf8(error.message());
    } catch (const util::AssertionFailedError& error) {
      ADD_FAILURE() << "run " << runs << ": " << util::toUtf8(error.message());
    }
  }
}

class Fuzz : public ::testing::Test {
 protected:
  void SetUp() override { util::selectLanguage(util::kLanguageEnglish); }
  TempDir temp;
};

TEST_F(Fuzz, InstallLogs) {
  std::string text =
      "Install Log File, v2.2\nProduct\n\n/lib/hook.so\n\n5\n3\nfile /a b\ndirectory /a\n"
      "recursivedirectory /opt/x\n";
  std::string seed;
  // Widens each character to a little-endian 32-bit unit: 'P' becomes the bytes 50 00 00 00.
  for (unsigned char c : text) seed += std::string(1, static_cast<char>(c)) + std::string(3, '\0');
  std::string path = temp / "install.log";
  fuzz(seed, 1, [&](const std::string& input) {
    writeFile(path, input);
    util::File file(util::fromNativePath(path));
    kernel::Logger logger(nullptr, nullptr);
    logger.load(file);
    // Whatever the mutated text says, a load that returns must leave a language from 1 to 10.
    EXPECT_GE(logger.language(), 1);
    EXPECT_LE(logger.language(), 10);
  });
}

TEST_F(Fuzz, PackageFiles) {
  kernel::InstallInfo info;
  info.setPackageKind(1);
  info.setPackageMode(1);
  info.setProductName(L"P");
  info.setInstallLocation(kernel::kRootAsGiven, L"/opt/p", 0);
  info.addCommand(util::Command(L"run", L"x"));
  info.filesPackage1().add(std::make_unique<kernel::FilesPackageEntry>(L"a", 1, 3, 0644, 0));
  info.addToStringList1(L"s");
  std::string seedPath = temp / "seed";
  util::File out(util::fromNativePath(seedPath));
  ASSERT_EQ(out.open(util::kOpenWrite), 0);
  // These six bytes go in before the header is reserved, so the package data does not begin at the
  // start of the file.
  ASSERT_EQ(out.write("prefix", 6), 0);
  info.writeImage(out, info.reserveHeader(out), 0);
  out.close();
  std::string path = temp / "package";
  fuzz(readFile(seedPath), 2, [&](const std::string& input) {
    writeFile(path, input);
    util::File file(util::fromNativePath(path));
    kernel::InstallInfo loaded(file);
    (void)loaded.filesPackage1().count();
  });
}

TEST_F(Fuzz, ConfigBlocks) {
  std::string seed;
  // Each word is laid out low byte first: 8091 (0x1F9B) becomes 9B 1F 00 00.
  for (std::uint32_t word : {0x00425043u, 4u, 3u, 10u, 0u, 8091u, 3u, 0x5Au, 7u, 2u, 4u, 64u, 8u,
                             4u, 0x002f2eu, 6u, 8u, 0x41414141u, 0u})
    for (int i = 0; i < 4; ++i) seed.push_back(static_cast<char>(word >> (8 * i)));
  util::File file(L"/fuzz/config");
  struct Walker : qbind::CPBIterator {
    int visitString(std::uint32_t, const char* text) override {
      // strlen reads up to the terminator, so a string handed over without one is read beyond its
      // end here. For ordinary lengths the result is 1, as in visitNumber.
      return std::strlen(text) < (1u << 30);
    }
    int visitNumber(std::uint32_t, std::uint32_t) override { return 1; }
    int visitStringList(std::uint32_t, const char* text, std::uint32_t) override {
      return std::strlen(text) < (1u << 30);
    }
  };
  fuzz(seed, 3, [&](const std::string& input) {
    qbind::ConfigBlock block(file, std::vector<std::uint8_t>(input.begin(), input.end()));
    Walker walker;
    block.forEach(walker);
    (void)block.filteredCopy();
    (void)block.recordData(8);
  });
}

TEST_F(Fuzz, ComponentsReadAndRewritten) {
  // The attribute "used" keeps the compiler from dropping the array, which main never refers to.
  writeFile(
      temp / "c.c",
      "__attribute__((section(\"config\"), used)) static const unsigned block[] = "
      "{0x00425043, 4, 3, 10, 0, 8091, 1, 0x5A, 7, 2, 4, 1};\nint main(void) { return 0; }\n");
  // runShell leaves the status alone when popen fails, so starting from -1 makes the assertion
  // below catch that too.
  int status = -1;
  runShell("gcc -o " + (temp / "seed") + " " + (temp / "c.c") + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  std::string seed = readFile(temp / "seed");
  std::string path = temp / "component";
  fuzz(
      seed, 4,
      [&](const std::string& input) {
        // Writes the whole file anew each run, since writeConfig below may have altered it.
        writeFile(path, input);
        util::File file(util::fromNativePath(path));
        auto toolkit = qbind::BinToolkit::open(file, true);
        // A null toolkit counts as an accepted outcome for the input.
        if (!toolkit) return;
        (void)toolkit->readNeeded();
        (void)toolkit->readImports(10, 3);
        (void)toolkit->readExports(10, 3);
        std::unique_ptr<qbind::ConfigBlock> block = toolkit->readConfig();
        if (block) {
          // The copy gets eight more numbers, so writeConfig is given a different block from the
          // one just read.
          qbind::ConfigBlock grown(*block);
          for (int i = 0; i < 8; ++i) grown.addNumber(2, static_cast<std::uint32_t>(i));
          toolkit->writeConfig(grown);
        }
      },
      300);
}

}  // namespace
}  // namespace uninstaller

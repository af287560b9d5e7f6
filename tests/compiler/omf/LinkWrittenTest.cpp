// Modules the writer made, through qlink: they link and GNU as assembles
// the result with no absolute 32-bit relocation; and 10^4 seeded mutations
// of them (flipped bits, truncations, lying lengths and indexes, checksums,
// targets out of range) are each refused with the file, the offset and the
// reason, or linked, never a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfFormat.h"
#include "tests/compiler/omf/OmfTestSupport.h"

namespace qvm::omf::testing {
namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

const char* const kClasses[] = {"o/Plain", "o/Literals", "p/Shape"};

// The writer's modules of the fixture classes, as file bytes.
std::vector<std::vector<uint8_t>> writtenModules(const TempDir& dir) {
  std::vector<std::vector<uint8_t>> modules;
  for (const char* cls : kClasses) {
    FileRequest r(dir.path);
    r.request.provider.addClassDir(OMF_CLASSES);
    r.request.provider.addClassDir(DRIVER_CLASSES);
    r.request.provider.addClassDir(QVM_BOOT_CLASSES);
    r.request.provider.markCompiledPrefix("java/");
    EXPECT_EQ(r.run(cls), "ok") << cls;
    modules.push_back(fileBytes(dir.path + "/" + cls + ".obj"));
    // QVM_OMF_SEEDS=<dir> keeps them as the seeds of qlink's fuzz target
    // (tests/aot/link/fuzz/seeds).
    if (const char* seeds = std::getenv("QVM_OMF_SEEDS")) {
      std::string name = cls;
      std::replace(name.begin(), name.end(), '/', '_');
      std::ofstream(std::string(seeds) + "/" + name + ".obj", std::ios::binary)
          .write(reinterpret_cast<const char*>(modules.back().data()),
                 static_cast<std::streamsize>(modules.back().size()));
    }
  }
  return modules;
}

class LinkWritten : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(compilerFactory(), nullptr);
    modules = writtenModules(dir);
    for (const auto& m : modules) ASSERT_FALSE(m.empty());
  }
  TempDir dir;
  std::vector<std::vector<uint8_t>> modules;
};

TEST_F(LinkWritten, TheWritersModulesLinkAndAssemble) {
  std::vector<OmfFile> files;
  size_t kind10 = 0, rvas = 0;
  for (size_t i = 0; i < modules.size(); ++i) {
    files.push_back(readOmf(modules[i], std::string(kClasses[i]) + ".obj"));
    for (const OmfFixup& f : files.back().modules.at(0).fixups) {
      kind10 += f.kind == 10;
      rvas += f.kind == 7 || f.kind == 8 || f.kind == 11 || f.kind == 12 || f.kind == 13;
    }
  }
  ASSERT_GT(kind10, 0u);
  ASSERT_GT(rvas, 0u);
  link::LinkResult linked = link::link(files, {.allowUndefined = true});
  // The imports of the fake kernel's compiled classes become kit lines.
  EXPECT_NE(linked.kitLines.find("import \"compiled-component\"\nclass \"java.lang.Object\" 0"),
            std::string::npos)
      << linked.kitLines;
  EXPECT_NE(linked.kitLines.find("eclass \"o.Literals\" "), std::string::npos);
  std::ofstream(dir.path + "/linked.S") << linked.assembly;
  ASSERT_EQ(run("as --64 -o " + dir.path + "/linked.o " + dir.path + "/linked.S 2>&1; echo $?"),
            "0\n");
  std::string relocations = run("readelf -rW " + dir.path + "/linked.o");
  EXPECT_EQ(relocations.find("R_X86_64_32 "), std::string::npos) << relocations;
  EXPECT_EQ(relocations.find("R_X86_64_32S"), std::string::npos) << relocations;
  // Every RVA field is listed for the post-link pass.
  std::string listed = run("readelf -SW " + dir.path + "/linked.o");
  EXPECT_NE(listed.find(".qvm.rva32"), std::string::npos);
}

// The record frames of a file: (start, total size) of each record.
std::vector<std::pair<size_t, size_t>> framesOf(const std::vector<uint8_t>& b) {
  std::vector<std::pair<size_t, size_t>> frames;
  size_t at = 0;
  while (at + kPrefixSize <= b.size() && b[at] == 'Q') {
    at += kPrefixSize;
    while (at + kFrameHeader <= b.size()) {
      uint32_t length = 0;
      for (int i = 0; i < 4; ++i) length |= uint32_t{b[at + 1 + i]} << (8 * i);
      const uint8_t type = b[at];
      frames.emplace_back(at, kFrameHeader + length);
      at += kFrameHeader + length;
      if (type == kModuleEnd) break;
    }
  }
  return frames;
}

void fixChecksum(std::vector<uint8_t>& b, std::pair<size_t, size_t> frame) {
  uint32_t sum = 0;
  for (size_t i = frame.first; i + 1 < frame.first + frame.second; ++i) sum += b[i];
  b[frame.first + frame.second - 1] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

TEST_F(LinkWritten, TenThousandMutationsAreRefusedOrLinkedNeverASignal) {
  std::mt19937 random(20261229);
  int refused = 0, linked = 0;
  constexpr int kMutations = 10000;
  for (int n = 0; n < kMutations; ++n) {
    const std::vector<uint8_t>& seed = modules[static_cast<size_t>(n) % modules.size()];
    std::vector<uint8_t> b = seed;
    const auto frames = framesOf(seed);
    ASSERT_FALSE(frames.empty());
    const auto frame = frames[random() % frames.size()];
    auto pick = [&](size_t limit) { return limit == 0 ? 0 : random() % limit; };
    const int kind = n % 7;
    bool mustRefuse = true;
    switch (kind) {
      case 0:  // a flipped bit anywhere
        b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:  // a truncation
        b.resize(pick(b.size()));
        break;
      case 2:  // a record length that lies
        for (int i = 1; i <= 4; ++i) b[frame.first + i] = static_cast<uint8_t>(random());
        break;
      case 3:  // a wrong checksum
        b[frame.first + frame.second - 1] += static_cast<uint8_t>(1 + pick(255));
        break;
      case 4:    // a lying index or offset inside a fixup entry, checksum made right
      case 5: {  // a DataRecord's segment or offset out of range, checksum made right
        const uint8_t want = kind == 4 ? kFixups : kData;
        std::vector<std::pair<size_t, size_t>> of;
        for (const auto& f : frames) {
          if (seed[f.first] == want) of.push_back(f);
        }
        if (of.empty()) continue;
        const auto f = of[pick(of.size())];
        const size_t payload = f.first + kFrameHeader, size = f.second - kFrameHeader - 1;
        if (kind == 4) {
          const size_t entry = payload + kFixupEntrySize * pick(size / kFixupEntrySize);
          const size_t field = entry + (pick(2) == 0 ? 1 : 6);  // offset or target index
          const uint32_t value =
              pick(2) == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(pick(64));
          for (int i = 0; i < 4; ++i) b[field + i] = static_cast<uint8_t>(value >> (8 * i));
        } else {
          b[payload] = static_cast<uint8_t>(pick(2) == 0 ? pick(0x80) : b[payload]);
          const uint32_t offset = static_cast<uint32_t>(pick(0x10000));
          for (int i = 0; i < 4 && payload + 1 + i < b.size(); ++i)
            b[payload + 1 + i] = static_cast<uint8_t>(offset >> (8 * i));
        }
        fixChecksum(b, f);
        mustRefuse = false;  // the new value may happen to be valid
        break;
      }
      case 6: {  // any payload byte, checksum made right
        if (frame.second <= kFrameHeader + 1) continue;
        b[frame.first + kFrameHeader + pick(frame.second - kFrameHeader - 1)] =
            static_cast<uint8_t>(random());
        fixChecksum(b, frame);
        mustRefuse = false;
        break;
      }
    }
    try {
      OmfFile file = readOmf(b, "M.obj");
      std::vector<OmfFile> files = {std::move(file)};
      link::link(files, {.allowUndefined = true});
      ++linked;
      EXPECT_FALSE(mustRefuse && b != seed) << "mutation " << n << " (kind " << kind << ") linked";
    } catch (const OmfError& e) {
      ++refused;
      EXPECT_EQ(e.file(), "M.obj");
      EXPECT_GE(e.offset(), 0);
      EXPECT_LE(e.offset(), static_cast<int64_t>(b.size()));
      EXPECT_FALSE(e.reason().empty());
    } catch (const link::LinkError& e) {
      ++refused;
      EXPECT_NE(std::string(e.what()).find("M.obj"), std::string::npos) << e.what();
    }
  }
  // Most mutations break the module; a few of the checksummed ones leave a
  // valid one.
  EXPECT_GT(refused, kMutations * 3 / 4) << refused << " refused, " << linked << " linked";
}

}  // namespace
}  // namespace qvm::omf::testing

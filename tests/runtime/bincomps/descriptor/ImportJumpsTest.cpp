// Import jumps: 6-byte "jmp *slot(%rip)" instructions assembled by GNU as,
// read back from their bytes; the slot addresses come from as's own symbol
// values (nm).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"

namespace {

using qkrn::bincomps::ImportJumps;

// Checks ImportJumps against machine code from the real assembler. run executes a shell command
// and returns its output, and assemble uses it to get raw code bytes and symbol offsets. The test
// copies the bytes into its own memory and adds the copy's address to the offsets. The commands
// as, objcopy and nm must be available.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// Assembles source; answers the bytes of .text and the symbols' offsets.
struct Assembled {
  std::vector<uint8_t> text;
  // Offsets within .text, since the object file is not linked.
  std::map<std::string, uint64_t> symbols;
};

Assembled assemble(const std::string& source) {
  char dir[] = "/tmp/importjumpsXXXXXX";
  // ASSERT macros need a function that returns void, so a failure here is recorded and the code
  // goes on.
  EXPECT_NE(::mkdtemp(dir), nullptr);
  const std::string base = dir;
  // The temporary stream closes at the end of this statement, so the source is on disk before as
  // reads it.
  std::ofstream(base + "/a.s") << source;
  run("as --64 -o " + base + "/a.o " + base + "/a.s");
  // Writes the section without ELF headers, so that nm's offsets index the file directly.
  run("objcopy -O binary -j .text " + base + "/a.o " + base + "/a.bin");
  Assembled result;
  std::ifstream bin(base + "/a.bin", std::ios::binary);
  result.text.assign(std::istreambuf_iterator<char>(bin), {});
  std::istringstream nm(run("nm " + base + "/a.o"));
  for (std::string line; std::getline(nm, line);) {
    std::istringstream words(line);
    std::string value, type, name;
    if (words >> value >> type >> name) result.symbols[name] = std::stoull(value, nullptr, 16);
  }
  run("rm -rf " + base);
  return result;
}

TEST(ImportJumps, SlotsOfJumpsThatGnuAsAssembled) {
  const Assembled a = assemble(R"(
        .text
        .balign 8
before: .quad 0x1111222233334444
j1:     jmp *before(%rip)
j2:     jmp *after(%rip)
plain:  nop
        nop
        .balign 8
after:  .quad 0x5555666677778888
j3:     jmp *before(%rip)
)");
  ASSERT_FALSE(a.text.empty());
  // Copied into 8-aligned memory so that the slots read as 64-bit words.
  std::vector<uint64_t> storage((a.text.size() + 7) / 8 + 1);
  // The displacements are relative to the instruction, so they stay valid when code and slots are
  // copied together.
  std::memcpy(storage.data(), a.text.data(), a.text.size());
  const uint64_t base = reinterpret_cast<uint64_t>(storage.data());

  struct Case {
    const char* jump;
    const char* slot;
    uint64_t target;
  };
  const Case cases[] = {
      {"j1", "before", 0x1111222233334444},  // negative displacement
      {"j2", "after", 0x5555666677778888},   // positive displacement
      {"j3", "before", 0x1111222233334444},
  };
  std::vector<uint64_t> entries;
  for (const Case& c : cases) {
    const uint64_t at = base + a.symbols.at(c.jump);
    EXPECT_TRUE(ImportJumps::isIndirectJump(at)) << c.jump;
    // j1 lies at offset 8 and is 6 bytes long, so its displacement of -14 counts from 14 and leads
    // to before at offset 0.
    EXPECT_EQ(ImportJumps::slotAddress(at), base + a.symbols.at(c.slot)) << c.jump;
    entries.push_back(at);
  }
  const uint64_t plain = base + a.symbols.at("plain");
  EXPECT_FALSE(ImportJumps::isIndirectJump(plain));
  entries.push_back(plain);
  entries.push_back(0);

  // Replaces the address of a jump by the 64-bit value in its slot, in place. The entry 0 must be
  // passed over without reading code there.
  ImportJumps::replaceJumps(entries.data(), static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(entries[i], cases[i].target) << i;
  EXPECT_EQ(entries[3], plain);  // not a jump: kept
  EXPECT_EQ(entries[4], 0u);
}

// The two addresses differ only in the lowest bit and are made up, so the answer has to come from
// the number alone.
TEST(ImportJumps, OddCodeAddressesAreJumps) {
  EXPECT_TRUE(ImportJumps::isImportJump(0x401001));
  EXPECT_FALSE(ImportJumps::isImportJump(0x401000));
}

}  // namespace

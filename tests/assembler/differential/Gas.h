// GNU as, objcopy, readelf and objdump as black-box oracles: assemble one
// source per batch and read back its bytes and relocations, or disassemble
// raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qkrn::assembler::testing {

struct GasRelocation {
  uint64_t offset;
  std::string type;  // without the R_X86_64_ or R_386_ prefix: PC32, PLT32, 64, 32, 32S
  std::string symbol;
  int64_t addend;  // explicit (64-bit) addend; 0 for the 32-bit target, which keeps it in place
};

struct GasOutput {
  std::vector<uint8_t> bytes;
  std::vector<GasRelocation> relocations;
};

class Gas {
 public:
  // The section every test source writes into. It is not marked as code, so
  // that alignment fills with the byte asked for.
  static constexpr const char* SECTION = ".qtest";

  explicit Gas(bool amd64);
  ~Gas();

  // Assembles Intel-syntax source (the section directive is added); fails the
  // test with gas's messages when it refuses the source.
  GasOutput assemble(const std::string& source);
  // One line of disassembly text per instruction, keyed by its offset.
  std::vector<std::pair<uint64_t, std::string>> disassemble(const std::vector<uint8_t>& bytes);

 private:
  std::string run(const std::string& command);

  bool amd64_;
  std::string dir_;
  int counter_ = 0;
};

}  // namespace qkrn::assembler::testing

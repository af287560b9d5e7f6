/*
 * Drives the GNU binary tools as child processes and parses what they print or write. An instance
 * owns one temporary directory: assembling writes a source there, then goes through as, objcopy
 * and readelf, while disassembling writes raw bytes and reads objdump's text. Both paths share a
 * counter that gives each call fresh file names, and one log file that the next command
 * overwrites.
 */
#include "tests/assembler/differential/Gas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qkrn::assembler::testing {

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Gas::Gas(bool amd64) : amd64_(amd64) {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable string and holds
  // the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "qkrn-gas-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

Gas::~Gas() {
  std::filesystem::remove_all(dir_);
}

std::string Gas::run(const std::string& command) {
  std::string log = dir_ + "/log.txt";
  int status = std::system((command + " > " + log + " 2>&1").c_str());
  std::ifstream in(log);
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The test failure carries the tool's messages, cut to 20000 characters; the exception keeps
  // callers from parsing the output of a failed command.
  if (status != 0) {
    ADD_FAILURE() << "command failed: " << command << "\n" << output.substr(0, 20000);
    throw std::runtime_error("command failed: " + command);
  }
  return output;
}

GasOutput Gas::assemble(const std::string& source) {
  std::string base = dir_ + "/batch" + std::to_string(counter_++);
  {
    // The inner scope closes the stream, so the source is flushed to disk before as opens it.
    std::ofstream out(base + ".s");
    out << ".intel_syntax noprefix\n.section " << SECTION << ",\"a\"\n" << source << "\n";
  }
  run(std::string("as ") + (amd64_ ? "--64" : "--32") + " -o " + base + ".o " + base + ".s");
  run("objcopy -O binary --only-section=" + std::string(SECTION) + " " + base + ".o " + base +
      ".bin");
  GasOutput result;
  result.bytes = readFile(base + ".bin");
  std::istringstream relocations(run("readelf -rW " + base + ".o"));
  std::string line;
  bool inSection = false;
  while (std::getline(relocations, line)) {
    if (line.rfind("Relocation section", 0) == 0) {
      // The closing quote pins the end of the name: '.rel.qtest' and '.rela.qtest' both match, but
      // a longer section name does not.
      inSection = line.find(std::string(SECTION) + "'") != std::string::npos;
      continue;
    }
    if (!inSection || line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0]))) {
      continue;
    }
    std::istringstream fields(line);
    std::string offset, info, type, value, symbol;
    // A row ending in "R_X86_64_PLT32 0000000000000000 ext_fn - 4" yields type PLT32, symbol
    // ext_fn and addend -4. Rows without a sign and amount keep addend 0.
    fields >> offset >> info >> type >> value >> symbol;
    GasRelocation r{std::stoull(offset, nullptr, 16), type, symbol, 0};
    for (const char* prefix : {"R_X86_64_", "R_386_"}) {
      if (r.type.rfind(prefix, 0) == 0) r.type.erase(0, std::string(prefix).size());
    }
    std::string sign, amount;
    if (fields >> sign >> amount) {
      int64_t magnitude = static_cast<int64_t>(std::stoull(amount, nullptr, 16));
      r.addend = sign == "-" ? -magnitude : magnitude;
    }
    result.relocations.push_back(r);
  }
  return result;
}

std::vector<std::pair<uint64_t, std::string>> Gas::disassemble(const std::vector<uint8_t>& bytes) {
  std::string path = dir_ + "/raw" + std::to_string(counter_++) + ".bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::istringstream text(run(std::string("objdump -D -b binary -M intel -m ") +
                              (amd64_ ? "i386:x86-64" : "i386") + " " + path));
  std::vector<std::pair<uint64_t, std::string>> result;
  std::string line;
  while (std::getline(text, line)) {
    // "   1f:\t48 91   \txchg   rcx,rax"
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    // objdump wraps the bytes of a long instruction onto lines without a second tab; skipping
    // those leaves one entry per instruction.
    size_t second = line.find('\t', colon + 2);
    if (second == std::string::npos) continue;
    std::string address = line.substr(0, colon);
    address.erase(0, address.find_first_not_of(' '));
    std::string instruction = line.substr(second + 1);
    while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
    result.emplace_back(std::stoull(address, nullptr, 16), instruction);
  }
  return result;
}

}  // namespace qkrn::assembler::testing

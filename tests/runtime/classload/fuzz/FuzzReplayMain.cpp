// Runs a fuzz target's entry point over files: every regular file below each
// argument (directories are walked in name order) is one input. With
// --mode-byte, each file is given twice, after a byte 1 and after a byte 0
// (the parser target's format-check switch). With --mutate N and a target
// that has a custom mutator, each input is also mutated N times in a row
// (seeds 1 to N) and every mutant run. Exit status 0 when every input
// returned; a finding aborts or is reported by the sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) __attribute__((weak));

int main(int argc, char** argv) {
  bool modeByte = false;
  unsigned mutations = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mode-byte") == 0) {
      modeByte = true;
      continue;
    }
    if (std::strcmp(argv[i], "--mutate") == 0 && i + 1 < argc) {
      mutations = static_cast<unsigned>(std::atoi(argv[++i]));
      continue;
    }
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) files.push_back(e.path().string());
    } else {
      files.push_back(argv[i]);
    }
  }
  std::sort(files.begin(), files.end());
  size_t inputs = 0;
  auto run = [&](std::vector<uint8_t> input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++inputs;
    if (LLVMFuzzerCustomMutator == nullptr) return;
    for (unsigned seed = 1; seed <= mutations; ++seed) {
      const size_t size = input.size();
      const size_t room = size * 2 + 64;
      input.resize(room);
      input.resize(LLVMFuzzerCustomMutator(input.data(), size, room, seed));
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++inputs;
    }
  };
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (!modeByte) {
      run(bytes);
      continue;
    }
    for (uint8_t mode : {1, 0}) {
      std::vector<uint8_t> input{mode};
      input.insert(input.end(), bytes.begin(), bytes.end());
      run(input);
    }
  }
  std::printf("%zu inputs replayed\n", inputs);
  return inputs > 0 ? 0 : 1;
}

// Runs a fuzz target's entry point over files: every regular file below each
// argument (directories are walked in name order) is one input. With
// --mode-byte, each file is given twice, after a byte 1 and after a byte 0
// (the parser target's format-check switch). With --mutate N and a target
// that has a custom mutator, each input is also mutated N times in a row
// (seeds 1 to N) and every mutant run. With --seconds S, after the replay the
// inputs are mutated in turn for S seconds of elapsed time, each mutant from
// its input by one to four seeded steps (the target's custom mutator when it
// has one, else byte flips, insertions, deletions, copies and truncations),
// so that a run of a fixed length explores new inputs reproducibly from its
// seeds. Exit status 0 when every input returned; a finding aborts or is
// reported by the sanitizers.
#include <algorithm>
#include <chrono>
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
namespace {

// One step of the byte-level mutation for targets without a mutator of
// their own: the input grows at most by its size plus 64 bytes.
void mutateBytes(std::vector<uint8_t>& input, uint64_t& state) {
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const size_t size = input.size();
  switch (next() % 5) {
    case 0:  // flip a byte's bits
      if (size != 0) input[next() % size] ^= static_cast<uint8_t>(1 + next() % 255);
      break;
    case 1:  // insert a few bytes
      input.insert(input.begin() + static_cast<long>(size == 0 ? 0 : next() % size),
                   static_cast<size_t>(1 + next() % 8), static_cast<uint8_t>(next()));
      break;
    case 2:  // delete a run
      if (size != 0) {
        const size_t at = next() % size;
        const size_t n = std::min<size_t>(size - at, 1 + next() % 16);
        input.erase(input.begin() + static_cast<long>(at),
                    input.begin() + static_cast<long>(at + n));
      }
      break;
    case 3:  // copy a run over another place
      if (size > 1) {
        const size_t from = next() % size, to = next() % size;
        const size_t n = std::min({size - from, size - to, static_cast<size_t>(1 + next() % 32)});
        std::memmove(input.data() + to, input.data() + from, n);
      }
      break;
    default:  // truncate
      if (size != 0) input.resize(next() % size);
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) __attribute__((weak));

int main(int argc, char** argv) {
  bool modeByte = false;
  unsigned mutations = 0;
  int seconds = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mode-byte") == 0) {
      modeByte = true;
      continue;
    }
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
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
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    if (!modeByte) {
      run(bytes);
      if (seconds > 0) seeds.push_back(std::move(bytes));
      continue;
    }
    for (uint8_t mode : {1, 0}) {
      std::vector<uint8_t> input{mode};
      input.insert(input.end(), bytes.begin(), bytes.end());
      run(input);
      if (seconds > 0) seeds.push_back(std::move(input));
    }
  }
  std::printf("%zu inputs replayed\n", inputs);
  if (seconds > 0 && !seeds.empty()) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    uint64_t mutants = 0;
    for (uint64_t round = 1; std::chrono::steady_clock::now() < end; ++round) {
      std::vector<uint8_t> input = seeds[round % seeds.size()];
      uint64_t state = 0x9E3779B97F4A7C15ull * round + 1;
      const unsigned steps = 1 + static_cast<unsigned>(round % 4);
      for (unsigned k = 0; k < steps; ++k) {
        if (LLVMFuzzerCustomMutator != nullptr) {
          const size_t size = input.size();
          input.resize(size * 2 + 64);
          input.resize(LLVMFuzzerCustomMutator(input.data(), size, input.size(),
                                               static_cast<unsigned>(round * 4 + k)));
        } else {
          mutateBytes(input, state);
        }
      }
      LLVMFuzzerTestOneInput(input.data(), input.size());
      ++mutants;
    }
    std::printf("%llu mutants in %d s\n", static_cast<unsigned long long>(mutants), seconds);
  }
  return inputs > 0 ? 0 : 1;
}

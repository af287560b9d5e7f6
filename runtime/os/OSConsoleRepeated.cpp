// Writing one character many times, for padding in reports and dumps.
#include <cstring>

#include "runtime/os/OSConsole.h"
#include "runtime/os/OSFile.h"

namespace qkrn::os {

namespace {

constexpr uint32_t kBlock = 128;

}  // namespace

void OSConsole::writeRepeated(int fd, char character, std::int64_t count) noexcept {
  char block[kBlock];
  std::memset(block, character, sizeof block);
  while (count > kBlock) {
    OSFile::write(fd, block, kBlock, nullptr);
    count -= kBlock;
  }
  if (count > 0) OSFile::write(fd, block, static_cast<uint32_t>(count), nullptr);
}

void OSConsole::writeSpaces(int fd, std::int64_t count) noexcept {
  writeRepeated(fd, ' ', count);
}

}  // namespace qkrn::os

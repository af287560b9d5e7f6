// The built-in message catalogue: one block of numbered texts per language.
#pragma once

#include <cstddef>

namespace uninstaller::util {

struct MessageEntry {
  int number;  // 1 to 999
  const wchar_t* text;
};

struct MessageBlock {
  int base;  // the language's message base
  const MessageEntry* entries;
  std::size_t count;
};

// The blocks in catalogue order: English, German, French, Japanese, Russian,
// Polish, Spanish, Italian, Brazilian Portuguese.
extern const MessageBlock kMessageBlocks[];
extern const std::size_t kMessageBlockCount;

}  // namespace uninstaller::util

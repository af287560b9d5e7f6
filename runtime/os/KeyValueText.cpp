/*
 * Loads a small text file into a buffer and finds one setting in it, line by line. The buffer
 * belongs to the caller once load succeeds.
 */
#include "runtime/os/KeyValueText.h"

#include <cstring>

#include "runtime/os/OSFileText.h"
#include "runtime/util/Tokenizer.h"

namespace qkrn::util {

BStringBuffer* KeyValueText::load(BStringBuffer* buffer, const char* path) noexcept {
  buffer->init();
  if (os::OSFileText::readTextFile(path, *buffer)) return buffer;
  buffer->free();
  return nullptr;
}

bool KeyValueText::lookup(const BStringBuffer& text, const char* key,
                          BStringBuffer* value) noexcept {
  const std::size_t keyLength = std::strlen(key);
  Tokenizer lines;
  lines.init(text.chars(), "\n");
  bool found = false;
  while (const char* line = lines.nextToken()) {
    // The '=' test rejects longer keys: "ID" matches the first two bytes of "ID_LIKE=x", but the
    // next byte is '_'.
    if (std::strncmp(line, key, keyLength) != 0 || line[keyLength] != '=') continue;
    const char* v = line + keyLength + 1;
    std::size_t length = std::strlen(v);
    // For 'abc' in single quotes, length 5 becomes 3.
    if (length >= 2 && (v[0] == '"' || v[0] == '\'') && v[length - 1] == v[0]) {
      ++v;
      length -= 2;
    }
    if (length == 0) continue;
    value->append(v, length);
    found = true;
    break;
  }
  lines.free();
  return found;
}

}  // namespace qkrn::util

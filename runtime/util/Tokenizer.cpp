/*
 * Splits a text in one forward pass of a cursor, building each token in a buffer that the next
 * token overwrites. The text and the delimiter set are kept as pointers, so both must stay valid
 * while tokens are read. Runs of delimiters give no empty tokens, but a quoted empty string does.
 */
#include "runtime/util/Tokenizer.h"

#include <cstring>

namespace qkrn::util {

void Tokenizer::init(const char* text, const char* delimiters, bool quoting) noexcept {
  quoting_ = quoting ? 1 : 0;
  delimiters_ = delimiters;
  cursor_ = text;
  token_.init();
}

bool Tokenizer::isDelimiter(char c) const noexcept {
  // strchr also finds the set's own terminator, so without the NUL test skipDelimiters would run
  // past the end of the text.
  return c != '\0' && std::strchr(delimiters_, c) != nullptr;
}

bool Tokenizer::hasMoreTokens() noexcept {
  skipDelimiters();
  return *cursor_ != '\0';
}

const char* Tokenizer::nextToken() noexcept {
  if (!hasMoreTokens()) return nullptr;
  readToken();
  return token_.chars();
}

const char* Tokenizer::remainder() noexcept {
  skipDelimiters();
  const char* rest = cursor_;
  cursor_ += std::strlen(cursor_);
  return rest;
}

void Tokenizer::appendBackslashes(std::int64_t n) noexcept {
  for (; n > 0; --n) token_.append('\\');
}

// The cursor stands on a byte that is not a delimiter.
void Tokenizer::readToken() noexcept {
  token_.setLength(0);
  // Backslashes are only counted until the next byte shows whether they precede a double quote.
  std::int64_t backslashes = 0;
  bool quoted = false;
  for (;; ++cursor_) {
    const char c = *cursor_;
    if (c == '\0') {
      appendBackslashes(backslashes);
      return;
    }
    if (quoting_ && c == '\\') {
      ++backslashes;
    } else if (quoting_ && c == '"') {
      // Three backslashes and a quote give 3 / 2 = 1 backslash and, 3 being odd, a literal quote;
      // two give one backslash and toggle quoting.
      appendBackslashes(backslashes / 2);
      if (backslashes % 2 != 0) {
        token_.append('"');
      } else {
        quoted = !quoted;
      }
      backslashes = 0;
    } else {
      appendBackslashes(backslashes);
      backslashes = 0;
      if (quoted || !isDelimiter(c)) {
        token_.append(c);
      } else {
        skipDelimiters();
        return;
      }
    }
  }
}

}  // namespace qkrn::util

// A second reading of the tokenizer's rules for the fuzz tests: it takes
// backslashes as whole runs instead of one at a time, and the key=value
// lookup on top of it.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qvm::testing {

using Tokens = std::vector<std::string>;

// Skips delimiters, then collects one token up to the next delimiter outside quotes. Quotes are
// dropped, an unclosed one runs to the end of the text, and a bare "" still yields an empty token.
// An empty delimiter set matches nothing, so the whole text is one token.
inline Tokens model(const std::string& text, const std::string& delimiters, bool quoting) {
  auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };
  Tokens tokens;
  std::size_t i = 0;
  const std::size_t n = text.size();
  for (;;) {
    while (i < n && isDelimiter(text[i])) ++i;
    if (i >= n) return tokens;
    std::string token;
    bool quoted = false;
    while (i < n) {
      const char c = text[i];
      if (quoting && c == '\\') {
        std::size_t j = i;
        while (j < n && text[j] == '\\') ++j;
        const std::size_t run = j - i;
        if (j < n && text[j] == '"') {
          // Each pair before a quote gives one backslash, and an odd one left over makes the quote
          // literal: three backslashes and a quote become one backslash and a quote.
          token.append(run / 2, '\\');
          if (run % 2 == 1) {
            token += '"';
          } else {
            quoted = !quoted;
          }
          i = j + 1;
        } else {
          token.append(run, '\\');
          i = j;
        }
      } else if (quoting && c == '"') {
        quoted = !quoted;
        ++i;
      } else if (!quoted && isDelimiter(c)) {
        break;
      } else {
        token += c;
        ++i;
      }
    }
    tokens.push_back(token);
  }
}

// The first line with a non-empty value wins; a line such as key='' is passed over and the search
// goes on. When nothing is found, *value is left untouched.
inline bool modelLookup(const std::string& text, const std::string& key, std::string* value) {
  for (const std::string& line : model(text, "\n", true)) {
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() ||
        line[key.size()] != '=') {
      continue;
    }
    std::string v = line.substr(key.size() + 1);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
      v = v.substr(1, v.size() - 2);
    }
    if (!v.empty()) {
      *value = v;
      return true;
    }
  }
  return false;
}

// Lengths run from 0 to maxLength inclusive, and the alphabet must not be empty. Taking remainders
// of the generator's standardized output makes a seed give the same texts with any library.
inline std::string randomText(std::mt19937& random, const char* alphabet, std::size_t maxLength) {
  std::string text(random() % (maxLength + 1), ' ');
  const std::size_t size = std::strlen(alphabet);
  for (char& c : text) c = alphabet[random() % size];
  return text;
}

inline std::unique_ptr<char[]> exactCopy(const std::string& text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace qvm::testing

// Small key=value text files such as "/etc/os-release": one setting per line,
// values optionally quoted.
#pragma once

#include "runtime/util/BStringBuffer.h"

namespace qkrn::util {

struct KeyValueText {
  // Initialises buffer and fills it with the file's text; gives the buffer,
  // or null (with the buffer freed) when the file cannot be read.
  static BStringBuffer* load(BStringBuffer* buffer, const char* path) noexcept;

  // Looks for the first line "key=value" with a non-empty value and appends
  // the value to value. Lines are split by a quoting Tokenizer, so double
  // quotes are removed and backslashes escape them as on a command line; a
  // value of 2 or more bytes enclosed in a pair of equal quote characters
  // (single or double) loses them. Empty values are skipped. False when no
  // line supplies a value.
  static bool lookup(const BStringBuffer& text, const char* key, BStringBuffer* value) noexcept;
};

}  // namespace qkrn::util

// Reading the numbers of version texts ("3.10.0-1160.el7", "2.36").
#pragma once

#include <cstdint>

namespace qkrn::os {

struct VersionNumbers {
  // The decimal number at the start of text as atoi reads it (leading blanks
  // and a sign allowed, 0 when there are no digits), saturated to the 32-bit
  // range instead of overflowing.
  static int32_t leadingNumber(const char* text) noexcept {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
      if (value <= INT32_MAX) value = value * 10 + (*text - '0');
    }
    if (value > INT32_MAX)
      value = negative ? -static_cast<int64_t>(INT32_MAX) - 1 : INT32_MAX;
    else if (negative)
      value = -value;
    return static_cast<int32_t>(value);
  }
};

}  // namespace qkrn::os

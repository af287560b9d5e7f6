// Raising an exception named by class whose message is formatted (an index,
// a capacity, a file's error text): a class with a code gets a real object
// whose message String holds the text (StandardExceptions::throwCode); any
// other class is the by-name raise. The last text is also kept for tests.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts {

struct FormattedExceptions {
  static void raise(thread::ExecEnv* ee, const char* className, const char* format, ...) noexcept
      __attribute__((format(printf, 3, 4)));
  // "String index out of range: %d".
  static void stringIndexOutOfBounds(thread::ExecEnv* ee, int32_t index) noexcept;
  // StringIndexOutOfBoundsException without an index.
  static void stringIndexOutOfBounds(thread::ExecEnv* ee) noexcept;
};

}  // namespace qkrn::excepts

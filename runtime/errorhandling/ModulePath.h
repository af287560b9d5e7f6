// The module path of a source file: its path relative to the repository with
// the extension removed ("runtime/os/CriticalSection"). Failure reports name
// the module this way. The build maps the repository root out of __FILE__
// (-fmacro-prefix-map), and the extension is stripped here at compile time, so
// the text is a constant in read-only data and reporting costs nothing until
// a failure happens.
#pragma once

#include <cstddef>

namespace qkrn::errorhandling {

// A copy of a file path without its extension, built during compilation.
template <std::size_t N>
struct ModulePath {
  char text[N] = {};

  consteval ModulePath(const char (&file)[N]) {
    std::size_t end = N - 1;
    for (std::size_t i = N - 1; i > 0; --i) {
      char c = file[i - 1];
      if (c == '/') break;
      if (c == '.') {
        end = i - 1;
        break;
      }
    }
    // A compiler cache with a base directory hands the compiler paths
    // relative to the build directory, which the build's prefix map does not
    // see: leading "./" and "../" steps are dropped as well.
    std::size_t from = 0;
    for (;;) {
      if (from + 2 < end && file[from] == '.' && file[from + 1] == '.' && file[from + 2] == '/') {
        from += 3;
      } else if (from + 1 < end && file[from] == '.' && file[from + 1] == '/') {
        from += 2;
      } else {
        break;
      }
    }
    for (std::size_t i = from; i < end; ++i) text[i - from] = file[i];
  }
};

// The path as a pointer to static storage: one object per distinct path.
template <ModulePath P>
inline constexpr const char* modulePathText = P.text;

}  // namespace qkrn::errorhandling

// The module path of the file in which the macro is expanded.
#define QKRN_MODULE_PATH \
  (::qkrn::errorhandling::modulePathText<::qkrn::errorhandling::ModulePath(__FILE__)>)

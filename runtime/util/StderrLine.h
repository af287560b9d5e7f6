// The raw line writer under every console and crash-report line: text and a
// line feed straight to standard error, with no buffering and no heap, so
// that the ground floor can report while the layers above are broken.
#pragma once

#include <cstddef>

namespace qkrn::util {

// Writes the text (which may contain NUL bytes) and a line feed to standard
// error in one writev, continuing a partial write, so that lines of
// different threads do not interleave. errno is preserved; write failures
// are ignored.
void writeStderrLine(const char* text, std::size_t length) noexcept;

}  // namespace qkrn::util

// Unbuffered console output: text goes straight to the descriptor with no
// C stream buffering, so it survives an abrupt end of the process.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace qkrn::memory::rtalloc {
struct RuntimeAllocator;
}

namespace qkrn::os {

struct OSConsole {
  // Writes the text and a line feed to standard error. The kind (0, 1 or 2)
  // tells which entry the line came through and has no effect. errno is
  // preserved; write failures are ignored.
  static void errorLine(const char* text, int kind = 0) noexcept;
  static void errorLine_gc_aware(const char* text, int kind = 0) noexcept;
  // The same for text of a known length, which may contain NUL bytes.
  static void errorLineBytes(const char* text, std::size_t length) noexcept;

  // Formatted output straight to a descriptor (runtime/os/OSConsolePrinting).
  // Each text is formatted with the restricted formatter into a buffer and
  // written whole; the result is that of OSFile::write. The buffers grow on
  // the runtime allocator's standard table unless a table is given.
  static bool fprintf(int fd, const char* format, ...) noexcept
      __attribute__((format(printf, 2, 3)));
  static bool fprintfTo(const memory::rtalloc::RuntimeAllocator* allocator, int fd,
                        const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));
  static bool vfprintf(int fd, const char* format, va_list args) noexcept
      __attribute__((format(printf, 2, 0)));
  // The text and "\n" to standard output.
  static bool println(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
  static bool vprintln(const memory::rtalloc::RuntimeAllocator* allocator, const char* format,
                       va_list args) noexcept __attribute__((format(printf, 2, 0)));
  // println for threads in any GC state: never touches the heap (a line
  // longer than the inline 1,024 bytes is a fatal allocator error), runs in
  // a section without GC-safety checks and keeps errno.
  static void printlnFromAnyState(const char* format, ...) noexcept
      __attribute__((format(printf, 1, 2)));

  // count copies of the character, written in blocks of 128 bytes
  // (runtime/os/OSConsoleRepeated); nothing for a count of 0 or less.
  static void writeRepeated(int fd, char character, std::int64_t count) noexcept;
  static void writeSpaces(int fd, std::int64_t count) noexcept;
};

}  // namespace qkrn::os

// Entry points beside the error-line writer for compiled code and start-up
// code.
extern "C" {
// Does nothing.
void OSConsole_doNothing() noexcept;
// Only lets a pending collection run: the calling thread passes through a
// GC-safe region, whose exit polls.
void OSConsole_pollForCollection() noexcept;
// OSConsole::errorLine with kind 1 and with kind 2.
void OSConsole_errorLineKind1(const char* text) noexcept;
void OSConsole_errorLineKind2(const char* text) noexcept;
}

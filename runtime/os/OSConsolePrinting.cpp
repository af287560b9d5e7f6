// Formatted console output written straight to a descriptor, bypassing the
// C library's stream buffers.
#include <cstdarg>

#include "runtime/os/OSConsole.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/Export.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

QKRN_ENTRY void VR_EnterGCSafetyChecksFreeSection() noexcept;
QKRN_ENTRY void VR_LeaveGCSafetyChecksFreeSection() noexcept;

namespace qkrn::os {

using memory::rtalloc::RuntimeAllocator;
using util::BStringBuffer;

namespace {

constexpr int kStandardOutput = 1;

// GCC takes an attribute after the parameter list on a declaration but not on a definition, hence
// this separate declaration. The 4 is the position of format; the 0 says that the arguments come
// as a va_list and cannot be checked against it.
bool formatAndWrite(const RuntimeAllocator* allocator, int fd, bool newline, const char* format,
                    va_list args) noexcept __attribute__((format(printf, 4, 0)));

bool formatAndWrite(const RuntimeAllocator* allocator, int fd, bool newline, const char* format,
                    va_list args) noexcept {
  BStringBuffer text(allocator);
  text.appendFormatV(format, args);
  // The line feed joins the text before the write, so both go out in one call: the format "%d"
  // with 7 hands OSFile::write two bytes.
  if (newline) text.append('\n');
  // The null info drops the error number, so the caller learns only whether the whole text was
  // written.
  const bool ok = OSFile::write(fd, text.chars(), static_cast<uint32_t>(text.getLen()), nullptr);
  text.free();
  return ok;
}

}  // namespace

bool OSConsole::fprintf(int fd, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  const bool ok = formatAndWrite(RuntimeAllocator::checkedMallocTable(), fd, false, format, args);
  va_end(args);
  return ok;
}

bool OSConsole::fprintfTo(const RuntimeAllocator* allocator, int fd, const char* format,
                          ...) noexcept {
  va_list args;
  va_start(args, format);
  const bool ok = formatAndWrite(allocator, fd, false, format, args);
  va_end(args);
  return ok;
}

bool OSConsole::vfprintf(int fd, const char* format, va_list args) noexcept {
  return formatAndWrite(RuntimeAllocator::checkedMallocTable(), fd, false, format, args);
}

bool OSConsole::println(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  const bool ok =
      formatAndWrite(RuntimeAllocator::checkedMallocTable(), kStandardOutput, true, format, args);
  va_end(args);
  return ok;
}

bool OSConsole::vprintln(const RuntimeAllocator* allocator, const char* format,
                         va_list args) noexcept {
  return formatAndWrite(allocator, kStandardOutput, true, format, args);
}

// errno is saved before anything else and restored last, so that no step in between shows in the
// interrupted code.
void OSConsole::printlnFromAnyState(const char* format, ...) noexcept {
  const int32_t savedErrno = OSErrno::save();
  const bool alreadyInside = util::GCSafeHooks::current().inChecksFreeSection();
  // Entering and leaving hang on the same test. A section that a caller further out had opened is
  // therefore still open when this returns.
  if (!alreadyInside) VR_EnterGCSafetyChecksFreeSection();
  va_list args;
  va_start(args, format);
  // The result is dropped: a line that could not be written is lost without a sign to the caller.
  formatAndWrite(RuntimeAllocator::prohibitedMallocTable(), kStandardOutput, true, format, args);
  va_end(args);
  if (!alreadyInside) VR_LeaveGCSafetyChecksFreeSection();
  OSErrno::restore(savedErrno);
}

}  // namespace qkrn::os

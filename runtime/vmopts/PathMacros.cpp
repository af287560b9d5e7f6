// Path macros of configured paths and the ":"-separated path lists.
#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

using bincomps::ComponentDescriptor;
using util::BStringBuffer;

namespace {

constexpr char kCompDir[] = "*{comp.dir}";
constexpr char kExeDir[] = "*{exe.dir}";
constexpr char kRtDir[] = "*{rt.dir}";

bool startsWith(const char* text, const char* prefix, std::size_t prefixLength) noexcept {
  // Text shorter than the prefix is fine: the comparison ends at its terminator, so nothing past
  // it is read.
  return std::strncmp(text, prefix, prefixLength) == 0;
}

// Appends the directory part (the path without its last component).
void appendDirectoryOf(BStringBuffer* out, const char* path) noexcept {
  const char* slash = std::strrchr(path, '/');
  // The slash itself is dropped: "/opt/app/run" gives "/opt/app", while "/run" and a bare "run"
  // both give nothing.
  if (slash != nullptr) out->append(path, static_cast<std::size_t>(slash - path));
}

}  // namespace

const char* VMOptions::compDirMacro() noexcept {
  return kCompDir;
}

const char* VMOptions::exeDirMacro() noexcept {
  return kExeDir;
}

const char* VMOptions::rtDirMacro() noexcept {
  return kRtDir;
}

// Makes one pass from left to right and does not scan inserted directories again, so a '*' in a
// directory name stays as it is. text is still read after out is emptied, so it must not point
// into out's own characters.
void VMOptions::expandMacros(ComponentDescriptor* cd, const char* text,
                             BStringBuffer* out) noexcept {
  out->setLength(0);
  const char* rest = text;
  for (;;) {
    const char* star = std::strchr(rest, '*');
    if (star == nullptr) break;
    out->append(rest, static_cast<std::size_t>(star - rest));
    if (startsWith(star, kCompDir, sizeof kCompDir - 1)) {
      // With a null cd the macro vanishes: "*{comp.dir}/lib" becomes "/lib".
      if (cd != nullptr) appendDirectoryOf(out, ComponentDescriptor::getFileName(cd));
      rest = star + sizeof kCompDir - 1;
    } else if (startsWith(star, kExeDir, sizeof kExeDir - 1)) {
      BStringBuffer executable;
      os::DynamicLibs::getExecutablePath(executable);
      appendDirectoryOf(out, executable.chars());
      executable.free();
      rest = star + sizeof kExeDir - 1;
    } else if (startsWith(star, kRtDir, sizeof kRtDir - 1)) {
      appendDirectoryOf(out,
                        ComponentDescriptor::getFileName(ComponentDescriptor::ofThisComponent()));
      rest = star + sizeof kRtDir - 1;
    } else {
      // Only the star is consumed, so a macro may follow it directly: "**{rt.dir}" yields a star
      // and then the directory.
      out->append('*');
      rest = star + 1;
    }
  }
  out->append(rest);
}

void VMOptions::expandMacros_gc_aware(ComponentDescriptor* cd, const char* text,
                                      BStringBuffer* out) noexcept {
  memory::gc::sections::runGCSafe([&] { expandMacros(cd, text, out); });
}

void VMOptions::appendPath(BStringBuffer* buffer, const char* text) noexcept {
  // The separator depends on the buffer alone: "a" then "b" gives "a:b", but an empty text after
  // "a" still gives "a:".
  if (!buffer->isEmpty()) buffer->append(':');
  buffer->append(text);
}

}  // namespace qkrn::vmopts

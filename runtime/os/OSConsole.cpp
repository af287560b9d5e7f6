/*
 * Sends error lines to standard error through one writer, writeStderrLine. The variants differ
 * only in how they reach it: with a measured or a given length, inside runGCSafe, or with a fixed
 * kind that nothing here reads.
 */
#include "runtime/os/OSConsole.h"

#include <cstring>

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/StderrLine.h"

namespace qkrn::os {

void OSConsole::errorLine(const char* text, int /*kind*/) noexcept {
  // strlen needs a text that is not null and ends in NUL.
  errorLineBytes(text, std::strlen(text));
}

void OSConsole::errorLineBytes(const char* text, std::size_t length) noexcept {
  util::writeStderrLine(text, length);
}

void OSConsole::errorLine_gc_aware(const char* text, int kind) noexcept {
  util::runGCSafe([&] { errorLine(text, kind); });
}

}  // namespace qkrn::os

void OSConsole_doNothing() noexcept {}

void OSConsole_pollForCollection() noexcept {
  qkrn::util::runGCSafe([] {});
}

void OSConsole_errorLineKind1(const char* text) noexcept {
  qkrn::os::OSConsole::errorLine(text, 1);
}

void OSConsole_errorLineKind2(const char* text) noexcept {
  qkrn::os::OSConsole::errorLine(text, 2);
}

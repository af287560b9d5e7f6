// Entries that this kernel build does not contain (CheckJava,
// InitializeRTPart00 and its siblings, KillProfileThreads, ...) all end the
// same way: they write their own name and "\r\n" to standard output and end
// the process with status 42.
#pragma once

namespace qkrn::bootstrap {

inline constexpr int kPlaceholderExitStatus = 42;

[[noreturn]] void placeholderEntry(const char* name) noexcept;

}  // namespace qkrn::bootstrap

// Environment variables and the process command line.
#pragma once

#include <cstddef>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct OSEnvironment {
  // Clears the buffer; false when the variable is unset, otherwise appends
  // its value (possibly empty) and answers true.
  static bool getenv(const char* name, util::BStringBuffer* value) noexcept;
  static bool getenv_gc_aware(const char* name, util::BStringBuffer* value) noexcept;
  // The variable "CLASSPATH".
  static bool getClasspath(util::BStringBuffer* value) noexcept;
  static bool getClasspath_gc_aware(util::BStringBuffer* value) noexcept;

  // Clears the buffer and appends the command line: every argument of
  // /proc/self/cmdline between double quotes, separated by one space, a
  // final empty argument dropped. Read once and kept; false when it cannot
  // be read.
  static bool getCommandLine(util::BStringBuffer* text) noexcept;
};

// Turns the NUL-terminated arguments of /proc/self/cmdline, fed in chunks of
// any size, into the quoted command line.
class CommandLineQuoter {
 public:
  explicit CommandLineQuoter(util::BStringBuffer* out) noexcept : out_(out) {}
  void feed(const char* bytes, std::size_t count) noexcept;
  void finish() noexcept;

 private:
  util::BStringBuffer* out_;
  bool inArgument_ = false;
};

}  // namespace qkrn::os

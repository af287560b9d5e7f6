// java.util.TimeZone's native: the system's zone id, chosen as java chooses
// its default zone when user.timezone is not set.
//
// TZ when set and not empty (a leading ':' dropped) if it names a compiled
// zone under /usr/share/zoneinfo; a TZ that names no zone file (a POSIX rule
// such as "CET-1CEST,M3.5.0", an unknown name, an absolute path) is the C
// library's standard offset as "GMT" or "GMT+hh:mm". With no TZ: the first
// line of /etc/timezone, else the zone /etc/localtime links to, else the
// zone file with the same bytes as /etc/localtime, else "GMT".
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

// java.util (named javautil: the kernel's own util is in scope of every native).
namespace qkrn::natives::javautil {

struct TimeZoneNatives {
  // The system's zone id, or a "GMT[+-]hh:mm" custom id.
  static uint64_t systemZoneId(thread::ExecEnv* env) noexcept;
  // The C library's standard offset for the zone TZ or /etc/localtime names, as
  // "GMT" or "GMT[+-]hh:mm": java's default when user.timezone names no zone.
  static uint64_t systemGmtOffsetId(thread::ExecEnv* env) noexcept;
};

}  // namespace qkrn::natives::javautil

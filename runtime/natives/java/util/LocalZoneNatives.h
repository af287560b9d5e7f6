// Temporary seam until java.util.TimeZone lands: the default time zone's
// offset, daylight flag and short name at an instant, taken from the C
// library, for Formatter's %t and %T conversions.
//
// The zone is chosen as java's default is: TZ when set and not empty (a
// leading ':' dropped) if it names a compiled zone under
// /usr/share/zoneinfo, else /etc/localtime when TZ is unset or empty. A TZ
// that names no zone file (a POSIX rule such as "CET-1CEST,M3.5.0", an
// unknown name, an absolute path) is, as on java, the C library's standard
// offset with no daylight time, named "GMT" or "GMT+hh:mm". Before
// 1900-01-01T00:00Z, where java's zone data begin, every zone keeps its
// present standard offset and name, as java's do.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

// java.util (named javautil: the kernel's own util is in scope of every native).
namespace qkrn::natives::javautil {

struct LocalZoneNatives {
  // "<offset seconds>,<1 if daylight time else 0>,<short name>,<zone id>"
  // for the instant `millis` after the epoch. The zone id is "" when TZ is
  // not a zone, else TZ's name or the zone /etc/localtime links to.
  static uint64_t describe(thread::ExecEnv* env, int64_t millis) noexcept;
};

}  // namespace qkrn::natives::javautil

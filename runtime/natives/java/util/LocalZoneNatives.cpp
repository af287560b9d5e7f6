#include "runtime/natives/java/util/LocalZoneNatives.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/jobject/JavaString.h"

namespace qkrn::natives::javautil {
namespace {

using jobject::JavaString;

// The first instant of java's zone data, 1900-01-01T00:00Z, in seconds.
constexpr int64_t kFirstDataSecond = -2208988800LL;
// Far instants are asked 400 Gregorian years at a time earlier (the zone's
// last rules repeat with that period, a whole number of weeks), within
// 2100-2500: the C library's own answers go wrong some million years ahead.
constexpr int64_t kRulesPeriodSeconds = 146097LL * 86400;
constexpr int64_t kFarFromSecond = 16725225600LL;  // 2500-01-01T00:00Z
constexpr int64_t kNearFromSecond = 4102444800LL;  // 2100-01-01T00:00Z
constexpr const char* kZoneDirectory = "/usr/share/zoneinfo/";

// Short names where the C library's text is not java's. The compiled
// zones carry numeric abbreviations ("+1030", "+11") for Lord Howe Island;
// java names its standard and daylight time. Other numeric abbreviations
// become java's "GMT+hh:mm" form.
struct NameRow {
  const char* zone;
  const char* standard;
  const char* daylight;
};
constexpr NameRow kNames[] = {
    {"Australia/Lord_Howe", "LHST", "LHDT"},
    {"Australia/LHI", "LHST", "LHDT"},
};

bool isZoneFile(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
  std::FILE* file = std::fopen((kZoneDirectory + name).c_str(), "rb");
  if (file == nullptr) return false;
  char magic[4] = {};
  const bool zone = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "TZif", 4) == 0;
  std::fclose(file);
  return zone;
}

// The zone /etc/localtime links to ("" when it is no link into the zone
// directory).
std::string localtimeZone() {
  char target[512];
  const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n <= 0) return {};
  target[n] = 0;
  const char* found = std::strstr(target, "zoneinfo/");
  return found == nullptr ? std::string() : std::string(found + std::strlen("zoneinfo/"));
}

std::string gmtName(int64_t offset) {
  if (offset == 0) return "GMT";
  const int64_t magnitude = offset < 0 ? -offset : offset;
  char text[16];
  std::snprintf(text, sizeof text, "GMT%c%02d:%02d", offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60));
  return text;
}

struct Local {
  int64_t offset = 0;  // seconds east of UTC
  bool daylight = false;
  std::string name;
};

struct Zone {
  bool isZone = false;  // false: a fixed offset, as java reads a TZ it does not know
  std::string id;
  Local standard;  // the present standard time
  Local daylight;  // the present daylight time, when hasDaylight
  bool hasDaylight = false;

  // The instant as java shows it: the C library's offset; java's names are
  // the zone's present ones, so an older abbreviation ("LMT", "EWT") becomes
  // the present standard or daylight name.
  Local at(int64_t seconds) const {
    if (!isZone || seconds < kFirstDataSecond) return standard;
    Local local;
    if (!fromLibrary(seconds, &local)) return standard;
    if (local.name == standard.name) {
      local.daylight = false;
    } else if (hasDaylight && local.name == daylight.name) {
      local.daylight = true;
    } else {
      local.daylight = local.daylight && hasDaylight;
      local.name = local.daylight ? daylight.name : standard.name;
    }
    return local;
  }

  // The C library's offset, daylight flag and abbreviation (java's where
  // they differ) at the instant.
  bool fromLibrary(int64_t seconds, Local* local) const {
    if (seconds >= kFarFromSecond) {
      seconds -= (seconds - kNearFromSecond) / kRulesPeriodSeconds * kRulesPeriodSeconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm fields{};
    if (localtime_r(&t, &fields) == nullptr) return false;
    local->offset = fields.tm_gmtoff;
    local->daylight = fields.tm_isdst > 0;
    local->name = nameOf(fields.tm_zone, *local);
    return true;
  }

  std::string nameOf(const char* abbreviation, const Local& local) const {
    for (const NameRow& row : kNames) {
      if (id == row.zone) return local.daylight ? row.daylight : row.standard;
    }
    if (abbreviation == nullptr || *abbreviation == 0 || *abbreviation == '+' ||
        *abbreviation == '-') {
      return gmtName(local.offset);
    }
    return abbreviation;
  }
};

Zone chooseZone() {
  Zone zone;
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && *tz != 0) {
    const std::string name = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    zone.isZone = isZoneFile(name);
    if (zone.isZone) zone.id = name;
  } else {
    zone.isZone = true;
    zone.id = localtimeZone();
  }
  tzset();
  zone.standard.offset = -static_cast<int64_t>(timezone);
  zone.standard.name = gmtName(zone.standard.offset);
  if (!zone.isZone) return zone;
  // The present standard time is the smaller offset of January and July this
  // year, the other one (if larger) its daylight time: a zone whose compiled
  // data save negatively in winter, as Dublin's, then has its summer time as
  // daylight time, as java's data do.
  const time_t now = time(nullptr);
  tm today{};
  gmtime_r(&now, &today);
  tm january{};
  january.tm_year = today.tm_year;
  january.tm_mday = 1;
  tm july = january;
  july.tm_mon = 6;
  Local first;
  Local second;
  if (!zone.fromLibrary(timegm(&january), &first) || !zone.fromLibrary(timegm(&july), &second)) {
    return zone;
  }
  const bool julyStandard = second.offset < first.offset;
  zone.standard = julyStandard ? second : first;
  zone.standard.daylight = false;
  if (first.offset != second.offset) {
    zone.daylight = julyStandard ? first : second;
    zone.daylight.daylight = true;
    zone.hasDaylight = true;
  }
  return zone;
}

// The texts go to Java as modified UTF-8: anything but printable ASCII (never
// in a zone's name or abbreviation) becomes '?'.
std::string printable(std::string text) {
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return text;
}

}  // namespace

uint64_t LocalZoneNatives::describe(thread::ExecEnv* env, int64_t millis) noexcept {
  static const Zone zone = chooseZone();
  const int64_t seconds = millis >= 0 ? millis / 1000 : -((-(millis + 1)) / 1000) - 1;
  const Local local = zone.at(seconds);
  const std::string text = std::to_string(local.offset) + (local.daylight ? ",1," : ",0,") +
                           printable(local.name) + "," + printable(zone.id);
  return JavaString::newStringUTF(env, text.c_str());
}

}  // namespace qkrn::natives::javautil

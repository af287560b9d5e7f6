/*
 * Finds the system's time zone id from the environment and from files under /etc, and writes the C
 * library's standard offset as an id when no zone fits. The sources are tried in a fixed order and
 * the first usable one wins, but a TZ that is set and not empty ends the search whether or not it
 * names a zone. No result is kept, so each call reads the environment and files again.
 */
#include "runtime/natives/java/util/TimeZoneNatives.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "runtime/jobject/JavaString.h"

namespace qkrn::natives::javautil {
namespace {

using jobject::JavaString;

constexpr const char* kZoneDirectory = "/usr/share/zoneinfo/";

bool isZoneName(const std::string& name) {
  // The name is appended to the zone directory, so a leading slash or a ".." is refused to keep
  // the path below it.
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second. A space is refused too.
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

bool isZoneFile(const std::string& name) {
  if (!isZoneName(name)) return false;
  std::FILE* file = std::fopen((kZoneDirectory + name).c_str(), "rb");
  if (file == nullptr) return false;
  char magic[4] = {};
  // The four magic bytes tell compiled zones from the text tables in the same directory; a
  // directory or a shorter file fails the read.
  const bool zone = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "TZif", 4) == 0;
  std::fclose(file);
  return zone;
}

std::string gmtName(int64_t offset) {
  if (offset == 0) return "GMT";
  // For -12600 the magnitude is 12600, giving 3 hours and 210 % 60 = 30 minutes, so "GMT-03:30".
  // Seconds below a full minute are dropped.
  const int64_t magnitude = offset < 0 ? -offset : offset;
  char text[16];
  std::snprintf(text, sizeof text, "GMT%c%02d:%02d", offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60));
  return text;
}

// The first line of /etc/timezone when it names a zone file.
std::string etcTimezone() {
  std::ifstream in("/etc/timezone");
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.pop_back();
  }
  return isZoneFile(line) ? line : std::string();
}

// The zone /etc/localtime links to ("" when it is no link into the zone directory).
std::string localtimeLink() {
  char target[512];
  const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, which is why one byte of the buffer was held back.
  target[n] = 0;
  const char* found = std::strstr(target, "zoneinfo/");
  if (found == nullptr) return {};
  std::string name(found + std::strlen("zoneinfo/"));
  return isZoneFile(name) ? name : std::string();
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first zone file, in directory order, with /etc/localtime's bytes. The
// "posix" and "right" trees and the tables are not zones.
std::string localtimeCopy() {
  const std::string wanted = contents("/etc/localtime");
  if (wanted.size() < 4 || wanted.compare(0, 4, "TZif") != 0) return {};
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(kZoneDirectory, error);
  for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().string().substr(std::strlen(kZoneDirectory));
    if (name == "posix" || name == "right" || name == "localtime" || name == "posixrules") {
      // Without this the iterator would descend into the tree, whose files would then be compared
      // under names such as "posix/Europe/Paris".
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    // Comparing sizes first spares reading most files in full.
    if (!it->is_regular_file(error) || it->file_size(error) != wanted.size()) continue;
    if (isZoneName(name) && contents(it->path()) == wanted) return name;
  }
  return {};
}

std::string chooseZone() {
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && *tz != 0) {
    const std::string name = tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    if (isZoneFile(name)) return name;
    // The C library's timezone is set by tzset and counts seconds west of UTC, hence the minus:
    // -3600 becomes "GMT+01:00".
    tzset();
    return gmtName(-static_cast<int64_t>(timezone));
  }
  std::string name = etcTimezone();
  if (name.empty()) name = localtimeLink();
  if (name.empty()) name = localtimeCopy();
  return name.empty() ? "GMT" : name;
}

}  // namespace

uint64_t TimeZoneNatives::systemGmtOffsetId(thread::ExecEnv* env) noexcept {
  tzset();
  const std::string id = gmtName(-static_cast<int64_t>(timezone));
  return JavaString::newStringUTF(env, id.c_str());
}

uint64_t TimeZoneNatives::systemZoneId(thread::ExecEnv* env) noexcept {
  const std::string id = chooseZone();
  return JavaString::newStringUTF(env, id.c_str());
}

}  // namespace qkrn::natives::javautil

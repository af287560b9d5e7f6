/*
 * Finds numbered fields in the text of a proc stat line and turns them into numbers. A read call
 * fills the caller's buffer from the file, fieldAt walks from the first field to the wanted one,
 * and parseField converts the text there. The time and stack accessors build on parseField and
 * fold its errors into their answer. After a successful read the caller owes a freeBuffer; after a
 * failed one the buffer is already freed.
 */
#include "runtime/os/ProcStat.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

#include <cstdio>
#include <cstdlib>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFileText.h"

namespace qkrn::os {

namespace {

constexpr int kCommandField = 2;
constexpr int kStateField = 3;
// A command name holds at most 15 characters, so its closing parenthesis is
// among the 16 characters after the opening one.
constexpr int kCommandWindow = 16;

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Passes field `field` starting at p; answers the start of the next field,
// or the terminating NUL when the text ends first.
const char* passField(const char* p, int field) noexcept {
  if (field == kCommandField) {
    ++p;  // the opening parenthesis
    const char* close = nullptr;
    int i = 0;
    for (; i < kCommandWindow && p[i] != '\0'; ++i) {
      // The last ')' in the window wins, because the name may hold some itself: in "(a) b) S" the
      // one at index 4 after the opening parenthesis is kept, and the walk resumes at S.
      if (p[i] == ')') close = p + i;
    }
    if (close == nullptr) return p + i;  // at the NUL, or no closing parenthesis: give up
    p = close + 1;
    return *p != '\0' ? p + 1 : p;
  }
  if (field == kStateField) {
    return ProcStat::skipStateField(p);
  }
  // Some fields can be negative. Without this step "-1 0" would give a next field starting at the
  // 1, shifting the fields after it by one.
  if (*p == '-') ++p;
  while (isDigit(*p)) ++p;
  return *p != '\0' ? p + 1 : p;
}

}  // namespace

const char* ProcStat::fieldAt(const char* text, int n) noexcept {
  const char* p = text;
  for (int field = 1; field < n; ++field) {
    // passField steps over the opening parenthesis without looking, so the walk must stop here at
    // the NUL.
    if (*p == '\0') return p;
    p = passField(p, field);
  }
  return p;
}

const char* ProcStat::skipStateField(const char* field) noexcept {
  if (field[0] == '\0') return field;
  return field[1] == '\0' ? field + 1 : field + 2;
}

uint64_t ProcStat::parseField(const char* text, int n, OSErrorInfo* error) noexcept {
  const char* field = fieldAt(text, n);
  if (*field == '\0') {
    OSErrorInfo::set(error, EINVAL);
    return 0;
  }
  // strtoull leaves errno alone on success, so a stale value would look like a failed conversion.
  errno = 0;
  uint64_t value = strtoull(field, nullptr, 10);
  if (errno != 0) {
    OSErrorInfo::set(error, errno);
    return 0;
  }
  OSErrorInfo::set(error, 0);
  return value;
}

uint64_t ProcStat::startStack(const char* text) noexcept {
  return parseField(text, kStartStackField, nullptr);
}

namespace {

int64_t ticksField(const char* text, int n) noexcept {
  OSErrorInfo error;
  uint64_t value = ProcStat::parseField(text, n, &error);
  // strtoull turns a field of -1 into 2^64 - 1 without an error; the range test maps that, like
  // other values too large for the signed result, to -1.
  if (error.get() != 0 || value > static_cast<uint64_t>(INT64_MAX)) return -1;
  return static_cast<int64_t>(value);
}

}  // namespace

int64_t ProcStat::userTime(const char* text) noexcept {
  return ticksField(text, kUserTimeField);
}

int64_t ProcStat::systemTime(const char* text) noexcept {
  return ticksField(text, kSystemTimeField);
}

}  // namespace qkrn::os

namespace qkrn::os {

namespace {

constexpr const char kSelfStat[] = "/proc/self/stat";
constexpr const char kTaskStat[] = "/proc/self/task/%d/stat";

}  // namespace

bool ProcStat::readFile(util::BStringBuffer* buffer, const char* path) noexcept {
  buffer->init();
  if (OSFileText::readTextFile(path, *buffer)) return true;
  buffer->free();
  return false;
}

bool ProcStat::readFile_gc_aware(util::BStringBuffer* buffer, const char* path) noexcept {
  return util::runGCSafe([&] { return readFile(buffer, path); });
}

util::BStringBuffer* ProcStat::readSelfStat(util::BStringBuffer* buffer) noexcept {
  return readFile(buffer, kSelfStat) ? buffer : nullptr;
}

util::BStringBuffer* ProcStat::readTaskStat(util::BStringBuffer* buffer, pid_t tid) noexcept {
  // The format takes 24 bytes with its NUL, so the array has 40; the longest path, with an
  // 11-character number, needs 33.
  char path[sizeof kTaskStat + 16];
  snprintf(path, sizeof path, kTaskStat, static_cast<int>(tid));
  return readFile(buffer, path) ? buffer : nullptr;
}

void ProcStat::freeBuffer(util::BStringBuffer* buffer) noexcept {
  buffer->free();
}

const char* ProcStat::text(const util::BStringBuffer* buffer) noexcept {
  return buffer->chars();
}

const char* ProcStat::fieldAt(const util::BStringBuffer* buffer, int n) noexcept {
  return fieldAt(buffer->chars(), n);
}

uint64_t ProcStat::parseField(const util::BStringBuffer* buffer, int n,
                              OSErrorInfo* error) noexcept {
  return parseField(buffer->chars(), n, error);
}

uint64_t ProcStat::parseField_gc_aware(const util::BStringBuffer* buffer, int n,
                                       OSErrorInfo* error) noexcept {
  return util::runGCSafe([&] { return parseField(buffer, n, error); });
}

}  // namespace qkrn::os

void ProcStat_freeBuffer(qkrn::util::BStringBuffer* buffer) noexcept {
  qkrn::os::ProcStat::freeBuffer(buffer);
}

const char* ProcStat_skipStateField(const char* field) noexcept {
  return qkrn::os::ProcStat::skipStateField(field);
}

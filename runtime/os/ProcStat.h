// Numbered fields of "/proc/self/stat" and "/proc/self/task/<tid>/stat".
//
// A stat line is "pid (comm) state ppid ...": field 2 is the command name in
// parentheses, which may itself hold ')' and blanks, field 3 a single state
// character, every other field a decimal number. The locator never reads past
// the text's terminating NUL, however the text was cut.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct OSErrorInfo;

struct ProcStat {
  static constexpr int kUserTimeField = 14;
  static constexpr int kSystemTimeField = 15;
  static constexpr int kStartStackField = 28;

  // Initialises the buffer and reads the whole text file into it; on failure
  // the buffer is freed and the answer is false.
  static bool readFile(util::BStringBuffer* buffer, const char* path) noexcept;
  static bool readFile_gc_aware(util::BStringBuffer* buffer, const char* path) noexcept;
  // The buffer holding the process's or one kernel thread's stat text, or
  // null when it cannot be read. The caller frees the buffer (freeBuffer).
  static util::BStringBuffer* readSelfStat(util::BStringBuffer* buffer) noexcept;
  static util::BStringBuffer* readTaskStat(util::BStringBuffer* buffer, pid_t tid) noexcept;
  static void freeBuffer(util::BStringBuffer* buffer) noexcept;
  static const char* text(const util::BStringBuffer* buffer) noexcept;

  // The start of field n (1-based) in a stat text; the terminating NUL when
  // the text ends before that field begins.
  static const char* fieldAt(const char* text, int n) noexcept;
  static const char* fieldAt(const util::BStringBuffer* buffer, int n) noexcept;
  // Field n as an unsigned decimal number. 0 with the error number stored
  // when the number overflows (ERANGE) or the field is missing (EINVAL); 0
  // stored otherwise. Text that is no number at all reads as 0.
  static uint64_t parseField(const char* text, int n, OSErrorInfo* error) noexcept;
  static uint64_t parseField(const util::BStringBuffer* buffer, int n, OSErrorInfo* error) noexcept;
  static uint64_t parseField_gc_aware(const util::BStringBuffer* buffer, int n,
                                      OSErrorInfo* error) noexcept;

  // Field 28, the start of the main stack; 0 on error.
  static uint64_t startStack(const char* text) noexcept;
  // Fields 14 and 15, user and system time in clock ticks; -1 on error.
  static int64_t userTime(const char* text) noexcept;
  static int64_t systemTime(const char* text) noexcept;

  // Skips the state field and its separator (the pointer plus 2).
  static const char* skipStateField(const char* field) noexcept;
};

}  // namespace qkrn::os

// Exported forms of freeing a stat buffer and skipping the state field.
extern "C" {
void ProcStat_freeBuffer(qkrn::util::BStringBuffer* buffer) noexcept;
const char* ProcStat_skipStateField(const char* field) noexcept;
}

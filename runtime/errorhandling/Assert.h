// The kernel's failure and assertion macros. Each reports the module path of
// the file it is written in (runtime/os/OSFile for runtime/os/OSFile.cpp) and
// the line, then ends the process through the fatal path; none returns.
//
//   QKRN_RUNTIME_ERROR(format, ...)   runtime error with a message
//   QKRN_RUNTIME_ERROR_AT()           runtime error without a message
//   QKRN_OUT_OF_MEMORY(format, ...)   out of memory with a message
//   QKRN_OUT_OF_MEMORY_AT()           out of memory, reported at line 158
//   QKRN_ASSERT(condition)            always checked; the message is the
//   QKRN_ASSERT_MSG(condition, format, ...)   condition text or the format
//   QKRN_DEBUG_ASSERT(condition)      checked only in debug builds (no NDEBUG);
//   QKRN_DEBUG_ASSERT_MSG(condition, format, ...)   compiled but not run
//                                     otherwise, so it cannot rot
//
// Formats are those of the kernel's restricted formatter (d u x X s c p, the
// flags '-' and '0', a width and 'z').
#pragma once

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"

#define QKRN_RUNTIME_ERROR(format, ...)                                                \
  ::qkrn::errorhandling::report::FatalErrors::runtimeError(QKRN_MODULE_PATH, __LINE__, \
                                                           format __VA_OPT__(, ) __VA_ARGS__)

#define QKRN_RUNTIME_ERROR_AT() \
  ::qkrn::errorhandling::report::FatalErrors::runtimeErrorAt(QKRN_MODULE_PATH, __LINE__)

#define QKRN_OUT_OF_MEMORY(format, ...)                                               \
  ::qkrn::errorhandling::report::FatalErrors::outOfMemory(QKRN_MODULE_PATH, __LINE__, \
                                                          format __VA_OPT__(, ) __VA_ARGS__)

#define QKRN_OUT_OF_MEMORY_AT() \
  ::qkrn::errorhandling::report::FatalErrors::outOfMemoryAt(QKRN_MODULE_PATH)

#define QKRN_ASSERT(condition)                                                             \
  do {                                                                                     \
    if (!(condition)) [[unlikely]]                                                         \
      ::qkrn::errorhandling::report::QX_ASSERTION_FAILED(QKRN_MODULE_PATH, __LINE__, "%s", \
                                                         #condition);                      \
  } while (false)

#define QKRN_ASSERT_MSG(condition, format, ...)                                              \
  do {                                                                                       \
    if (!(condition)) [[unlikely]]                                                           \
      ::qkrn::errorhandling::report::QX_ASSERTION_FAILED(QKRN_MODULE_PATH, __LINE__,         \
                                                         format __VA_OPT__(, ) __VA_ARGS__); \
  } while (false)

#ifdef NDEBUG
#define QKRN_DEBUG_ASSERT(condition) \
  do {                               \
    (void)sizeof(!(condition));      \
  } while (false)
#define QKRN_DEBUG_ASSERT_MSG(condition, format, ...) \
  do {                                                \
    (void)sizeof(!(condition));                       \
  } while (false)
#else
#define QKRN_DEBUG_ASSERT(condition) QKRN_ASSERT(condition)
#define QKRN_DEBUG_ASSERT_MSG(condition, format, ...) \
  QKRN_ASSERT_MSG(condition, format __VA_OPT__(, ) __VA_ARGS__)
#endif

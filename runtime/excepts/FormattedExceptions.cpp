#include "runtime/excepts/FormattedExceptions.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::excepts {

namespace {
// The last formatted message; one thread raises at a time in the tests that
// read it.
constinit char lastText[512] = {};
}  // namespace

void FormattedExceptions::raise(thread::ExecEnv* ee, const char* className, const char* format,
                                ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vsnprintf(lastText, sizeof lastText, format, args);
  va_end(args);
  StandardExceptions::raiseNamed(ee, className, lastText);
}

void FormattedExceptions::stringIndexOutOfBounds(thread::ExecEnv* ee, int32_t index) noexcept {
  raise(ee, "java.lang.StringIndexOutOfBoundsException", "String index out of range: %d", index);
}

void FormattedExceptions::stringIndexOutOfBounds(thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::StringIndexOutOfBoundsException);
}

}  // namespace qkrn::excepts

/*
 * Builds exception texts from catalogue messages: the variadic constructors pass their arguments
 * on as a va_list, while a failed assertion formats its module and line directly.
 */
#include "uninstaller/util/Exceptions.h"

#include "uninstaller/util/Messages.h"

namespace uninstaller::util {

void Exception::setCatalogueMessage(int number, va_list args) {
  setMessage(formatMessageList(number, args));
  number_ = number;
}

Error::Error(int number, ...) {
  va_list args;
  va_start(args, number);
  try {
    setCatalogueMessage(number, args);
  } catch (...) {
    // A va_list must be ended on every way out, also when formatting throws.
    va_end(args);
    throw;
  }
  va_end(args);
}

FatalError::FatalError(int number, ...) {
  va_list args;
  va_start(args, number);
  try {
    setCatalogueMessage(number, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

AssertionFailedError::AssertionFailedError(const char* file, int line) {
  std::wstring wideFile;
  for (const char* p = file; *p != '\0'; ++p)
    wideFile.push_back(static_cast<unsigned char>(*p));  // module paths are ASCII
  // Goes through setMessage, so number() stays 0.
  setMessage(getMessage(kMsgAssert, wideFile.c_str(), line));
}

}  // namespace uninstaller::util

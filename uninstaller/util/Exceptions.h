// The uninstaller's one exception hierarchy. Every module reports failures by
// throwing one of these by value; the top of the main flow and of the worker
// thread catch `Exception` and show its message.
#pragma once

#include <cstdarg>
#include <string>

namespace uninstaller::util {

class Exception {
 public:
  Exception() = default;
  explicit Exception(std::wstring text) : message_(std::move(text)), hasMessage_(true) {}
  virtual ~Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  // 1 Error, 2 FatalError, 3 AssertionFailedError, 5 the operation outcomes.
  virtual int kind() const = 0;
  // Throws this object as its most derived class.
  [[noreturn]] virtual void raise() const = 0;

  const std::wstring& message() const { return message_; }
  bool hasMessage() const { return hasMessage_; }
  // The catalogue number of the message, 0 for a message given as text.
  int number() const { return number_; }

 protected:
  void setMessage(std::wstring text) {
    message_ = std::move(text);
    hasMessage_ = true;
  }
  // Sets the message to catalogue message `number` formatted with `args`.
  void setCatalogueMessage(int number, va_list args);

 private:
  std::wstring message_;
  bool hasMessage_ = false;
  int number_ = 0;
};

class Error : public Exception {
 public:
  explicit Error(std::wstring text) : Exception(std::move(text)) {}
  explicit Error(int number, ...);
  int kind() const override { return 1; }
  [[noreturn]] void raise() const override { throw *this; }
};

// A failure that the user is meant to read.
class FatalError : public Exception {
 public:
  explicit FatalError(std::wstring text) : Exception(std::move(text)) {}
  explicit FatalError(int number, ...);
  int kind() const override { return 2; }
  [[noreturn]] void raise() const override { throw *this; }
};

// An internal consistency failure: message 52 naming the source module and line.
class AssertionFailedError : public Exception {
 public:
  AssertionFailedError(const char* file, int line);
  int kind() const override { return 3; }
  [[noreturn]] void raise() const override { throw *this; }
};

class OperationAbortedException : public Exception {
 public:
  explicit OperationAbortedException(std::wstring text) : Exception(std::move(text)) {}
  int kind() const override { return 5; }
  [[noreturn]] void raise() const override { throw *this; }
};

// Raised by an unpacking stream once every file is complete, to stop the codec.
class OperationFinishedSuccessfullyException : public Exception {
 public:
  OperationFinishedSuccessfullyException() : Exception(std::wstring()) {}
  int kind() const override { return 5; }
  [[noreturn]] void raise() const override { throw *this; }
};

}  // namespace uninstaller::util

// Raises AssertionFailedError naming this source module and line.
#define UNINSTALLER_FAIL() throw ::uninstaller::util::AssertionFailedError(__FILE__, __LINE__)
#define UNINSTALLER_CHECK(condition)      \
  do {                                    \
    if (!(condition)) UNINSTALLER_FAIL(); \
  } while (false)

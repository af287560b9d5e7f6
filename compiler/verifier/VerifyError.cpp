/*
 * Keeps the verification state in static fields, so the context, outcome and deferred pairs
 * describe one class at a time. The context must be set before checks run, since messages take
 * their names from it when they are built. A failing check stores its outcome and kind and then
 * raises the marker, so whoever catches the failure can identify it with isAbort and read the
 * details here. Reset leaves the context and the failover permission as they were.
 */
#include "compiler/verifier/VerifyError.h"

#include <utility>

#include "compiler/base/CompilerErrors.h"

namespace qjit::verifier {

namespace {
constexpr const char* kModule = "src/fe_jbc/verifier/VerifyError";
}  // namespace

// Later calls keep the first marker, because isAbort compares markers by pointer.
void VerifyError::init() {
  if (marker_ == nullptr) {
    marker_ = u::CompilerErrors::newError();
  }
}

void VerifyError::reset() {
  outcome_.reset();
  kind_ = OutcomeKind::kNone;
  fallbackRequested_ = false;
  pairs_.clear();
  warnings_ = 0;
}

void VerifyError::setContext(std::string_view className, std::string_view methodName,
                             std::string_view signature) {
  hasContext_ = true;
  className_ = className;
  methodName_ = methodName;
  signature_ = signature;
}

void VerifyError::clearContext() {
  hasContext_ = false;
  className_.clear();
  methodName_.clear();
  signature_.clear();
}

// Arguments are used from left to right, and the argument's own type, not the conversion letter,
// decides how it prints. A conversion with no argument left prints nothing, surplus arguments are
// ignored, and any other '%' is copied as it is.
std::string VerifyError::format(std::string_view format, VerifyArgs args) {
  std::string out;
  out.reserve(format.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'S' || format[i + 1] == 'd')) {
      ++i;
      if (next < args.size()) {
        const VerifyArg& a = args[next++];
        if (const auto* text = std::get_if<std::string_view>(&a)) {
          out.append(*text);
        } else {
          out.append(std::to_string(std::get<int64_t>(a)));
        }
      }
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// The detail goes in as an argument, so a '%' inside it is not expanded a second time.
std::string VerifyError::buildMessage(std::string_view detail, int32_t offset) {
  if (offset == -1) {
    const VerifyArg args[] = {className_, methodName_, signature_, detail};
    return format(kPlainFormat, args);
  }
  const VerifyArg args[] = {className_, methodName_, signature_, int64_t{offset}, detail};
  return format(kOffsetFormat, args);
}

void VerifyError::assertNoOutcome(int line) {
  u::Assert::check(!outcome_.has_value(), kModule, line);
}

void VerifyError::abort() {
  init();
  u::CompilerErrors::raise(marker_, "");
}

void VerifyError::report(OutcomeKind kind, std::string_view fmt, VerifyArgs args) {
  assertNoOutcome(105);
  fallbackRequested_ = false;
  std::string message = buildMessage(format(fmt, args), -1);
  outcome_ = VerifyOutcome{kClassFormatErrorException, std::move(message)};
  ++warnings_;  // warning 409: "ClassFormatError" and the class's name
  kind_ = kind;
  abort();
}

void VerifyError::verifyError(std::string_view fmt, VerifyArgs args) {
  report(OutcomeKind::kFormatErrorFailover, fmt, args);
}

void VerifyError::formatError(std::string_view fmt, VerifyArgs args) {
  report(OutcomeKind::kFormatError, fmt, args);
}

void VerifyError::reportAtOffset(int32_t offset, std::string_view fmt, VerifyArgs args) {
  assertNoOutcome(89);
  fallbackRequested_ = false;
  std::string message = buildMessage(format(fmt, args), offset);
  outcome_ = VerifyOutcome{kVerifyErrorException, std::move(message)};
  ++warnings_;  // warning 410: the class's name and the full message
  kind_ = OutcomeKind::kVerifyError;
  abort();
}

void VerifyError::classLoadFailed(VerifyOutcome outcome) {
  assertNoOutcome(126);
  fallbackRequested_ = false;
  outcome_ = std::move(outcome);
  kind_ = OutcomeKind::kReferencedFailure;
  abort();
}

void VerifyError::deferAssignable(std::string_view actualClass, std::string_view expectedClass,
                                  int32_t offset, std::string_view fmt, VerifyArgs args) {
  if (failoverAllowed_) {
    fallbackRequested_ = true;
    return;
  }
  // The message is built now because the context may name another method by the time the pair is
  // read.
  pairs_.push_back(DeferredClassPair{std::string(actualClass), std::string(expectedClass),
                                     buildMessage(format(fmt, args), offset)});
}

// Returns a copy and leaves the outcome recorded; clearOutcome drops it but keeps the kind, so
// allowsFailover still answers afterwards.
VerifyOutcome VerifyError::takeOutcome() {
  u::Assert::check(outcome_.has_value(), kModule, 58);
  return *outcome_;
}

void VerifyError::clearOutcome() {
  outcome_.reset();
}

bool VerifyError::allowsFailover() {
  return kind_ == OutcomeKind::kVerifyError || kind_ == OutcomeKind::kFormatErrorFailover;
}

// Before init the marker is null and no failure matches.
bool VerifyError::isAbort(const u::CompilerFailure& failure) {
  return marker_ != nullptr && failure.marker() == marker_;
}

}  // namespace qjit::verifier

// The one outcome of verifying a class with the stack-map verifier.
//
// Every report formats its detail with the class, method and descriptor being
// verified, records the outcome (a VerifyError or a ClassFormatError, with the
// kind that tells the driver whether it may fall back to the inference
// verifier) and ends the verification in progress by raising the module's
// compiler error, which only the method-level entry catches. Assignability
// checks that cannot be decided while their classes are unloaded are recorded
// as class pairs instead.
//
// Class-file texts are only ever arguments: the formats are the module's own,
// and "%S", "%s" and "%d" are the only conversions they use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compiler/base/CompilerError.h"

namespace qjit::verifier {

// One argument of a message: a text or a decimal integer.
using VerifyArg = std::variant<std::string_view, int64_t>;
using VerifyArgs = std::span<const VerifyArg>;

// The kind of a recorded outcome.
enum class OutcomeKind : uint8_t {
  kNone = 0,
  kVerifyError = 1,          // VerifyError
  kFormatErrorFailover = 2,  // ClassFormatError that still allows the fall-back
  kFormatError = 3,          // ClassFormatError
  kReferencedFailure = 4,    // taken over from a referenced class that failed
};

// A recorded outcome: the standard exception it throws (7 VerifyError, 10
// ClassFormatError; a taken-over failure keeps its own) and its full message.
struct VerifyOutcome {
  int32_t exceptionNumber = 0;
  std::string message;
};

// A deferred check: at run time `actual` must be assignable to `expected`,
// else the message is thrown as a VerifyError.
struct DeferredClassPair {
  std::string actual;
  std::string expected;
  std::string message;
};

class VerifyError {
 public:
  static constexpr int32_t kVerifyErrorException = 7;
  static constexpr int32_t kClassFormatErrorException = 10;

  static constexpr std::string_view kPlainFormat =
      "class: \"%S\", method: \"%S\", signature: \"%S\"\n%S";
  static constexpr std::string_view kOffsetFormat =
      "class: \"%S\", method: \"%S\", signature: \"%S\", offset %d\n%S";
  static constexpr std::string_view kClassFormatErrorWord = "ClassFormatError";

  // Once only: makes the abort marker.
  static void init();
  // Starts a class: no outcome, kind 0, no fall-back requested, no pairs.
  static void reset();
  static void setContext(std::string_view className, std::string_view methodName,
                         std::string_view signature);
  static void clearContext();

  // Records a ClassFormatError of kind 2 or 3 (plain format) and aborts.
  [[noreturn]] static void report(OutcomeKind kind, std::string_view format, VerifyArgs args);
  [[noreturn]] static void verifyError(std::string_view format, VerifyArgs args);
  [[noreturn]] static void formatError(std::string_view format, VerifyArgs args);
  // Records a VerifyError (kind 1) at a code offset (-1 for none) and aborts.
  [[noreturn]] static void reportAtOffset(int32_t offset, std::string_view format, VerifyArgs args);
  // Takes over a referenced class's failure (kind 4) and aborts.
  [[noreturn]] static void classLoadFailed(VerifyOutcome outcome);
  // Records a deferred pair, or requests the fall-back while it is allowed.
  static void deferAssignable(std::string_view actualClass, std::string_view expectedClass,
                              int32_t offset, std::string_view format, VerifyArgs args);

  // The full message of a detail at an offset (-1: the plain format).
  static std::string buildMessage(std::string_view detail, int32_t offset);
  // Substitutes the arguments for the conversions of a module format.
  static std::string format(std::string_view format, VerifyArgs args);

  // The outcome; an internal assertion when none is recorded.
  static VerifyOutcome takeOutcome();
  static void clearOutcome();
  static bool hasOutcome() { return outcome_.has_value(); }
  static OutcomeKind outcomeKind() { return kind_; }
  static bool allowsFailover();
  static bool fallbackRequested() { return fallbackRequested_; }
  static void setFailoverAllowed(bool allowed) { failoverAllowed_ = allowed; }
  static bool failoverMode() { return failoverAllowed_; }
  static const std::vector<DeferredClassPair>& deferredPairs() { return pairs_; }
  // Warnings 409 and 410 reported since the last reset.
  static int32_t warningCount() { return warnings_; }

  // Whether a caught failure is this module's abort.
  static bool isAbort(const u::CompilerFailure& failure);
  static const u::ErrorMarker* abortMarker() { return marker_; }

 private:
  [[noreturn]] static void abort();
  static void assertNoOutcome(int line);

  static inline const u::ErrorMarker* marker_ = nullptr;
  static inline std::optional<VerifyOutcome> outcome_;
  static inline OutcomeKind kind_ = OutcomeKind::kNone;
  static inline bool failoverAllowed_ = false;
  static inline bool fallbackRequested_ = false;
  static inline bool hasContext_ = false;
  static inline std::string className_;
  static inline std::string methodName_;
  static inline std::string signature_;
  static inline std::vector<DeferredClassPair> pairs_;
  static inline int32_t warnings_ = 0;
};

}  // namespace qjit::verifier

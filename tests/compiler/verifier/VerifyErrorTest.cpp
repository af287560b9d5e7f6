// The verify-error module: the two message forms byte for byte, the outcome
// kinds and the fall-back they allow, deferral, and the assertions that keep
// an outcome from being replaced.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "compiler/verifier/VerifyError.h"
#include "tests/compiler/verifier/VerifierTesting.h"

namespace qjit::verifier {
namespace {

using testing::capture;

TEST(VerifyErrorTest, MessagesNameClassMethodAndSignature) {
  VerifyError::setContext("p/C", "run", "(J)I");
  // An offset of -1 leaves the offset part out; 0 is a real offset and is printed, as the call
  // further down shows.
  EXPECT_EQ(VerifyError::buildMessage("Bad instruction", -1),
            "class: \"p/C\", method: \"run\", signature: \"(J)I\"\nBad instruction");
  EXPECT_EQ(VerifyError::buildMessage("Bad instruction", 12),
            "class: \"p/C\", method: \"run\", signature: \"(J)I\", offset 12\nBad instruction");
  // Class-file texts are arguments: their % and \ are kept as they are.
  VerifyError::setContext("p/%d\\n", "m%s", "()V");
  // buildMessage takes finished text and does no formatting, so the %S in the detail stays too.
  EXPECT_EQ(VerifyError::buildMessage("x %S", 0),
            "class: \"p/%d\\n\", method: \"m%s\", signature: \"()V\", offset 0\nx %S");
  VerifyError::clearContext();
  const VerifyArg args[] = {std::string_view("abc"), int64_t{-4}};
  // %s and %d take the arguments in order; unlike in printf, %% and %x pass through unchanged.
  EXPECT_EQ(VerifyError::format("%s=%d;%%;%x", args), "abc=-4;%%;%x");
}

TEST(VerifyErrorTest, KindsDecideTheFallback) {
  struct Row {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture anything.
    void (*raise)();
    OutcomeKind kind;
    bool failover;
    std::string message;
  };
  // verifyError and formatError differ in kind: the first allows the fall-back, the second does
  // not. classLoadFailed passes its text on bare, without the class and method prefix.
  const Row rows[] = {
      {"at offset",
       [] {
         VerifyError::reportAtOffset(3, "Bad type %s",
                                     std::array<VerifyArg, 1>{std::string_view("I")});
       },
       OutcomeKind::kVerifyError, true, testing::atOffset(3, "Bad type I")},
      {"no offset", [] { VerifyError::reportAtOffset(-1, "Bad", {}); }, OutcomeKind::kVerifyError,
       true, testing::plain("Bad")},
      {"format, fall-back allowed", [] { VerifyError::verifyError("F", {}); },
       OutcomeKind::kFormatErrorFailover, true, testing::plain("F")},
      {"format", [] { VerifyError::formatError("G", {}); }, OutcomeKind::kFormatError, false,
       testing::plain("G")},
      {"taken over",
       [] {
         VerifyError::classLoadFailed(VerifyOutcome{99, "other"});
       },
       OutcomeKind::kReferencedFailure, false, "other"},
  };
  for (const Row& r : rows) {
    testing::Report rep = capture(r.raise);
    EXPECT_TRUE(rep.aborted) << r.name;
    EXPECT_EQ(rep.kind, r.kind) << r.name;
    // capture has already cleared the outcome, so this answer must come from the kind, which stays
    // until reset.
    EXPECT_EQ(VerifyError::allowsFailover(), r.failover) << r.name;
    EXPECT_EQ(rep.message, r.message) << r.name;
  }
  capture([] { VerifyError::reportAtOffset(0, "x", {}); });
  VerifyError::reset();
  EXPECT_EQ(VerifyError::outcomeKind(), OutcomeKind::kNone);
}

TEST(VerifyErrorTest, ExceptionNumbersAndWarnings) {
  capture([] { VerifyError::reportAtOffset(0, "x", {}); });
  EXPECT_EQ(VerifyError::warningCount(), 1);
  VerifyError::reset();
  VerifyError::setContext("p/C", "m", "()V");
  // Caught by hand because capture drops the exception number. The exception itself has an empty
  // text; the number is read from takeOutcome.
  try {
    VerifyError::formatError("y", {});
  } catch (const u::CompilerFailure& f) {
    EXPECT_TRUE(VerifyError::isAbort(f));
    EXPECT_EQ(std::string(f.what()), "");
  }
  EXPECT_EQ(VerifyError::takeOutcome().exceptionNumber, VerifyError::kClassFormatErrorException);
  // Needed before raising again, since raising over a recorded outcome is an internal error.
  VerifyError::reset();
  try {
    VerifyError::reportAtOffset(1, "z", {});
  } catch (const u::CompilerFailure&) {
  }
  EXPECT_EQ(VerifyError::takeOutcome().exceptionNumber, VerifyError::kVerifyErrorException);
}

TEST(VerifyErrorTest, AnOutcomeIsNeverReplaced) {
  VerifyError::init();
  VerifyError::reset();
  // capture would clear the outcome on its way out; here it must stay recorded for the rows to run
  // into.
  try {
    VerifyError::reportAtOffset(1, "first", {});
  } catch (const u::CompilerFailure&) {
  }
  struct Row {
    void (*raise)();
    const char* text;
  };
  // The texts are compared whole, path and number included, so they must change together with the
  // assertions that produce them.
  const Row rows[] = {
      {[] { VerifyError::reportAtOffset(2, "second", {}); },
       "assert at src/fe_jbc/verifier/VerifyError:89"},
      {[] { VerifyError::formatError("second", {}); },
       "assert at src/fe_jbc/verifier/VerifyError:105"},
      {[] { VerifyError::classLoadFailed({}); }, "assert at src/fe_jbc/verifier/VerifyError:126"},
  };
  // Each failed attempt leaves the first outcome in place, or the next row would record its own
  // and throw a CompilerFailure instead.
  for (const Row& r : rows) {
    try {
      r.raise();
      ADD_FAILURE() << "returned";
    } catch (const u::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), r.text);
    }
  }
  VerifyError::clearOutcome();
  try {
    VerifyError::takeOutcome();
    ADD_FAILURE() << "returned";
  } catch (const u::InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "assert at src/fe_jbc/verifier/VerifyError:58");
  }
  // The kind stays readable after the outcome is taken and cleared.
  EXPECT_EQ(VerifyError::outcomeKind(), OutcomeKind::kVerifyError);
}

TEST(VerifyErrorTest, DeferralRecordsAPairOrRequestsTheFallback) {
  VerifyError::reset();
  VerifyError::setContext("p/C", "m", "()V");
  VerifyError::setFailoverAllowed(false);
  const VerifyArg args[] = {int64_t{4}};
  // With the fall-back off, deferring returns normally and keeps one pair with its finished
  // message.
  VerifyError::deferAssignable("p/A", "p/B", 4, "Bad %d", args);
  ASSERT_EQ(VerifyError::deferredPairs().size(), 1u);
  EXPECT_EQ(VerifyError::deferredPairs()[0].message,
            "class: \"p/C\", method: \"m\", signature: \"()V\", offset 4\nBad 4");
  EXPECT_FALSE(VerifyError::fallbackRequested());
  VerifyError::setFailoverAllowed(true);
  // With it on, the same call raises the request and adds nothing, so the count stays at the one
  // pair from before.
  VerifyError::deferAssignable("p/A", "p/B", 4, "Bad %d", args);
  EXPECT_TRUE(VerifyError::fallbackRequested());
  EXPECT_EQ(VerifyError::deferredPairs().size(), 1u);
  // A recorded outcome clears the request.
  try {
    VerifyError::reportAtOffset(0, "x", {});
  } catch (const u::CompilerFailure&) {
  }
  EXPECT_FALSE(VerifyError::fallbackRequested());
  // This state is static and no fixture restores it, so the test puts it back for those that
  // follow.
  VerifyError::reset();
  VerifyError::setFailoverAllowed(false);
  VerifyError::clearContext();
}

}  // namespace
}  // namespace qjit::verifier

/*
 * Checks how compiler failures are recognised after they were caught and how reports reach a sink.
 * A caught exception is stored in LastFailure, and the CompilerErrors queries then answer from
 * that shared slot, so each step must set or clear it first. Reports go from CompilerEnv to the
 * installed sink; a sink that overrides nothing raises an InternalError instead.
 */
#include "compiler/base/CompilerErrors.h"

#include <gtest/gtest.h>

#include <new>

#include "compiler/base/Diagnostics.h"

namespace qjit::u {
namespace {

// Turns a throwing call into an exception_ptr that outlives the catch block, or null if nothing
// was thrown.
std::exception_ptr capture(auto&& call) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(CompilerErrors, MarkersRecogniseTheirOwnFailures) {
  const ErrorMarker* mine = CompilerErrors::newError();
  const ErrorMarker* other = CompilerErrors::newError();
  // The marker is matched by identity: a failure raised with mine is not recognised by other. The
  // byte 0xE9 is outside ASCII and comes back as '?' in the message.
  LastFailure::set(capture([&] { CompilerErrors::raise(mine, "stopped: \xE9"); }));
  EXPECT_TRUE(CompilerErrors::pendingError(mine));
  EXPECT_FALSE(CompilerErrors::pendingError(other));
  EXPECT_FALSE(CompilerErrors::isOutOfMemory());
  EXPECT_EQ(CompilerErrors::messageOf(), "stopped: ?");

  // The new failure replaces the old one, so mine is no longer pending.
  LastFailure::set(capture([] { throw std::bad_alloc(); }));
  EXPECT_TRUE(CompilerErrors::isOutOfMemory());
  EXPECT_FALSE(CompilerErrors::pendingError(mine));
  EXPECT_EQ(CompilerErrors::messageOf(), "out of memory");

  LastFailure::set(capture([] { Traps::caseTrap(); }));
  EXPECT_EQ(CompilerErrors::messageOf(), "Q2C_CASE_TRAP");
  LastFailure::clear();
  EXPECT_FALSE(CompilerErrors::pendingError(mine));
}

// A sink that records what reaches it.
class RecordingSink : public Diagnostics {
 public:
  void report(const SourcePos&, char kind, const std::string& numberText,
              std::span<const FormatArg> args, int32_t number) override {
    // One report becomes kind letter, number text, "/", number, ":" and argument count: error 996
    // with two arguments is recorded as "eM996/996:2;".
    text += std::string(1, kind) + numberText + "/" + std::to_string(number) + ":" +
            std::to_string(args.size()) + ";";
  }
  std::string messageText(int32_t number) override { return "M" + std::to_string(number); }
  std::string text;
};

class BareSink : public Diagnostics {};

TEST(Diagnostics, ReportsCarryKindLetterAndNumberText) {
  RecordingSink sink;
  CompilerEnv::init();
  CompilerEnv::setSink(&sink);
  const FormatArg args[] = {int32_t{1}, int32_t{2}};
  CompilerEnv::error(996, args);
  CompilerEnv::warning(410, {});
  CompilerEnv::fault(617, args);
  EXPECT_EQ(sink.text, "eM996/996:2;wM410/410:0;fM617/617:2;");
  // No compilation unit has been entered, so the unit number is -1 and there is no position.
  EXPECT_EQ(CompilerEnv::currentUnit().number, -1);
  EXPECT_TRUE(CompilerEnv::currentPosition().isNone());
  // The sink is a local of this test, so it is detached before it goes out of scope.
  CompilerEnv::setSink(nullptr);

  BareSink bare;
  try {
    // The base class raises InternalError with a fixed location text. ADD_FAILURE runs only if the
    // call returns.
    Diagnostics::warning(bare, SourcePos{}, 1, {});
    ADD_FAILURE();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "assert at src/u/qiEnv:719");
  }
  try {
    static_cast<Diagnostics&>(bare).fault(SourcePos{}, 1, {});
    ADD_FAILURE();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "assert at src/u/qiEnv:724");
  }
}

}  // namespace
}  // namespace qjit::u

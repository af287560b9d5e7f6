/*
 * Routes numbered errors, warnings and faults to one installed sink and holds the process-wide
 * state they need. CompilerEnv::error, for example, takes the sink and position from env(); the
 * static Diagnostics::error then asks that sink for the number's text and hands it to report with
 * a kind letter. A sink must therefore be set before anything is reported, whereas option and
 * equation also work without a reader.
 */
#include "compiler/base/Diagnostics.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

void Diagnostics::report(const SourcePos&, char, const std::string&, std::span<const FormatArg>,
                         int32_t) {
  // A sink that is to receive reports has to override this; the base version only fails.
  Assert::failAt("src/u/qiEnv", 719);
}

void Diagnostics::fault(const SourcePos&, int32_t, std::span<const FormatArg>) {
  Assert::failAt("src/u/qiEnv", 724);
}

std::string Diagnostics::messageText(int32_t number) {
  return std::to_string(number);
}

void Diagnostics::error(Diagnostics& sink, const SourcePos& pos, int32_t number,
                        std::span<const FormatArg> args) {
  sink.report(pos, 'e', sink.messageText(number), args, number);
}

void Diagnostics::warning(Diagnostics& sink, const SourcePos& pos, int32_t number,
                          std::span<const FormatArg> args) {
  sink.report(pos, 'w', sink.messageText(number), args, number);
}

void Diagnostics::fault(Diagnostics& sink, const SourcePos& pos, int32_t number,
                        std::span<const FormatArg> args) {
  // Goes through report with kind 'f', not through the virtual fault, so a sink that overrides
  // report receives all three kinds sent by these static functions.
  sink.report(pos, 'f', sink.messageText(number), args, number);
}

namespace {

struct EnvState {
  Diagnostics* sink = nullptr;
  const CompilerEnv::OptionReader* options = nullptr;
  CurrentUnit unit;
  SourcePos position;
};

EnvState& env() {
  static EnvState s;
  return s;
}

Diagnostics& installedSink() {
  Diagnostics* sink = env().sink;
  Assert::check(sink != nullptr, "src/u/qiEnv", 700);
  return *sink;
}

}  // namespace

void CompilerEnv::init() {
  // TextPos is initialised before noPosition is asked for. Only the unit and position are reset
  // here; an installed sink and option reader stay in place.
  TextPos::init();
  env().unit = CurrentUnit{};
  env().position = TextPos::noPosition();
}

Diagnostics* CompilerEnv::sink() noexcept {
  return env().sink;
}
void CompilerEnv::setSink(Diagnostics* sink) noexcept {
  env().sink = sink;
}
CurrentUnit& CompilerEnv::currentUnit() noexcept {
  return env().unit;
}
SourcePos CompilerEnv::currentPosition() noexcept {
  return env().position;
}
void CompilerEnv::setCurrentPosition(const SourcePos& pos) noexcept {
  env().position = pos;
}

void CompilerEnv::setOptionReader(const OptionReader* reader) noexcept {
  env().options = reader;
}
bool CompilerEnv::option(std::string_view name) {
  const OptionReader* r = env().options;
  return r != nullptr && r->option(name);
}
fe::Name CompilerEnv::equation(std::string_view name) {
  const OptionReader* r = env().options;
  return r == nullptr ? fe::Name() : r->equation(name);
}

void CompilerEnv::error(int32_t number, std::span<const FormatArg> args) {
  Diagnostics::error(installedSink(), env().position, number, args);
}
void CompilerEnv::warning(int32_t number, std::span<const FormatArg> args) {
  Diagnostics::warning(installedSink(), env().position, number, args);
}
void CompilerEnv::fault(int32_t number, std::span<const FormatArg> args) {
  Diagnostics::fault(installedSink(), env().position, number, args);
}

}  // namespace qjit::u

// The compiler's message sink and the compiler environment.
//
// Reported errors, warnings and faults carry a message number and arguments;
// the sink installed in CompilerEnv turns the number into its text
// (`messageText`) and records the report. The driver installs its own sink
// per request.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "compiler/base/ErrorUtil.h"
#include "compiler/base/Name.h"
#include "compiler/base/TextPos.h"

namespace qjit::u {

class Diagnostics {
 public:
  virtual void report(const SourcePos& pos, char kind, const std::string& numberText,
                      std::span<const FormatArg> args, int32_t number);
  virtual void fault(const SourcePos& pos, int32_t number, std::span<const FormatArg> args);
  virtual std::string messageText(int32_t number);

  static void error(Diagnostics& sink, const SourcePos& pos, int32_t number,
                    std::span<const FormatArg> args);
  static void warning(Diagnostics& sink, const SourcePos& pos, int32_t number,
                      std::span<const FormatArg> args);
  static void fault(Diagnostics& sink, const SourcePos& pos, int32_t number,
                    std::span<const FormatArg> args);

 protected:
  ~Diagnostics() = default;
};

class OptionStore;

struct CurrentUnit {
  int32_t number = -1;
  fe::Name name;
};

// Module state of the compiler environment.
struct CompilerEnv {
  static void init();
  static Diagnostics* sink() noexcept;
  static void setSink(Diagnostics* sink) noexcept;
  static CurrentUnit& currentUnit() noexcept;
  static SourcePos currentPosition() noexcept;
  static void setCurrentPosition(const SourcePos& pos) noexcept;
  static SourcePos neutralPosition() noexcept { return TextPos::noPosition(); }

  // Reports through the installed sink at the current position.
  static void error(int32_t number, std::span<const FormatArg> args);
  static void warning(int32_t number, std::span<const FormatArg> args);
  static void fault(int32_t number, std::span<const FormatArg> args);

  // The request's option store; none before the first store of a request and
  // after its request ended. These members and the option members below
  // without a body here (`applyOptions`, `sinceJava`, ...) belong to the
  // option store's module (compiler/u/OptionStore.cpp), which only code
  // above it calls.
  static OptionStore* store() noexcept;
  static void setStore(OptionStore* store) noexcept;
  // The option's flag in the current store; off without a store.
  static bool option(std::string_view name);
  // The equation's text in the current store; none without a store.
  static fe::Name equation(std::string_view name);
  // How `option` and `equation` read the current store. The environment
  // lives below the option store (the phase timing asks it too), so the
  // store's module installs its reader when it installs a request's store
  // (`setStore`); until then every option is off and every equation none,
  // as without a store.
  struct OptionReader {
    bool (*option)(std::string_view name);
    fe::Name (*equation)(std::string_view name);
  };
  static void setOptionReader(const OptionReader* reader) noexcept;
  // 2 when the option is undefined, else 1 for on and 0 for off.
  static int32_t optionState(std::string_view name);
  // Declares each option of "name+name-...": "+" on, "-" off; the text ends
  // with a sign.
  static void applyOptions(std::string_view text);
  // Declares each equation of "A=1;B;C=x y", setting the value after "=".
  static void applyEquations(std::string_view text);
  // The Java-version switches that the default options derive.
  static bool sinceJava(int32_t version) noexcept;
  static void setSinceJava(int32_t version, bool on) noexcept;
};

}  // namespace qjit::u

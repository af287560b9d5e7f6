/*
 * Maps Java signal names to numbers and passes handler changes and raises to the signal
 * dispatcher, doing nothing of the kind while Java signals are switched off.
 */
#include "runtime/natives/sun/misc/SignalNatives.h"

#include <cstring>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::natives::sun::misc {

using signals::SignalDispatcher;
using signals::SignalSettings;

int32_t SignalNatives::findSignal(thread::ExecEnv*, uint64_t name) noexcept {
  // A null name gets the same -1 as an unknown one; no exception is raised.
  if (!SignalSettings::javaSignals || name == 0) return -1;
  struct Known {
    const char* name;
    int32_t number;
  };
  static constexpr Known kKnown[] = {{"INT", 2}, {"TERM", 15}, {"BREAK", 21}, {"HUP", 1}};
  util::BStringBuffer text;
  text.appendJavaString(name);
  int32_t number = -1;
  for (const Known& k : kKnown) {
    // The match is exact and case-sensitive, so "SIGINT" and "int" both give -1.
    if (std::strcmp(text.chars(), k.name) == 0) number = k.number;
  }
  text.free();
  return number;
}

int64_t SignalNatives::handle0(thread::ExecEnv*, int32_t number, int64_t state) noexcept {
  // The state is checked at its full 64 bits before it is narrowed below: 4294967297 would
  // otherwise become 1.
  if (!SignalSettings::javaSignals || !SignalDispatcher::isSupported(number) ||
      state < SignalDispatcher::kDefault || state > SignalDispatcher::kJavaHandler) {
    return -1;
  }
  SignalDispatcher::startThread();
  return SignalDispatcher::setState(number, static_cast<int32_t>(state));
}

void SignalNatives::raise0(thread::ExecEnv*, int32_t number) noexcept {
  // An unsupported number is dropped silently, as there is no result to report it with.
  if (SignalSettings::javaSignals && SignalDispatcher::isSupported(number)) {
    SignalDispatcher::raiseSignal_gc_aware(number);
  }
}

void NativeSignalHandlerNatives::handle0(thread::ExecEnv*, int32_t, int64_t) noexcept {
  errorhandling::report::FatalErrors::fatalError("Native signal handlers are not supported");
}

}  // namespace qkrn::natives::sun::misc

/*
 * Turns option and equation texts into the option word and CPU numbers held by opAttrs, and keeps
 * the object format name itself. declare gives the store its names and defaults. readOptions then
 * rebuilds the option word from scratch and readCpuOptions adds to it, so they must run in that
 * order or the GENFRAME, LINENO and SPACE bits are lost. An unknown equation value is reported and
 * replaced by a default.
 */
#include "compiler/be_386/CodeGenOptions.h"

#include <string>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/OptionStore.h"

namespace qjit::be {

namespace {

constexpr std::string_view kOptionsText =
    "VERSIONKEY-GENDEBUG-LINENO-GENFRAME-SPACE-GENASM-NOOPTIMIZE-";
constexpr std::string_view kEquationsText =
    "CODENAME;DATANAME;MINCPU=386;DBGFMT;GENPROF=NONE;OBJFMT;";

struct OptionsState {
  std::string_view objectFormat = "MEM";
  bool initialised = false;
};

// Built on first use, so the state is ready even for a caller that runs during static
// initialisation.
OptionsState& st() {
  static OptionsState s;
  return s;
}

// A report of message 434 at the current class's position, or the
// environment's without a class.
void report434(bool fault, std::string_view name, std::string_view text) {
  u::Diagnostics* sink = u::CompilerEnv::sink();
  if (sink == nullptr) return;
  fe::JClass* module = opAttrs::currentModule();
  u::SourcePos pos = module != nullptr ? module->sourcePos() : ir::nullPosition();
  const u::FormatArg args[] = {fe::NameTable::makeName(name), fe::NameTable::makeName(text)};
  if (fault) {
    u::Diagnostics::fault(*sink, pos, CodeGenOptions::kWarning, args);
  } else {
    u::Diagnostics::warning(*sink, pos, CodeGenOptions::kWarning, args);
  }
}

}  // namespace

void CodeGenOptions::init() {
  OptionsState& s = st();
  if (s.initialised) return;
  // Set before the two calls, so an init that comes back here through them returns at once.
  s.initialised = true;
  opAttrs::init();
  ir::init();
}

void CodeGenOptions::declare() {
  u::OptionStore* store = u::CompilerEnv::store();
  u::CompilerEnv::applyOptions(kOptionsText);
  if (store != nullptr) u::OptionDecl::declareOption(*store, "GENDLL", false);
  u::CompilerEnv::applyEquations(kEquationsText);
  if (store != nullptr) {
    u::OptionDecl::declareEquation(*store, "CPU");
    u::OptionAccess::setEquationText(*store, "CPU", "GENERIC");
  }
}

// State 2 falls to the default case, so a bit set earlier survives. With bit 3 and a word of 0x9,
// state 0 leaves 0x1.
void CodeGenOptions::setFlag(std::string_view name, int bit) {
  switch (u::CompilerEnv::optionState(name)) {
    case 0:
      opAttrs::setOptionWord(opAttrs::optionWord() & ~(1u << bit));
      break;
    case 1:
      opAttrs::setOptionWord(opAttrs::optionWord() | (1u << bit));
      break;
    default:
      break;
  }
}

void CodeGenOptions::readOptions() {
  // Overwrites the whole word, so no bit of the previous class carries over. Multithread starts on
  // and is cleared below only by an explicit off.
  opAttrs::setOptionWord(1u << opAttrs::kMultithread);
  setFlag("GENDEBUG", opAttrs::kGenDebug);
  // Debug output turns line numbers on as well; readCpuOptions can still clear the bit when LINENO
  // is explicitly off.
  if (opAttrs::optionBit(opAttrs::kGenDebug)) {
    opAttrs::setOptionWord(opAttrs::optionWord() | (1u << opAttrs::kLineNo));
  }
  setFlag("DBGNESTEDPROC", opAttrs::kDbgNestedProc);
  setFlag("NOREGVARS", opAttrs::kNoRegVars);
  setFlag("GENDLL", opAttrs::kGenDll);
  setFlag("JIT", opAttrs::kJit);
  // Bit 11 means the thread record is not passed: off sets it.
  switch (u::CompilerEnv::optionState("PushExecEnv")) {
    case 0:
      opAttrs::setOptionWord(opAttrs::optionWord() | (1u << opAttrs::kNoPushExecEnv));
      break;
    case 1:
      opAttrs::setOptionWord(opAttrs::optionWord() & ~(1u << opAttrs::kNoPushExecEnv));
      break;
    default:
      break;
  }
  setFlag("GenStackTrace", opAttrs::kGenStackTrace);
  setFlag("NOOPTIMIZE", opAttrs::kNoOptimize);
  setFlag("multithread", opAttrs::kMultithread);
  setFlag("NoTimeStamps", opAttrs::kNoTimeStamps);
}

// Only the value is upper-cased, so the names must be in upper case already: "pentium" finds
// PENTIUM, the fourth CPU name, and gives 4.
int32_t CodeGenOptions::indexOf(std::span<const std::string_view> names, std::string_view value) {
  std::string upper(value);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == upper) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

int32_t CodeGenOptions::enumEquation(std::span<const std::string_view> names,
                                     std::string_view equation, std::string_view defaultText) {
  fe::Name text = u::CompilerEnv::equation(equation);
  // A missing or empty equation takes the default without a report, while an unknown text is
  // warned about first. A default that is not in the list is a fault, and 0 is returned.
  if (!text.isNone() && text.length() > 0) {
    int32_t index = indexOf(names, text.view());
    if (index > 0) return index;
    report434(false, equation, text.view());
  }
  int32_t index = indexOf(names, defaultText);
  if (index > 0) return index;
  report434(true, equation, defaultText);
  return index;
}

void CodeGenOptions::readCpuOptions() {
  int32_t cpu = enumEquation(kCpuNames, "CPU", "GENERIC");
  opAttrs::setCpu(static_cast<uint8_t>(cpu));
  int32_t minCpu = enumEquation(kCpuNames, "MINCPU", "386");
  // GENERIC (3) sets no lower bound, so it becomes 386 (1).
  if (minCpu == 3) minCpu = 1;
  // Apart from GENERIC the indices rise with the processor, so they compare directly: CPU=486 (2)
  // with MINCPU=PENTIUM (4) is reported and the minimum falls to 386 (1). With CPU=GENERIC the
  // minimum stands.
  if (minCpu > cpu && cpu != 3) {
    report434(false, "MINCPU", "386");
    minCpu = 1;
  }
  opAttrs::setMinCpu(static_cast<uint8_t>(minCpu));
  setFlag("GENFRAME", opAttrs::kGenFrame);
  setFlag("LINENO", opAttrs::kLineNo);
  setFlag("SPACE", opAttrs::kSpace);
  OptionsState& s = st();
  if (!opAttrs::optionBit(opAttrs::kAsmListing)) {
    s.objectFormat = fe::pcO::isJitToMem() ? "MEM" : "OMF";
  } else {
    s.objectFormat = "ASM";
    if (u::OptionStore* store = u::CompilerEnv::store()) {
      u::OptionAccess::setEquationText(*store, "OBJFMT", "ASM");
    }
  }
}

std::string_view CodeGenOptions::objectFormat() {
  return st().objectFormat;
}

}  // namespace qjit::be

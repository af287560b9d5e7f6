/*
 * Holds the two tables of option constants and finds an entry by ordinal or by exact name. Each
 * table is a function-local static built on first use and handed out by reference, so a value or
 * read flag stored in an entry stays for the life of the process.
 */
#include "compiler/u/OptionCatalogue.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

namespace {

// Rows must stand in enum order: `of(NoBackend)` takes index 9 and never looks at the ordinal
// stored in the row. Too few or too many rows do not compile, as an entry has no default
// constructor.
std::array<BoolOption, BoolOption::kCount>& boolOptions() {
  static std::array<BoolOption, BoolOption::kCount> constants = {{
      {0, "BaadFoodFiller"},
      {1, "TextGeneration"},
      {2, "GenCallOrderProf"},
      {3, "UseNewCompiler"},
      {4, "DebugIrLogs"},
      {5, "NeverInline"},
      {6, "TextSerialization"},
      {7, "BaselineAll"},
      {8, "GenStackTrace"},
      {9, "NoBackend"},
      {10, "AlwaysDeserialize"},
      {11, "VerboseProgress"},
      {12, "VerboseCrashes"},
      {13, "XCheckNull"},
      {14, "XCheckIndex"},
      {15, "XCheckArrStore"},
      {16, "XCheckStack"},
      {17, "NoReadMemOptAndExplosion"},
      {18, "BackupPath"},
      {19, "VirtualizeInterfaceCalls"},
      {20, "GenerateEnrichmentChecks"},
  }};
  return constants;
}

// The last column is what `isNumeric` answers: true for InlineLimit, false for prj.
std::array<IntOption, IntOption::kCount>& intOptions() {
  static std::array<IntOption, IntOption::kCount> constants = {{
      {0, "target_platform_os", false},
      {1, "target_platform_cpu", false},
      {2, "prj", false},
      {3, "IrLogsDir", false},
      {4, "HugeMethodsLimit", true},
      {5, "HugeClinitsLimit", true},
      {6, "HugeForInlineLimit", true},
      {7, "InlineLimit", true},
      {8, "InlineToLimit", true},
      {9, "ConsistencyCheckLevel", true},
      {10, "BaselineAllExceptClass", false},
      {11, "BaselineAllExceptMethod", false},
      {12, "Stats", false},
      {13, "StatsVerbose", false},
      {14, "InlineStat", false},
      {15, "OutputName", false},
      {16, "InlineBodySizeGapOfCDIBytes", true},
      {17, "InlineMaxWeightOfCDITicks", true},
  }};
  return constants;
}

template <class T, size_t N>
T* byName(std::array<T, N>& constants, std::string_view name) {
  // A linear, case-sensitive scan; the pointer leads into the static table, so changes made
  // through it are seen by later callers.
  for (T& constant : constants) {
    if (constant.name() == name) return &constant;
  }
  return nullptr;
}

}  // namespace

BoolOption& BoolOption::of(Ordinal ordinal) {
  // kCount is itself an enumerator and can be passed, so the upper bound has to be refused too.
  if (ordinal < 0 || ordinal >= kCount) Traps::indexOutOfBounds(ordinal, kCount);
  return boolOptions()[static_cast<size_t>(ordinal)];
}

std::span<BoolOption> BoolOption::values() {
  return boolOptions();
}

BoolOption* BoolOption::valueOf(std::string_view name) {
  return byName(boolOptions(), name);
}

IntOption& IntOption::of(Ordinal ordinal) {
  if (ordinal < 0 || ordinal >= kCount) Traps::indexOutOfBounds(ordinal, kCount);
  return intOptions()[static_cast<size_t>(ordinal)];
}

std::span<IntOption> IntOption::values() {
  return intOptions();
}

IntOption* IntOption::valueOf(std::string_view name) {
  return byName(intOptions(), name);
}

}  // namespace qjit::u

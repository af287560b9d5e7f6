/*
 * Registers three small groups of options whose validator, refuse, ends the process when it is
 * called with a value. Each function expands its group's macro, which works on the function's own
 * t and ok; ok starts true and is the result.
 */
#include "runtime/vmopts/UnbuiltFeatureOptions.h"

#include <cstdint>

#include "runtime/errorhandling/Assert.h"
#include "runtime/vmopts/PropertyTable.h"

#include "runtime/vmopts/VexProperties.def"

namespace qkrn::vmopts {

namespace {

// Named arrays, because a string literal cannot be a template argument. Each pair of feature and
// option gives refuse its own instance, which knows its message without any run-time lookup.
constexpr char kStartupAccelerator[] = "StartupAccelerator";
constexpr char kWorkingSetReport[] = "WorkingSetReport";
constexpr char kVcfStatistics[] = "VcfStatistics";

constexpr char kSaDisable[] = "vex.sa.disable";
constexpr char kSaCreateMap[] = "vex.sa.create.map";
constexpr char kShutdownByTimeout[] = "vex.shutdown.by.timeout";
constexpr char kSaExternalMap[] = "vex.sa.external.map";
constexpr char kPrintWsSize[] = "vex.print.ws.size";
constexpr char kVcfStat[] = "vex.vcf.stat";

// The validator of one option: any value given is fatal.
template <const char* Feature, const char* Option, typename Value>
bool refuse(Value, OptionOrigin) noexcept {
  // There is no return after this although the type is bool: the error does not come back.
  QKRN_RUNTIME_ERROR("%s not built: option %s is set", Feature, Option);
}

// The option variables, for the table; nothing reads them.
struct Options {
  bool saEnabled = true;
  char* saCreateMap = nullptr;
  std::int64_t shutdownTimeout = 20;
  char* saExternalMap = nullptr;
  char* workingSetLibrary = nullptr;
  bool vcfStatistics = false;
};
constinit Options options{};

}  // namespace

bool UnbuiltFeatureOptions::registerStartupAccelerator(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_STARTUP_ACCELERATOR)
  return ok;
}

bool UnbuiltFeatureOptions::registerWorkingSetReport(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_WORKING_SET_REPORT)
  return ok;
}

bool UnbuiltFeatureOptions::registerVcfStatistics(PropertyTable* t) noexcept {
  bool ok = true;
  QVM_VEX_REGISTER(QVM_VEX_VCF_STATISTICS)
  return ok;
}

}  // namespace qkrn::vmopts

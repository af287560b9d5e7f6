#include "runtime/vmopts/UnbuiltFeatureOptions.h"

#include <cstdint>

#include "runtime/errorhandling/Assert.h"
#include "runtime/vmopts/PropertyTable.h"

namespace qkrn::vmopts {

namespace {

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
  bool ok = t->defineBooleanOption(kSaDisable, &options.saEnabled, true, true,
                                   refuse<kStartupAccelerator, kSaDisable, bool>);
  ok &=
      t->defineStringOption(kSaCreateMap, &options.saCreateMap, nullptr,
                            refuse<kStartupAccelerator, kSaCreateMap, const char*>, nullptr, false);
  ok &= t->defineIntegerOption(kShutdownByTimeout, &options.shutdownTimeout, 20,
                               refuse<kStartupAccelerator, kShutdownByTimeout, std::int64_t>);
  ok &= t->defineStringOption(kSaExternalMap, &options.saExternalMap, nullptr,
                              refuse<kStartupAccelerator, kSaExternalMap, const char*>, nullptr,
                              false);
  return ok;
}

bool UnbuiltFeatureOptions::registerWorkingSetReport(PropertyTable* t) noexcept {
  return t->defineStringOption(kPrintWsSize, &options.workingSetLibrary, nullptr,
                               refuse<kWorkingSetReport, kPrintWsSize, const char*>, nullptr,
                               false);
}

bool UnbuiltFeatureOptions::registerVcfStatistics(PropertyTable* t) noexcept {
  return t->defineBooleanOption(kVcfStat, &options.vcfStatistics, false, false,
                                refuse<kVcfStatistics, kVcfStat, bool>);
}

}  // namespace qkrn::vmopts

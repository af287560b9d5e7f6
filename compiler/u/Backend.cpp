/*
 * Chooses the back end for a request from two options and keeps it in one process-wide pointer,
 * which current reads and clear empties. A later create replaces the pointer without deleting the
 * old object.
 */
#include "compiler/u/Backend.h"

#include <cstdio>
#include <exception>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::u {

namespace {

constexpr std::string_view kOptimisingTier = "com.corvantis.vex.compiler.Opt";

Backend* gInstance = nullptr;

}  // namespace

Backend* Backend::create(BackendRuntime& runtime) {
  TargetPlatform& platform = runtime.targetPlatform();
  bool newCompiler = platform.isOptionSet(BoolOption::of(BoolOption::UseNewCompiler));
  // UseNewCompiler alone leads to the named class; with BaselineAll also set, the built-in back
  // end is made after all.
  if (!newCompiler || platform.isOptionSet(BoolOption::of(BoolOption::BaselineAll))) {
    gInstance = runtime.newBuiltInBackend();
    return gInstance;
  }
  Backend* tier = nullptr;
  try {
    tier = runtime.constructByName(kOptimisingTier);
  } catch (const ConstructorFailure& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    ErrorUtil::shouldNotReachHere();
  } catch (const std::exception& failure) {
    ErrorUtil::shouldNotReachHereInfo(failure.what());
  }
  if (tier == nullptr) ErrorUtil::shouldNotReachHereInfo("no back end");
  gInstance = tier;
  return gInstance;
}

Backend* Backend::current() noexcept {
  return gInstance;
}

void Backend::clear() noexcept {
  gInstance = nullptr;
}

}  // namespace qjit::u

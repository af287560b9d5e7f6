/*
 * Defines three static chains of named start-up steps and, for each, a function to run it, a query
 * whether it is done and access to the chain itself. The chains nest: module set-up lists the
 * run-time constants chain as a step, and the baseline front chain lists module set-up.
 */
#include "compiler/fe/ModuleStartup.h"

#include "compiler/fe/JUtil.h"
#include "compiler/fe/NameTable.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/rts/CoreKindIds.h"

namespace qjit::fe {

namespace {

// Modules that are not built yet: their steps stay named seams.
constexpr const char* kBaselineLinkage = "BaselineLinkage";
constexpr const char* kVZMap = "VZ_map";
constexpr const char* kBaselineSetup = "BaselineSetup";

// constinit makes the tables and chains ready before dynamic initialisation begins, so an
// initialiser in another unit can use them.
constinit const InitStep kRtConstSteps[] = {
    {"CoreKindIds", &rts::CoreKindIds::init},
};
constinit InitChain gRtConst("RtConstInit", kRtConstSteps);

constinit const InitStep kModuleSetupSteps[] = {
    {"pcO", &pcO::init},
    {"pcK", &pcK::init},
    {"JavaClassParser", &fe_jbc::JavaClassParser::init},
    {"JUtil", &JUtil::init},
    {kBaselineLinkage, nullptr},
    {kVZMap, nullptr},
    {"RtConstInit", &RtConstInit::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {"NameTable", &NameTable::init},
};
constinit InitChain gModuleSetup("ModuleSetup", kModuleSetupSteps);

// pcO, JavaClassParser and CoreKindIds are listed here although ModuleSetup's own chain holds them
// too, so their init functions must accept being called again.
constinit const InitStep kBaselineFrontSteps[] = {
    {kVZMap, nullptr},
    {"ModuleSetup", &ModuleSetup::init},
    {kBaselineSetup, nullptr},
    {"pcO", &pcO::init},
    {"JavaClassParser", &fe_jbc::JavaClassParser::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {kBaselineLinkage, nullptr},
};
constinit InitChain gBaselineFront("BaselineFrontInit", kBaselineFrontSteps);

}  // namespace

void RtConstInit::init() {
  gRtConst.run();
}
bool RtConstInit::initialised() noexcept {
  return gRtConst.done();
}
const InitChain& RtConstInit::chain() noexcept {
  return gRtConst;
}

void ModuleSetup::init() {
  gModuleSetup.run();
}
bool ModuleSetup::initialised() noexcept {
  return gModuleSetup.done();
}
const InitChain& ModuleSetup::chain() noexcept {
  return gModuleSetup;
}

void BaselineFrontInit::init() {
  gBaselineFront.run();
}
bool BaselineFrontInit::initialised() noexcept {
  return gBaselineFront.done();
}
const InitChain& BaselineFrontInit::chain() noexcept {
  return gBaselineFront;
}

}  // namespace qjit::fe

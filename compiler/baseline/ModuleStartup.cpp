/*
 * Ties the start-up of the front-end and baseline modules together as tables of named `init`
 * functions, one `InitChain` over a table. The public structs hold no state of their own: `init`,
 * `initialised` and `chain` forward to a chain in the unnamed namespace. Chains nest, since a
 * table may name another struct's `init`, so starting the front end also starts `ModuleSetup`,
 * `BaselineSetup` and, through them, `RtConstInit`. The same step may stand in several tables,
 * which works because a module's set-up runs once.
 */
#include "compiler/baseline/ModuleStartup.h"

#include "compiler/base/Diagnostics.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NameTable.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/baseline/VZ_prof.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/rts/CoreKindIds.h"

namespace qjit::fe {

namespace {

using baseline::BaselineLinkage;
using baseline::VZ_map;
using baseline::VZ_prof;

constinit const InitStep kRtConstSteps[] = {
    {"CoreKindIds", &rts::CoreKindIds::init},
};
// `constinit` makes the chain ready before any dynamic initialiser runs, so code that runs while
// the program is loading can already call `init`.
constinit InitChain gRtConst("RtConstInit", kRtConstSteps);

// Table order is run order. `VZ_map` takes an attribute kind when it starts, so moving such a step
// can change the kinds that modules started later receive.
constinit const InitStep kModuleSetupSteps[] = {
    {"pcO", &pcO::init},
    {"pcK", &pcK::init},
    {"JavaClassParser", &fe_jbc::JavaClassParser::init},
    {"JUtil", &JUtil::init},
    {"BaselineLinkage", &BaselineLinkage::init},
    {"VZ_map", &VZ_map::init},
    {"RtConstInit", &RtConstInit::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {"NameTable", &NameTable::init},
};
constinit InitChain gModuleSetup("ModuleSetup", kModuleSetupSteps);

// The back end's definitions module, which comes before opStd in the
// Part's list, has no start-up of its own here.
constinit const InitStep kBaselineSetupSteps[] = {
    {"ModuleSetup", &ModuleSetup::init},
    {"Activation", &Activation::init},
    {"MemUtilModule", &u::MemUtilModule::init},
    {"VZ_prof", &VZ_prof::init},
    {"opStd", &be::opStd::init},
    {"CompilerEnv", &u::CompilerEnv::init},
    {"NameTable", &NameTable::init},
    {"BaselineLinkage", &BaselineLinkage::init},
    {"VZ_map", &VZ_map::init},
    {"CodeDef", &be::CodeDef::init},
    {"opAttrs", &be::opAttrs::init},
    {"pcO", &pcO::init},
    {"pcK", &pcK::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {"FormatIds", &u::FormatIds::init},
};
// Several entries repeat work done by earlier ones. `ModuleSetup` has by then run `NameTable`,
// `BaselineLinkage`, `VZ_map`, `pcO`, `pcK` and `CoreKindIds`, and the chain of `VZ_prof` has run
// `CodeDef`, `opAttrs` and `FormatIds`.
constinit InitChain gBaselineSetup("BaselineSetup", kBaselineSetupSteps);

// BaselineFrontInit and CBaselineModule run the same steps, each under its
// own once flag.
constinit const InitStep kBaselineFrontSteps[] = {
    {"VZ_map", &VZ_map::init},
    {"ModuleSetup", &ModuleSetup::init},
    {"BaselineSetup", &BaselineSetup::init},
    {"pcO", &pcO::init},
    {"JavaClassParser", &fe_jbc::JavaClassParser::init},
    {"CoreKindIds", &rts::CoreKindIds::init},
    {"BaselineLinkage", &BaselineLinkage::init},
};
// `VZ_map` leads the shared table, so on a fresh start its attribute kind is taken before
// `BaselineSetup` reaches `VZ_prof`.
constinit InitChain gBaselineFront("BaselineFrontInit", kBaselineFrontSteps);
constinit InitChain gCBaselineModule("CBaselineModule", kBaselineFrontSteps);

}  // namespace

void RtConstInit::init() {
  gRtConst.run();
}
// Answers for this chain alone: `CoreKindIds` started through another table does not make it true.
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

void BaselineSetup::init() {
  gBaselineSetup.run();
}
bool BaselineSetup::initialised() noexcept {
  return gBaselineSetup.done();
}
const InitChain& BaselineSetup::chain() noexcept {
  return gBaselineSetup;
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

void CBaselineModule::init() {
  gCBaselineModule.run();
}
// Stays false after `BaselineFrontInit::init` alone, although the steps of both chains have then
// run.
bool CBaselineModule::initialised() noexcept {
  return gCBaselineModule.done();
}
const InitChain& CBaselineModule::chain() noexcept {
  return gCBaselineModule;
}

}  // namespace qjit::fe

/*
 * Runs one ordered chain of module start-ups for the baseline tier and keeps the attribute kind
 * that the chain yields, which BaselineSupport asks for only once initialised() answers true.
 */
#include "compiler/baseline/BaselineLinkage.h"

#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NumUtil.h"
#include "compiler/baseline/ModuleStartup.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/InitChain.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/JitRtIntfModule.h"

namespace qjit::baseline {

namespace {

// Handed to gChain by address. methodIndexKind() returns it without a check, so a caller that
// reads it before init() gets 0 rather than an error.
int8_t gMethodIndexKind = 0;

// The chain takes its steps from this table, so position is start order; constinit makes it ready
// before any dynamic initialiser runs.
constinit const fe::InitStep kSteps[] = {
    {"JIT_RT_intfModule", &u::JIT_RT_intfModule::init},
    {"MemUtilModule", &u::MemUtilModule::init},
    {"NumUtil", &u::NumUtil::init},
    {"CodeDef", &be::CodeDef::init},
    {"opStd", &be::opStd::init},
    {"opDef", &be::opDef::init},
    {"opAttrs", &be::opAttrs::init},
    {"ir", &be::ir::init},
    {"KnownNames", &known::KnownNames::init},
    {"AttrAPI", &fe::AttrAPI::init},
    {"RTSProcTable", &rts::RTSProcTable::init},
    {"Numerate", &fe::Numerate::init},
    {"jbcFront", &fe_jbc::jbcFront::init},
    {"RtConstInit", &fe::RtConstInit::init},
};
constinit fe::InitChain gChain("BaselineLinkage", kSteps, &gMethodIndexKind);

}  // namespace

void BaselineLinkage::init() {
  gChain.run();
}

bool BaselineLinkage::initialised() noexcept {
  return gChain.done();
}

int8_t BaselineLinkage::methodIndexKind() noexcept {
  return gMethodIndexKind;
}

}  // namespace qjit::baseline

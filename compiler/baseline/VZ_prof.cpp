/*
 * Reserves an attribute kind for profile slots at start-up and turns down classes that ask for
 * profiling. No per-class state is kept, so an unprofiled class passes through without effect.
 */
#include "compiler/baseline/VZ_prof.h"

#include "compiler/base/ErrorUtil.h"
#include "compiler/base/FormatIds.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IRItem.h"
#include "compiler/fe/InitChain.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"

namespace qjit::baseline {

namespace {

int8_t gSlotKind = 0;

// The prerequisites run first and the slot kind is taken last, into `gSlotKind`, which reads 0
// until then.
constinit const fe::InitStep kSteps[] = {
    {"ir", &be::ir::init},           {"FormatIds", &u::FormatIds::init},
    {"opAttrs", &be::opAttrs::init}, {"AttrAPI", &fe::AttrAPI::init},
    {"CodeDef", &be::CodeDef::init}, {"pcO", &fe::pcO::init},
    {"pcK", &fe::pcK::init},
};
constinit fe::InitChain gChain("VZ_prof", kSteps, &gSlotKind);

}  // namespace

void VZ_prof::init() {
  gChain.run();
}

bool VZ_prof::initialised() noexcept {
  return gChain.done();
}

int8_t VZ_prof::slotKind() noexcept {
  return gSlotKind;
}

void VZ_prof::beginClass(fe::JClass*, bool cfgProfile, bool callOrderProfile) {
  // Either option alone is enough to fail the class, before anything has been set up for it.
  if (cfgProfile || callOrderProfile) u::ErrorUtil::notImplemented("VZ_prof");
}

void VZ_prof::endClass(fe::JClass*) noexcept {}

}  // namespace qjit::baseline

// The blocks that every compiled component carries under fixed names, hidden
// inside it (so that an executable's copies never interpose on a library's):
// its descriptor "CDES" and its copy of the runtime entry table. The kit
// emits them for every component; the kernel defines its own.
#pragma once

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/common/ComponentDescriptor.h"

extern "C" __attribute__((visibility("hidden")))
qkrn::bincomps::ComponentDescriptor VR_ComponentDescriptor;

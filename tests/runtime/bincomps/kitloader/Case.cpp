// The code of every case component: its descriptor, for the host to read
// whether the loader registered it and where its import table lies.
#include "runtime/bincomps/ThisComponent.h"

extern "C" __attribute__((visibility("default"))) const qkrn::bincomps::ComponentDescriptor*
kit_case_descriptor() {
  return &VR_ComponentDescriptor;
}

#ifdef KIT_CASE_DISPATCH_TABLES
// Room for the allocator's dispatch tables, which the loader fills when it
// prepares the component.
extern "C" __attribute__((visibility("hidden"))) unsigned long long VR_PrimArrayDispTable[15];
extern "C" __attribute__((visibility("hidden"))) unsigned long long VR_KeyStringDispTable[14];
unsigned long long VR_PrimArrayDispTable[15];
unsigned long long VR_KeyStringDispTable[14];
#endif

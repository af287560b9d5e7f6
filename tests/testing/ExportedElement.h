// An exported element of a kit-built test component: a hidden symbol, which
// the component's export table names, with the public alias
// "public_<symbol>" by which a host looks up the slots bound to it.
#pragma once

#define QVM_EXPORTED_ELEMENT(name)                                              \
  extern "C" __attribute__((visibility("hidden"))) const char name[32] = #name; \
  extern "C" __attribute__((visibility("default"), alias(#name))) const char public_##name[16];

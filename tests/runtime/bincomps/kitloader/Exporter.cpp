// The exported elements of the binder cases' exporter: hidden symbols, which
// its export table names, each with the public alias "public_<symbol>" by
// which the host names the slots bound to them.
#define ELEMENT(name)                                                           \
  extern "C" __attribute__((visibility("hidden"))) const char name[32] = #name; \
  extern "C" __attribute__((visibility("default"), alias(#name))) const char public_##name[16];
ELEMENT(kbx_p_A_0)
ELEMENT(kbx_p_A_2)
ELEMENT(kbx_Aa_0)
ELEMENT(kbx_BB_0)
ELEMENT(kbx_BB_1)

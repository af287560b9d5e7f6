// The exported elements of libcompa.so and libcompb.so (COMPONENT_A or
// COMPONENT_B): hidden symbols, which the export tables name, each with the
// public alias "public_<symbol>" that compdemo looks up to check its slots.
#define ELEMENT(name)                                                           \
  extern "C" __attribute__((visibility("hidden"))) const char name[32] = #name; \
  extern "C" __attribute__((visibility("default"), alias(#name))) const char public_##name[16];
#ifdef COMPONENT_A
ELEMENT(compa_comp_a_Alpha_0)
ELEMENT(compa_comp_a_Alpha_1)
#endif
#ifdef COMPONENT_B
ELEMENT(compb_Aa_0)
ELEMENT(compb_Aa_2)
ELEMENT(compb_BB_0)
ELEMENT(compb_BB_1)
#endif

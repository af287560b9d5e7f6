// The exported elements of the kit's test component: hidden symbols, which the
// export table refers to, each with a public alias.
#define ELEMENT(name)                                                           \
  extern "C" __attribute__((visibility("hidden"))) const char name[16] = #name; \
  extern "C" __attribute__((visibility("default"), alias(#name))) const char public_##name[16];
ELEMENT(kit_Aa_0)
ELEMENT(kit_Aa_2)
ELEMENT(kit_BB_0)
ELEMENT(kit_C_0)
ELEMENT(kit_C_1)
ELEMENT(kit_z_0)
ELEMENT(kit_Main_0)
ELEMENT(kit_Main_1)

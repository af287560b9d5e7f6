/* A stand-in for the "java" library's strict sine, cosine and tangent, each
 * a distinct function of its argument so that a test sees which one an
 * entry called; built once without jtan. */
#define QVM_EXPORT __attribute__((visibility("default")))

/* Overwrites every register the C convention lets a function change (and
 * the flags), as a real math library may: the entries must keep them. */
static void clobber(void) {
  __asm__ volatile(
      "xorl %%eax, %%eax\n\txorl %%ecx, %%ecx\n\txorl %%edx, %%edx\n\t"
      "xorl %%esi, %%esi\n\txorl %%edi, %%edi\n\txorl %%r8d, %%r8d\n\t"
      "xorl %%r9d, %%r9d\n\txorl %%r10d, %%r10d\n\txorl %%r11d, %%r11d\n\t"
      "pxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
      "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\t"
      "pxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\t"
      "pxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\tpxor %%xmm12, %%xmm12\n\t"
      "pxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15\n\t"
      "clc" ::
          : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm1", "xmm2", "xmm3",
            "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13",
            "xmm14", "xmm15", "cc");
}

QVM_EXPORT double jsin(double x) {
  clobber();
  return x + 1.0;
}
QVM_EXPORT double jcos(double x) {
  clobber();
  return x * 2.0;
}
#ifndef QVM_WITHOUT_JTAN
QVM_EXPORT double jtan(double x) {
  clobber();
  return -x;
}
#endif

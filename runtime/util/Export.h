// Visibility of the kernel's and the compiler's interfaces.
//
// Both libraries are built with hidden visibility; only what carries one of
// these macros (and is listed under exports/<library>/) reaches the dynamic
// symbol table. On ELF the same attribute serves the defining and the using
// library, so one macro per library is enough.
#pragma once

#define QKRN_EXPORT __attribute__((visibility("default")))
#define QJIT_EXPORT __attribute__((visibility("default")))

// Functions that compiled code or a component's start-up code can reach never
// let a C++ exception escape.
#define QKRN_ENTRY extern "C" QKRN_EXPORT

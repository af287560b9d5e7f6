// The offsets and constants the allocation entries (AllocationEntries.S)
// read. Plain macros so that the assembler can include them; Allocator.cpp
// checks every one against the declared layouts.
#pragma once

// Thread record: the SMALL and KEY heaplets, the trap address, the pending
// exception.
#define QA_EE_SMALL_HEAPLETS 0x258
#define QA_EE_KEY_HEAPLETS 0x448
#define QA_EE_TRAP_ADDRESS 0x220
#define QA_EE_EXCEPTION_OBJ 0x008
#define QA_HEAPLET_HIGH 12

// Type descriptors.
#define QA_TD_ELEM_TYPE_CODE 0x0a
#define QA_TD_ELEM_LOG2SIZE 0x0b
#define QA_TD_OBJ_TYPE_INFO 0xac

// Header template bits cleared when an instance header is written
// (initialised, no type descriptor, marked), the finalizable and LARGE tags,
// the size field.
#define QA_TEMPLATE_CLEAR 0xfffefffa
#define QA_FINALIZABLE 2
#define QA_LARGE 0x2000000
#define QA_SIZE_MASK 0x3ff8
#define QA_FLAGS_MASK 0xffffc007

// Array bodies: the bundle of a one-dimensional array without its element
// code, and the tag words.
#define QA_BUNDLE_1D 0x01000006
#define QA_PRIM_ARRAY_TAGS 0xc0400000
#define QA_REF_ARRAY_TAGS 0xc0000000

// The largest length each dispatcher specialises.
#define QA_MAX_PRIM_LENGTH 64
#define QA_MAX_REF_LENGTH 8
#define QA_MAX_KSTRING_CHARS 28
#define QA_MAX_DISPATCHED_ARRAY_SIZE 112

// The bound of the fast path for a cell size: the end of a block's cell
// area, 0x88 + c x floor(16,240 / c).
#define QA_BOUND(c) (0x88 + (c) * (16240 / (c)))

// The heap, java.lang.String's descriptor and the preallocated exceptions
// (all five, made by the first Java-level start-up step with stack traces
// off, which are then on again), once per process, so that thread records
// over the test heap can hold the real exception objects the kernel raises.
// Free of any test framework: fuzz targets use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/bootstrap/Init.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace qvm::testing {

// The record the start-up step ran on; it stays for the process. The heap is
// made with `reserve` when this is the first heap user.
inline ThreadRecord& exceptionHeapRecord(uint64_t reserve = uint64_t{64} << 20) {
  static ThreadRecord* record = [reserve] {
    ensureHeap(reserve);
    auto* r = new ThreadRecord();
    fixture::CoreKernel::get().string->objTypeInfo |= 1;
    const bool option = qkrn::excepts::ExceptionSettings::stackTraceOption;
    qkrn::excepts::ExceptionSettings::stackTraceOption = false;
    if (!qkrn::bootstrap::Init::initJava0(r->ee())) {
      std::fprintf(stderr, "the preallocated exceptions could not be made\n");
      std::abort();
    }
    qkrn::excepts::ExceptionSettings::stackTraceOption = option;
    return r;
  }();
  return *record;
}

}  // namespace qvm::testing

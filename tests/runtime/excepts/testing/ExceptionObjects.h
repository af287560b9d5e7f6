// Real exception objects for tests of the compiled-code contract: the
// exception heap (ExceptionHeap.h) and its record, and readers of an
// exception's class name and message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace qvm::testing {

struct ExceptionObjects {
  ThreadRecord& record = exceptionHeapRecord();

  static ExceptionObjects& get() {
    static ExceptionObjects* objects = new ExceptionObjects();
    return *objects;
  }

  // A new exception of the code's class on the process's own record.
  uint64_t make(qkrn::excepts::ExceptionCode code, const char* message = nullptr) {
    const uint64_t e =
        qkrn::excepts::StandardExceptions::newStandardException(record.ee(), code, message);
    EXPECT_NE(e, 0u);
    return e;
  }

  // The dotted class name of an object ("" without a class descriptor).
  static std::string className(uint64_t object) {
    const auto* td = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
        qkrn::jobject::JavaObj::headerOfReference(object)->typeDesc);
    if (td == nullptr || !td->isClassOrInterface()) return "";
    return reinterpret_cast<const qkrn::typedesc::ElemTypeDesc*>(td)->nameText();
  }
  // The message of an exception made by the kernel, "<null>" for none
  // (characters beyond ASCII as '?').
  static std::string message(uint64_t exception) {
    const uint64_t s = qkrn::excepts::ExceptionClasses::message(exception);
    if (s == 0) return "<null>";
    std::string out;
    const uint16_t* chars = qkrn::jobject::JavaString::chars(s);
    for (int32_t i = 0; i < qkrn::jobject::JavaString::count(s); ++i) {
      out += chars[i] < 0x80 ? static_cast<char>(chars[i]) : '?';
    }
    return out;
  }

 private:
  ExceptionObjects() = default;
};

}  // namespace qvm::testing

/*
 * Runs one compilation request and turns what it throws into a result code, keeping the failure
 * text until the next classification clears it.
 */
#include "compiler/baseline/JavaBaselineBridge.h"

#include <iostream>
#include <new>

#include "compiler/fe_jbc/CodeGenContext.h"

namespace qjit::be386 {

JavaBaselineBridge::JavaBaselineBridge(RuntimeInterface& runtime, std::ostream* errors)
    : runtime_(runtime), errors_(errors != nullptr ? *errors : std::cerr) {}

bool JavaBaselineBridge::init() {
  // If backend() throws, the pointer stays null, so the next request tries again.
  if (backend_ == nullptr) backend_ = &runtime_.backend();
  return true;
}

int8_t JavaBaselineBridge::compile(fe::JMethod* method) {
  try {
    init();
    backend_->compileMethod(runtime_.lookupProc(method));
    return classify(nullptr);
  } catch (...) {
    return classify(std::current_exception());
  }
}

int8_t JavaBaselineBridge::classify(std::exception_ptr failure) {
  failure_.clear();
  if (!failure) return 0;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    // Must come before the std::exception handler, which also matches bad_alloc and would answer 2
    // instead of 1.
    return 1;
  } catch (const std::exception& e) {
    failure_ = e.what();
    errors_ << "Baseline compilation failed: " << e.what() << std::endl;
  } catch (...) {
    failure_ = "unknown failure";
    errors_ << "Baseline compilation failed" << std::endl;
  }
  return 2;
}

}  // namespace qjit::be386

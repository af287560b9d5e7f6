/*
 * Runs the making of the back end, the descriptor lookup and the compilation under one try, so
 * that a failure in each step reaches classify and becomes a result code.
 */
#include "compiler/be_386/components/JavaBaselineBridge.h"

#include <iostream>
#include <new>
#include <utility>

#include "compiler/fe_jbc/CodeGenContext.h"

namespace qjit::be386 {

JavaBaselineBridge::JavaBaselineBridge(Lookup lookupProc, BackendFactory backend,
                                       std::ostream* errors)
    : lookupProc_(std::move(lookupProc)),
      makeBackend_(std::move(backend)),
      errors_(errors != nullptr ? *errors : std::cerr) {}

bool JavaBaselineBridge::init() {
  // If the factory throws, the pointer stays null and the next request tries again.
  if (backend_ == nullptr) backend_ = makeBackend_();
  return true;
}

int8_t JavaBaselineBridge::compile(fe::JMethod* method) {
  try {
    init();
    backend_->compileMethod(lookupProc_(method));
    return classify(nullptr);
  } catch (...) {
    return classify(std::current_exception());
  }
}

int8_t JavaBaselineBridge::classify(std::exception_ptr failure) const {
  if (!failure) return 0;
  try {
    // Rethrowing recovers the type; bad_alloc is caught first because it derives from
    // std::exception, whose handler would lead to 2.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const std::exception& e) {
    errors_ << "Baseline compilation failed: " << e.what() << std::endl;
  } catch (...) {
    errors_ << "Baseline compilation failed" << std::endl;
  }
  return 2;
}

}  // namespace qjit::be386

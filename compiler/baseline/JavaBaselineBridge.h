// The baseline tier's entry into the component back end: each request for a
// method (replaceable, native or ordinary, all served alike) looks up the
// back end's method descriptor and compiles it, answering a result code:
// 0 compiled, 1 out of memory, 2 any other failure. A failure other than
// running out of memory is printed to standard error and kept as the
// bridge's failure text, which the tier hands on as the reason of the
// request's error; nothing is printed on standard output.
//
// The bridge compiles through a runtime interface: the back end's method
// descriptors (`lookupProc`) and the back end it makes once. The built-in
// tier (`compiler/baseline`) is the production one.
#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

namespace qjit::fe {
class JMethod;
}

namespace qjit::fe_jbc {
class CodeGenContext;
}

namespace qjit::be386 {

class CodeGenMethod;

class JavaBaselineBridge {
 public:
  // What the bridge compiles through.
  class RuntimeInterface {
   public:
    virtual ~RuntimeInterface() = default;
    // The back end's descriptor of the method.
    virtual const CodeGenMethod& lookupProc(fe::JMethod* method) = 0;
    // The back end; asked once, by the first `init`.
    virtual fe_jbc::CodeGenContext& backend() = 0;
  };

  // `errors` receives the failures' reports (standard error by default).
  explicit JavaBaselineBridge(RuntimeInterface& runtime, std::ostream* errors = nullptr);

  // Makes the back end on the first call; always true.
  bool init();
  bool initialised() const { return backend_ != nullptr; }

  int8_t compileReplacement(fe::JMethod* method) { return compile(method); }
  int8_t compileNative(fe::JMethod* method) { return compile(method); }
  int8_t compileMethod(fe::JMethod* method) { return compile(method); }

  // The result code of a failure (none: 0).
  int8_t classify(std::exception_ptr failure);
  // What the last failed compilation threw (empty after a success or an
  // out-of-memory failure).
  const std::string& failureText() const noexcept { return failure_; }

 private:
  int8_t compile(fe::JMethod* method);

  RuntimeInterface& runtime_;
  std::ostream& errors_;
  fe_jbc::CodeGenContext* backend_ = nullptr;
  std::string failure_;
};

}  // namespace qjit::be386

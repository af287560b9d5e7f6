// The baseline tier's entry into the component back end: each request for a
// method (replaceable, native or ordinary, all served alike) looks up the
// back end's method descriptor and compiles it, answering a result code:
// 0 compiled, 1 out of memory, 2 any other failure. A failure other than
// running out of memory is printed to standard error; nothing is printed on
// standard output.
//
// Temporary seam: the descriptor lookup is the function the creator passes
// until the runtime interface answers `lookupProc` with back-end
// descriptors.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>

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
  using Lookup = std::function<const CodeGenMethod&(fe::JMethod*)>;
  using BackendFactory = std::function<fe_jbc::CodeGenContext*()>;

  // `errors` receives the failures' reports (standard error by default).
  JavaBaselineBridge(Lookup lookupProc, BackendFactory backend, std::ostream* errors = nullptr);

  // Makes the back end on the first call; always true.
  bool init();
  bool initialised() const { return backend_ != nullptr; }

  int8_t compileReplacement(fe::JMethod* method) { return compile(method); }
  int8_t compileNative(fe::JMethod* method) { return compile(method); }
  int8_t compileMethod(fe::JMethod* method) { return compile(method); }

  // The result code of a failure (none: 0).
  int8_t classify(std::exception_ptr failure) const;

 private:
  int8_t compile(fe::JMethod* method);

  Lookup lookupProc_;
  BackendFactory makeBackend_;
  std::ostream& errors_;
  fe_jbc::CodeGenContext* backend_ = nullptr;
};

}  // namespace qjit::be386

// Whether a class being declared comes from a trusted origin (the boot
// loader or the runtime's boot class path). Only trusted classes take the
// dialect's annotations and the Flat marker.
//
// The driver installs its answer for each request (the kernel's
// trusted-class query); without one, as in tests that do not opt in, every
// class is untrusted.
#pragma once

#include "compiler/fe/IRNames.h"

namespace qjit::fe {

class ClassTrustQuery {
 public:
  // The trust of the class of that loader name.
  virtual bool isTrustedClass(const IRSimpleName* name) = 0;

  // The installed query, or none (then every class is untrusted).
  static void install(ClassTrustQuery* query);
  static bool isTrusted(const IRSimpleName* name);

 protected:
  ~ClassTrustQuery() = default;
};

}  // namespace qjit::fe

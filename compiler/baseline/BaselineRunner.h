// How the baseline tier opens and closes its work on a class: the built-in
// generator's services object. Opening a class marks its methods with their
// class-file indexes (the driver's `BaselineSupport`), then installs a fresh
// reference cache (every reference the class's compilation makes lives
// there); closing it removes the cache first, then the marks. VZC brackets
// every class the generator compiles with the two.
#pragma once

#include <memory>

#include "compiler/baseline/BaselineSupport.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::rts {
class ReferenceCache;
}

namespace qjit::fe_jbc {

class BaselineRunner final : public baseline::BaselineSupport {
 public:
  BaselineRunner();
  ~BaselineRunner() override;

  void beginClass(fe::JClass* cls) override;
  void clearMethodAttrs(fe::JClass* cls) override;

 private:
  std::unique_ptr<rts::ReferenceCache> cache_;
};

}  // namespace qjit::fe_jbc

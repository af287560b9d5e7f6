// How the baseline tier opens and closes its work on a class: `begin` lets
// the tier's per-class support record the class and mark its methods, then
// installs a fresh reference cache (every reference the class's compilation
// makes lives there); `end` removes the cache first, then the marks.
//
// Temporary seam: `BaselineClassSupport` stands for the driver's per-class
// baseline support (`findMethod`, `clearMethodAttrs`) until the driver
// lands; tests record its calls.
#pragma once

#include <memory>

namespace qjit::fe {
class JClass;
}

namespace qjit::rts {
class ReferenceCache;
}

namespace qjit::fe_jbc {

class BaselineClassSupport {
 public:
  virtual ~BaselineClassSupport() = default;
  // Records the class and marks its methods for the baseline tier.
  virtual void findMethod(fe::JClass* cls) = 0;
  // Removes the baseline tier's marks from the class's methods.
  virtual void clearMethodAttrs(fe::JClass* cls) = 0;
};

class BaselineRunner {
 public:
  explicit BaselineRunner(BaselineClassSupport& support);
  ~BaselineRunner();

  void begin(fe::JClass* cls);
  void end(fe::JClass* cls);

 private:
  BaselineClassSupport& support_;
  std::unique_ptr<rts::ReferenceCache> cache_;
};

}  // namespace qjit::fe_jbc

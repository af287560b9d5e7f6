// The registry through which the code-generation components of one back-end
// context find each other: one component per kind, kept in registration
// order. The context holds the environment that its components were made
// with (`environment`; the target platform is the environment's).
// `initComponents` lets every component look up, once, the ones it works
// with; `beginMethod` starts a new method on the emitter (reset: torn
// down and set up again, so no bytes or labels of an earlier method remain)
// and tells every component that listens.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace qkrn::assembler {
class Emitter;
}

namespace qjit::u {
class TargetPlatform;
}

namespace qjit::be386 {
// The code-generation environment and the back end's per-method record (the
// code generator defines both).
class CodeGenEnvironment;
class MethodCompilationRecord;
}  // namespace qjit::be386

namespace qjit::fe_jbc {

class ClassContext;

class ContextComponent {
 public:
  virtual ~ContextComponent() = default;
  virtual void initComponent(ClassContext& context) = 0;
};

class MethodStartListener {
 public:
  virtual ~MethodStartListener() = default;
  virtual void beginMethod(be386::MethodCompilationRecord& record) = 0;
};

class ClassContext {
 public:
  ClassContext(const be386::CodeGenEnvironment& environment, qkrn::assembler::Emitter& emitter)
      : environment_(environment), emitter_(emitter) {}

  // Registers the component under the kind `Kind` (printed as `kindName`);
  // a later registration under the same kind replaces the earlier one.
  template <class Kind>
  void registerComponent(std::string_view kindName, std::unique_ptr<ContextComponent> component) {
    put(std::type_index(typeid(Kind)), kindName, std::move(component));
  }

  // The component of the kind, checked to be one. When none is registered:
  // "Instance of <kind> is not in context" while checks are on, else null.
  template <class Kind>
  Kind* lookup(std::string_view kindName) {
    ContextComponent* c = find(std::type_index(typeid(Kind)), kindName);
    if (c == nullptr) return nullptr;
    auto* k = dynamic_cast<Kind*>(c);
    if (k == nullptr) castFailure(kindName);
    return k;
  }

  void initComponents();
  void beginMethod(be386::MethodCompilationRecord& record);

  const be386::CodeGenEnvironment& environment() const { return environment_; }
  // The environment's target platform, which every component of the
  // context compiles for.
  u::TargetPlatform& targetPlatform() const;
  qkrn::assembler::Emitter& emitter() const { return emitter_; }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::type_index key;
    std::string name;
    std::unique_ptr<ContextComponent> component;
    // The component as a listener of method starts, found once when it is
    // registered; null when it does not listen.
    MethodStartListener* listener = nullptr;
  };
  void put(std::type_index key, std::string_view name, std::unique_ptr<ContextComponent> c);
  ContextComponent* find(std::type_index key, std::string_view name);
  [[noreturn]] static void castFailure(std::string_view kindName);

  const be386::CodeGenEnvironment& environment_;
  qkrn::assembler::Emitter& emitter_;
  std::vector<Entry> entries_;
};

}  // namespace qjit::fe_jbc

/*
 * Keeps components in a vector searched linearly by type key and drives them in registration
 * order. Components are registered first, then initialised so that they can find one another;
 * after that, each method start resets the shared emitter and notifies the listeners.
 */
#include "compiler/fe_jbc/ClassContext.h"

#include "assembler/Emitter.h"
#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/MethodRecords.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

// Replacement keeps the entry's place and first name but destroys the old component, so pointers
// looked up earlier dangle.
void ClassContext::put(std::type_index key, std::string_view name,
                       std::unique_ptr<ContextComponent> c) {
  ModelChecks::require(c != nullptr, "null component");
  // Found before the move below empties `c`.
  auto* listener = dynamic_cast<MethodStartListener*>(c.get());
  for (Entry& e : entries_) {
    if (e.key == key) {
      e.component = std::move(c);
      e.listener = listener;
      return;
    }
  }
  entries_.push_back(Entry{key, std::string(name), std::move(c), listener});
}

ContextComponent* ClassContext::find(std::type_index key, std::string_view name) {
  for (Entry& e : entries_) {
    if (e.key == key) return e.component.get();
  }
  if (ModelChecks::assertionChecks()) {
    throw u::InternalError("Instance of " + std::string(name) + " is not in context");
  }
  return nullptr;
}

void ClassContext::castFailure(std::string_view kindName) {
  u::Traps::classCast(std::string(kindName).c_str());
}

u::TargetPlatform& ClassContext::targetPlatform() const {
  return environment_.targetPlatform();
}

void ClassContext::initComponents() {
  // Registering from inside `initComponent` could reallocate `entries_` and invalidate this loop.
  for (Entry& e : entries_) e.component->initComponent(*this);
}

void ClassContext::beginMethod(be386::MethodCompilationRecord& record) {
  emitter_.tearDown();
  emitter_.setUp();
  // Listeners run after the reset, which would discard anything they had put into the emitter.
  for (Entry& e : entries_) {
    if (e.listener != nullptr) e.listener->beginMethod(record);
  }
}

}  // namespace qjit::fe_jbc

/*
 * Picks one of several registered implementations by the text of an option equation and keeps the
 * pick on the key's node. A key must be declared before anything is registered or looked up under
 * it, since both operations assert on a key they cannot find; declareKey builds the tree itself
 * when needed. Nodes own their children, while implementations are borrowed pointers that the tree
 * does not delete.
 */
#include "compiler/u/Registry.h"

#include <memory>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/u/OptionStore.h"

namespace qjit::u {

namespace {

constexpr const char* kModule = "src/u/Registry";

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(fe::foldCase(static_cast<uint8_t>(c)));
  return out;
}

// One type serves all three levels: implementation is filled only below a key, selected only on a
// key. Names are stored folded, so child expects a folded argument.
struct Node {
  std::string name;
  std::vector<std::unique_ptr<Node>> children;
  NamedObject* implementation = nullptr;
  NamedObject* selected = nullptr;

  Node* child(const std::string& foldedName) const {
    for (const auto& c : children) {
      if (c->name == foldedName) return c.get();
    }
    return nullptr;
  }
};

struct RegistryState {
  std::unique_ptr<Node> root;
};

RegistryState& reg() {
  static RegistryState s;
  return s;
}

Node* keyNode(std::string_view key) {
  Node* root = reg().root.get();
  return root == nullptr ? nullptr : root->child(folded(key));
}

}  // namespace

void Registry::init() {
  if (reg().root) return;
  reg().root = std::make_unique<Node>();
  reg().root->name = "registry";
}

void Registry::declareKey(std::string_view key) {
  init();
  if (keyNode(key) != nullptr) return;
  auto node = std::make_unique<Node>();
  node->name = folded(key);
  reg().root->children.push_back(std::move(node));
}

void Registry::registerImpl(std::string_view key, std::string_view name,
                            NamedObject* implementation) {
  Node* node = keyNode(key);
  Assert::check(node != nullptr, kModule, 58);
  std::string n = folded(name);
  // Registering a name again swaps the pointer in place; the key's selected keeps the earlier
  // object until the next lookup.
  if (Node* existing = node->child(n)) {
    existing->implementation = implementation;
    return;
  }
  auto impl = std::make_unique<Node>();
  impl->name = std::move(n);
  impl->implementation = implementation;
  node->children.push_back(std::move(impl));
}

NamedObject* Registry::lookup(std::string_view equation, std::string_view defaultName,
                              std::string_view key) {
  std::string choice = folded(defaultName);
  fe::Name value = CompilerEnv::equation(equation);
  // With default "Elf" and text "ELF" both fold to "elf", so the default stands without a check or
  // a warning.
  if (!value.isNone() && !value.isEmpty() && folded(value.view()) != choice) {
    Node* node = keyNode(key);
    Assert::check(node != nullptr, kModule, 72);
    if (node->child(folded(value.view())) == nullptr) {
      FormatArg args[] = {fe::NameTable::intern(equation), fe::NameTable::intern(defaultName)};
      Diagnostics* sink = CompilerEnv::sink();
      Assert::check(sink != nullptr, "src/u/qiEnv", 700);
      Diagnostics::warning(*sink, CompilerEnv::neutralPosition(), 434, args);
    } else {
      choice = folded(value.view());
    }
  }
  Node* node = keyNode(key);
  Assert::check(node != nullptr, kModule, 87);
  Node* impl = node->child(choice);
  // The default is never checked above, so an unregistered one stores null here and replaces any
  // earlier selection.
  node->selected = impl == nullptr ? nullptr : impl->implementation;
  node = keyNode(key);
  Assert::check(node != nullptr, kModule, 99);
  return node->selected;
}

NamedObject* Registry::selected(std::string_view key) {
  Node* node = keyNode(key);
  return node == nullptr ? nullptr : node->selected;
}

}  // namespace qjit::u

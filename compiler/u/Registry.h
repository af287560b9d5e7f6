// Implementations chosen by name: a tree of a root ("registry"), one node per
// key (such as "objFormat") and the implementations registered under it. A
// lookup names the implementation by an equation of the option store, with a
// default; the key remembers the implementation last selected. Names ignore
// ASCII letter case. The tree lives for the process.
#pragma once

#include <string_view>

#include "compiler/u/NamedObject.h"

namespace qjit::u {

struct Registry {
  static void init();
  static void declareKey(std::string_view key);
  // "assert at src/u/Registry:58" for an undeclared key.
  static void registerImpl(std::string_view key, std::string_view name,
                           NamedObject* implementation);
  // The implementation named by the equation's text, or by the default when
  // the text is empty, equal to the default or names nothing registered
  // (warning 434); none when nothing is registered under the choice.
  static NamedObject* lookup(std::string_view equation, std::string_view defaultName,
                             std::string_view key);
  // The implementation the key's last lookup selected, or none.
  static NamedObject* selected(std::string_view key);
};

}  // namespace qjit::u

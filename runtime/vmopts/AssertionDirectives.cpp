/*
 * Turns assertion options into two default flags and a sorted list of named directives, all held
 * in one file-wide state. isDirective recognizes an option by its prefix; parseAssertionDirective
 * then either sets a flag or links a new node into the list. The accessors read that state without
 * locking, so parsing has to be finished before other threads read it.
 */
#include "runtime/vmopts/AssertionDirectives.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {

struct DirectiveState {
  bool defaultStatus;
  bool systemStatus;
  AssertionDirective* head;
};
constinit DirectiveState state{};

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

struct Form {
  const char* prefix;
  bool enable;
  bool system;
};
// Longer prefixes of one family never start with a shorter one, so the
// order of the families is the only order that matters.
constexpr Form kForms[] = {
    {"-enableassertions", true, false},        {"-ea", true, false},
    {"-disableassertions", false, false},      {"-da", false, false},
    {"-enablesystemassertions", true, true},   {"-esa", true, true},
    {"-disablesystemassertions", false, true}, {"-dsa", false, true},
};

bool startsWith(const char* text, const char* prefix) noexcept {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// Only the prefix is tested, so "-eafoo" passes here and is judged by parseAssertionDirective.
bool AssertionDirectives::isDirective(const char* option) noexcept {
  for (const Form& form : kForms) {
    if (startsWith(option, form.prefix)) return true;
  }
  return false;
}

bool VMOptions::parseAssertionDirective(const char* option, bool ignoreUnrecognized) noexcept {
  const Form* match = nullptr;
  for (const Form& form : kForms) {
    if (startsWith(option, form.prefix)) {
      match = &form;
      break;
    }
  }
  // Callers must have checked the option with isDirective first; anything else is fatal here.
  if (match == nullptr) QKRN_RUNTIME_ERROR("%s", "Unexpected assertion directive");
  const char* rest = option + std::strlen(match->prefix);
  if (*rest == '\0') {
    (match->system ? state.systemStatus : state.defaultStatus) = match->enable;
    return true;
  }
  // The system forms take no name, so "-esa:foo" ends up here just as "-eafoo" does.
  if (match->system || *rest != ':') {
    if (ignoreUnrecognized) return true;
    errorhandling::report::ErrorOutput::printf("Unrecognized option %s", option);
    return false;
  }
  const char* name = rest + 1;
  std::size_t length = std::strlen(name);
  // "-ea:com.foo..." has a name of 10 characters; dropping the dots leaves the 7 of "com.foo" and
  // marks a package. "-ea:..." leaves an empty name.
  const bool isPackage = length >= 3 && std::strcmp(name + length - 3, "...") == 0;
  if (isPackage) length -= 3;
  auto* node = static_cast<AssertionDirective*>(allocator()->allocate(sizeof(AssertionDirective)));
  auto* copy = static_cast<char*>(allocator()->allocate(length + 1));
  // Either allocation may have failed alone, so the other one is given back before reporting
  // failure.
  if (node == nullptr || copy == nullptr) {
    if (node != nullptr) allocator()->release(node);
    if (copy != nullptr) allocator()->release(copy);
    return false;
  }
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  // "com/foo..." is stored as "com.foo"; a class name is kept as it was typed.
  if (isPackage) {
    for (char* c = copy; *c != '\0'; ++c) {
      if (*c == '/') *c = '.';
    }
  }
  *node = AssertionDirective{copy, isPackage, match->enable, nullptr};
  // Stops at the first name that is not longer than the new one. With names of length 7 and 3 in
  // the list, a new one of length 3 goes between them, ahead of its older equal.
  AssertionDirective** link = &state.head;
  while (*link != nullptr && std::strlen((*link)->name) > length) link = &(*link)->next;
  node->next = *link;
  *link = node;
  return true;
}

bool AssertionDirectives::defaultStatus() noexcept {
  return state.defaultStatus;
}
bool AssertionDirectives::systemStatus() noexcept {
  return state.systemStatus;
}
// The nodes stay owned by this file; callers must not free them or keep them across
// resetForTesting.
const AssertionDirective* AssertionDirectives::head() noexcept {
  return state.head;
}

void AssertionDirectives::resetForTesting() noexcept {
  while (AssertionDirective* node = state.head) {
    // The head moves on before the node is freed, since next lies inside the node.
    state.head = node->next;
    allocator()->release(node->name);
    allocator()->release(node);
  }
  state = DirectiveState{};
}

}  // namespace qkrn::vmopts

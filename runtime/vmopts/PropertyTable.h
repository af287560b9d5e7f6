// The table of every system property and typed runtime option. A property is
// a name with a string value; an option is a property bound to a variable of
// the kernel through its `OptionDescriptor`: registering it stores the
// default in the variable, and every later value for the name is parsed into
// the variable (or handed to the option's validator).
//
// The table takes no lock in its operations; callers hold `lock()` around
// bulk work (start-up, the copy into java.lang.System, the dump). Entries are
// never freed while the process runs.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::vmopts {

struct OptionDescriptor;

using BooleanValidator = bool (*)(bool value, OptionOrigin origin) noexcept;
using IntegerValidator = bool (*)(std::int64_t value, OptionOrigin origin) noexcept;
using StringValidator = bool (*)(const char* value, OptionOrigin origin) noexcept;

// How the values of one option are parsed; all fields null for a plain
// property.
struct OptionDescriptor {
  using Parse = bool (*)(void* variable, const OptionDescriptor* descriptor, const char* value,
                         OptionOrigin origin) noexcept;

  Parse parse = nullptr;
  union {
    BooleanValidator forBoolean;
    IntegerValidator forInteger;
    StringValidator forString;
    void* any;
  } validator{.any = nullptr};
  bool inverted = false;

  // Missing, empty or anything but "false" (any case) is true; inverted
  // negates. The validator alone decides what is stored when there is one.
  static bool parseBoolean(void* variable, const OptionDescriptor* descriptor, const char* value,
                           OptionOrigin origin) noexcept;
  // `VMOptions::parseSize`; an unparsable text prints "Invalid system
  // property value: %s" and keeps the variable.
  static bool parseInteger(void* variable, const OptionDescriptor* descriptor, const char* value,
                           OptionOrigin origin) noexcept;
  // Stores an owned copy (the old one freed) unless a validator takes it.
  static bool parseString(void* variable, const OptionDescriptor* descriptor, const char* value,
                          OptionOrigin origin) noexcept;
};

struct PropertyEntry {
  char* name;
  std::uint32_t hash;
  PropertyEntry* next;
  char* value;  // null: none
  bool specified;
  void* variable;  // null for a plain property
  OptionDescriptor descriptor;
};

class PropertyTable {
 public:
  static constexpr std::uint32_t kBuckets = 1024;

  constexpr PropertyTable() noexcept = default;

  static std::uint32_t hashOf(const char* name) noexcept;

  // A new name: an entry with copies of name and value, the specified flag,
  // the variable and a copy of the descriptor. An existing name: the value
  // replaced as setProperty does with origin 6 (descriptor and variable
  // passed are ignored). False, and registration failed, on an allocation
  // failure; false without doing anything once registration failed.
  bool defineOption(const char* name, const char* value, bool specified,
                    const OptionDescriptor* descriptor, void* variable) noexcept;
  // An existing name: the value replaced (specified from now on) and, for an
  // option, parsed into its variable (the parse result is the answer). An
  // unknown name is defined as a plain property; one under "vex." warns
  // "Warning: unknown VEX property: %s\n" first.
  bool setProperty(const char* name, const char* value, OptionOrigin origin) noexcept;
  bool setPropertyIfAbsent(const char* name, const char* value) noexcept;
  // The entry's own value text, or null when absent or valueless.
  const char* getProperty(const char* name) const noexcept;
  bool hasProperty(const char* name) const noexcept;
  PropertyEntry* find(const char* name) const noexcept;

  bool defineBooleanOption(const char* name, bool* variable, bool defaultValue, bool inverted,
                           BooleanValidator validator) noexcept;
  bool defineIntegerOption(const char* name, std::int64_t* variable, std::int64_t defaultValue,
                           IntegerValidator validator) noexcept;
  // The variable gets an owned copy of the default (null stays null).
  bool defineStringOption(const char* name, char** variable, const char* defaultValue,
                          StringValidator validator, const char* value, bool specified) noexcept;

  // GC-aware twins for Java-level callers: the same operations inside a
  // GC-safe region of the calling thread (the table holds no Java
  // references, so the whole operation may run there).
  bool defineOption_gc_aware(const char* name, const char* value, bool specified,
                             const OptionDescriptor* descriptor, void* variable) noexcept;
  bool setProperty_gc_aware(const char* name, const char* value, OptionOrigin origin) noexcept;
  bool setPropertyIfAbsent_gc_aware(const char* name, const char* value) noexcept;
  bool defineStringOption_gc_aware(const char* name, char** variable, const char* defaultValue,
                                   StringValidator validator, const char* value,
                                   bool specified) noexcept;

  // Every entry: bucket 0 to 1,023, each chain from its head.
  template <typename Visit>
  void forEach(Visit&& visit) const noexcept {
    for (PropertyEntry* head : buckets_) {
      for (PropertyEntry* e = head; e != nullptr; e = e->next) visit(*e);
    }
  }

  os::CriticalSection& lock() noexcept { return lock_; }
  bool registrationFailed() const noexcept { return registrationFailed_; }
  void setRegistrationFailed(bool failed) noexcept { registrationFailed_ = failed; }

  // For tests: every entry released, the flag cleared.
  void clear() noexcept;

 private:
  PropertyEntry* buckets_[kBuckets] = {};
  os::CriticalSection lock_{};
  bool registrationFailed_ = false;
};

// The lines the option parser writes for the options and "vex." properties
// it handles (the property dump and the crash report append them).
struct ExplicitSettingsLog {
  static void addOption(const char* option) noexcept;
  static void addProperty(const char* name, const char* value) noexcept;
  // The text so far ("" when nothing was logged).
  static const char* text() noexcept;
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::vmopts

/*
 * Holds properties in a chained hash table and passes new value texts on to the kernel variables
 * bound to their names. Defining a known name turns into setting it, and setting an unknown name
 * turns into defining it. Setting stores the text first and then runs the option's parser, which
 * writes the variable or asks the validator. A failed allocation of an entry or its texts raises a
 * flag that refuses new entries until it is reset. A separate static buffer collects explicit
 * settings as printable lines.
 */
#include "runtime/vmopts/PropertyTable.h"

#include <cstring>

#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::vmopts {

namespace {

using errorhandling::report::ErrorOutput;

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// A copy of text, or null for null. `failed` tells an allocation failure
// from a null text.
char* copyOf(const char* text, bool* failed) noexcept {
  *failed = false;
  if (text == nullptr) return nullptr;
  char* copy = allocator()->duplicate(text);
  *failed = copy == nullptr;
  return copy;
}

}  // namespace

// ---- Option descriptors -----------------------------------------------------

bool OptionDescriptor::parseBoolean(void* variable, const OptionDescriptor* descriptor,
                                    const char* value, OptionOrigin origin) noexcept {
  bool b = VMOptions::parseBoolean(value);
  // Inversion comes before the validator, which therefore sees the final value: "false" on an
  // inverted option arrives as true.
  if (descriptor->inverted) b = !b;
  if (descriptor->validator.forBoolean != nullptr) {
    return descriptor->validator.forBoolean(b, origin);
  }
  *static_cast<bool*>(variable) = b;
  return true;
}

bool OptionDescriptor::parseInteger(void* variable, const OptionDescriptor* descriptor,
                                    const char* value, OptionOrigin origin) noexcept {
  std::uint64_t n = 0;
  if (!VMOptions::parseSize(value, &n)) {
    ErrorOutput::printf("Invalid system property value: %s", value == nullptr ? "" : value);
    return false;
  }
  if (descriptor->validator.forInteger != nullptr) {
    return descriptor->validator.forInteger(static_cast<std::int64_t>(n), origin);
  }
  *static_cast<std::int64_t*>(variable) = static_cast<std::int64_t>(n);
  return true;
}

bool OptionDescriptor::parseString(void* variable, const OptionDescriptor* descriptor,
                                   const char* value, OptionOrigin origin) noexcept {
  // The validator gets the caller's text, not a copy, and the variable is left alone here.
  if (descriptor->validator.forString != nullptr) {
    return descriptor->validator.forString(value, origin);
  }
  auto** slot = static_cast<char**>(variable);
  bool failed = false;
  // Copying before the release keeps the old string when memory runs out. A null value is no
  // failure and sets the variable to null.
  char* copy = copyOf(value, &failed);
  if (failed) return false;
  if (*slot != nullptr) allocator()->release(*slot);
  *slot = copy;
  return true;
}

// ---- The table ----------------------------------------------------------------

std::uint32_t PropertyTable::hashOf(const char* name) noexcept {
  std::uint32_t h = 0;
  // Unsigned bytes keep the hash independent of the signedness of char, and overflow wraps modulo
  // 2^32. For "ab" it is 97 * 31 + 98 = 3105, which find() maps to bucket 3105 & 1023 = 33.
  for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) h = h * 31 + *p;
  return h;
}

PropertyEntry* PropertyTable::find(const char* name) const noexcept {
  const std::uint32_t h = hashOf(name);
  // The mask equals a modulo only while kBuckets is a power of two; defineOption must use the same
  // one.
  for (PropertyEntry* e = buckets_[h & (kBuckets - 1)]; e != nullptr; e = e->next) {
    if (e->hash == h && std::strcmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

bool PropertyTable::defineOption(const char* name, const char* value, bool specified,
                                 const OptionDescriptor* descriptor, void* variable) noexcept {
  if (registrationFailed_) return false;
  // The variable and descriptor are dropped here, so a name set before its option is registered
  // stays a plain property and the variable is not bound.
  if (find(name) != nullptr) return setProperty(name, value, OptionOrigin::kKernel);
  auto* entry = static_cast<PropertyEntry*>(allocator()->allocate(sizeof(PropertyEntry)));
  bool failed = false;
  char* nameCopy = entry == nullptr ? nullptr : copyOf(name, &failed);
  // Each step runs only if the one before it succeeded. The value copy is last, so when it fails
  // there is nothing of it to release below.
  char* valueCopy = nameCopy == nullptr ? nullptr : copyOf(value, &failed);
  if (entry == nullptr || nameCopy == nullptr || failed) {
    if (nameCopy != nullptr) allocator()->release(nameCopy);
    if (entry != nullptr) allocator()->release(entry);
    registrationFailed_ = true;
    return false;
  }
  const std::uint32_t h = hashOf(name);
  // New entries go to the head of their chain, and the descriptor is copied in, so callers may
  // pass one from their stack. The value text is stored without being parsed into the variable.
  PropertyEntry*& head = buckets_[h & (kBuckets - 1)];
  *entry = PropertyEntry{nameCopy,
                         h,
                         head,
                         valueCopy,
                         specified,
                         variable,
                         descriptor != nullptr ? *descriptor : OptionDescriptor{}};
  head = entry;
  return true;
}

bool PropertyTable::setProperty(const char* name, const char* value, OptionOrigin origin) noexcept {
  PropertyEntry* entry = find(name);
  if (entry == nullptr) {
    if (std::strncmp(name, "vex.", 4) == 0) {
      ErrorOutput::printf("Warning: unknown VEX property: %s\n", name);
    }
    return defineOption(name, value, true, nullptr, nullptr);
  }
  bool failed = false;
  char* copy = copyOf(value, &failed);
  if (failed) {
    registrationFailed_ = true;
    return false;
  }
  // The parser below still reads value after this release, so value must not be the pointer
  // getProperty returned for this name.
  if (entry->value != nullptr) allocator()->release(entry->value);
  entry->value = copy;
  entry->specified = true;
  if (entry->variable == nullptr || entry->descriptor.parse == nullptr) return true;
  // A refusal does not undo the steps above: the entry keeps the new text and counts as specified
  // even when the answer is false.
  return entry->descriptor.parse(entry->variable, &entry->descriptor, value, origin);
}

bool PropertyTable::setPropertyIfAbsent(const char* name, const char* value) noexcept {
  if (find(name) != nullptr) return true;
  return setProperty(name, value, OptionOrigin::kKernel);
}

const char* PropertyTable::getProperty(const char* name) const noexcept {
  const PropertyEntry* entry = find(name);
  return entry == nullptr ? nullptr : entry->value;
}

bool PropertyTable::hasProperty(const char* name) const noexcept {
  return find(name) != nullptr;
}

bool PropertyTable::defineBooleanOption(const char* name, bool* variable, bool defaultValue,
                                        bool inverted, BooleanValidator validator) noexcept {
  OptionDescriptor descriptor;
  descriptor.parse = &OptionDescriptor::parseBoolean;
  descriptor.validator.forBoolean = validator;
  descriptor.inverted = inverted;
  *variable = defaultValue;
  // The null value leaves getProperty answering null until the name is set, though the variable
  // already holds the default. The default was stored without inversion or validation.
  return defineOption(name, nullptr, false, &descriptor, variable);
}

bool PropertyTable::defineIntegerOption(const char* name, std::int64_t* variable,
                                        std::int64_t defaultValue,
                                        IntegerValidator validator) noexcept {
  OptionDescriptor descriptor;
  descriptor.parse = &OptionDescriptor::parseInteger;
  descriptor.validator.forInteger = validator;
  *variable = defaultValue;
  return defineOption(name, nullptr, false, &descriptor, variable);
}

bool PropertyTable::defineStringOption(const char* name, char** variable, const char* defaultValue,
                                       StringValidator validator, const char* value,
                                       bool specified) noexcept {
  OptionDescriptor descriptor;
  descriptor.parse = &OptionDescriptor::parseString;
  descriptor.validator.forString = validator;
  bool failed = false;
  char* copy = copyOf(defaultValue, &failed);
  if (failed) {
    registrationFailed_ = true;
    return false;
  }
  // The variable must start as null or hold a string from this allocator, since it is released
  // here. The default copy stays in it even if defineOption then fails.
  if (*variable != nullptr) allocator()->release(*variable);
  *variable = copy;
  return defineOption(name, value, specified, &descriptor, variable);
}

bool PropertyTable::defineOption_gc_aware(const char* name, const char* value, bool specified,
                                          const OptionDescriptor* descriptor,
                                          void* variable) noexcept {
  return memory::gc::sections::runGCSafe(
      [&]() noexcept { return defineOption(name, value, specified, descriptor, variable); });
}

bool PropertyTable::setProperty_gc_aware(const char* name, const char* value,
                                         OptionOrigin origin) noexcept {
  return memory::gc::sections::runGCSafe(
      [&]() noexcept { return setProperty(name, value, origin); });
}

bool PropertyTable::setPropertyIfAbsent_gc_aware(const char* name, const char* value) noexcept {
  return memory::gc::sections::runGCSafe(
      [&]() noexcept { return setPropertyIfAbsent(name, value); });
}

bool PropertyTable::defineStringOption_gc_aware(const char* name, char** variable,
                                                const char* defaultValue, StringValidator validator,
                                                const char* value, bool specified) noexcept {
  return memory::gc::sections::runGCSafe([&]() noexcept {
    return defineStringOption(name, variable, defaultValue, validator, value, specified);
  });
}

void PropertyTable::clear() noexcept {
  for (PropertyEntry*& head : buckets_) {
    while (head != nullptr) {
      PropertyEntry* e = head;
      // The head moves on before its entry is released, so the bucket ends up null. Strings held
      // by option variables are not released.
      head = e->next;
      allocator()->release(e->name);
      if (e->value != nullptr) allocator()->release(e->value);
      allocator()->release(e);
    }
  }
  registrationFailed_ = false;
}

// ---- Explicit settings ------------------------------------------------------------

namespace {
// constinit rules out dynamic initialisation, so lines can be logged before any static constructor
// has run.
constinit util::BStringBuffer explicitSettings{&memory::rtalloc::RuntimeAllocator::checkedInstance,
                                               util::BStringBuffer::ForStaticStorage{}};
}  // namespace

void ExplicitSettingsLog::addOption(const char* option) noexcept {
  explicitSettings.appendFormat("  %s\n", option);
}

void ExplicitSettingsLog::addProperty(const char* name, const char* value) noexcept {
  // Null and empty differ: for vex.a they give "-Dvex.a" and "-Dvex.a=".
  if (value == nullptr) {
    explicitSettings.appendFormat("  -D%s\n", name);
  } else {
    explicitSettings.appendFormat("  -D%s=%s\n", name, value);
  }
}

const char* ExplicitSettingsLog::text() noexcept {
  // Points into the live buffer, so use the text before the next line is added or the log is
  // reset.
  return explicitSettings.chars();
}

void ExplicitSettingsLog::resetForTesting() noexcept {
  explicitSettings.free();
}

}  // namespace qkrn::vmopts

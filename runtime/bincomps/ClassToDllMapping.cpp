#include "runtime/bincomps/ClassToDllMapping.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::bincomps {

namespace {

// A class or package name mapped to its component record.
struct NameEntry {
  char* name;
  std::uint32_t hash;
  DllRecord* component;
  NameEntry* next;
};

constexpr std::uint32_t kBuckets = 256;

struct Tables {
  DllRecord* components;
  std::uint32_t componentCount;
  NameEntry* classes[kBuckets];
  NameEntry* packages[kBuckets];
};
constinit Tables tables{};

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

std::uint32_t hashOf(const char* name, std::size_t length) noexcept {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length; ++i) h = h * 31 + static_cast<unsigned char>(name[i]);
  return h;
}

// Names compare in slash form, so "a.b.C" and "a/b/C" are one class.
char* slashCopy(const char* name, std::size_t length) noexcept {
  auto* copy = static_cast<char*>(allocator()->allocate(length + 1));
  if (copy == nullptr) return nullptr;
  for (std::size_t i = 0; i < length; ++i) copy[i] = name[i] == '.' ? '/' : name[i];
  copy[length] = '\0';
  return copy;
}

bool add(NameEntry** buckets, const char* name, DllRecord* component) noexcept {
  char* copy = slashCopy(name, std::strlen(name));
  auto* entry = static_cast<NameEntry*>(allocator()->allocate(sizeof(NameEntry)));
  if (copy == nullptr || entry == nullptr) {
    if (copy != nullptr) allocator()->release(copy);
    if (entry != nullptr) allocator()->release(entry);
    return false;
  }
  const std::uint32_t h = hashOf(copy, std::strlen(copy));
  *entry = NameEntry{copy, h, component, buckets[h % kBuckets]};
  buckets[h % kBuckets] = entry;
  return true;
}

NameEntry* find(NameEntry* const* buckets, const char* name, std::size_t length) noexcept {
  char* key = slashCopy(name, length);
  if (key == nullptr) return nullptr;
  const std::uint32_t h = hashOf(key, length);
  NameEntry* found = nullptr;
  for (NameEntry* e = buckets[h % kBuckets]; e != nullptr && found == nullptr; e = e->next) {
    if (e->hash == h && std::strcmp(e->name, key) == 0) found = e;
  }
  allocator()->release(key);
  return found;
}

void releaseAll(NameEntry** buckets) noexcept {
  for (std::uint32_t i = 0; i < kBuckets; ++i) {
    while (NameEntry* e = buckets[i]) {
      buckets[i] = e->next;
      allocator()->release(e->name);
      allocator()->release(e);
    }
  }
}

bool isLineEnd(char c) noexcept {
  return c == '\r' || c == '\n';
}

}  // namespace

bool ClassToDllMapping::init() noexcept {
  return true;
}

DllRecord* ClassToDllMapping::component(const char* name) noexcept {
  const std::uint32_t h = hashOf(name, std::strlen(name));
  for (DllRecord* r = tables.components; r != nullptr; r = r->next) {
    if (r->hash == h && std::strcmp(r->name, name) == 0) return r;
  }
  auto* record = static_cast<DllRecord*>(allocator()->allocate(sizeof(DllRecord)));
  char* copy = allocator()->duplicate(name);
  if (record == nullptr || copy == nullptr) {
    if (record != nullptr) allocator()->release(record);
    if (copy != nullptr) allocator()->release(copy);
    return nullptr;
  }
  *record = DllRecord{copy, h, false, tables.components};
  tables.components = record;
  ++tables.componentCount;
  return record;
}

bool ClassToDllMapping::addClass(const char* name, DllRecord* component) noexcept {
  return add(tables.classes, name, component);
}

bool ClassToDllMapping::addPackage(const char* name, DllRecord* component) noexcept {
  return add(tables.packages, name, component);
}

bool ClassToDllMapping::define(const char* name, const char* componentName) noexcept {
  DllRecord* record = component(componentName);
  if (record == nullptr) return false;
  const std::size_t length = std::strlen(name);
  if (length > 0 && name[length - 1] == '*') {
    // "a.b.*" maps the package a.b.
    util::BStringBuffer package;
    package.append(name, length - 1);
    while (package.getLen() > 0 && (package.chars()[package.getLen() - 1] == '.' ||
                                    package.chars()[package.getLen() - 1] == '/')) {
      package.setLength(package.getLen() - 1);
    }
    const bool ok = addPackage(package.chars(), record);
    package.free();
    return ok;
  }
  return addClass(name, record);
}

bool ClassToDllMapping::parse(const char* text, std::size_t length) noexcept {
  // A writable copy: each name is cut in place while it is acted on.
  auto* copy = static_cast<char*>(allocator()->allocate(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  DllRecord* current = nullptr;
  bool ok = true;
  std::size_t i = 0;
  while (ok) {
    while (i < length && isLineEnd(copy[i])) ++i;
    if (i >= length) break;
    const char command = copy[i++];
    if (i >= length || (copy[i] != ' ' && copy[i] != '\t')) {
      allocator()->release(copy);
      QKRN_RUNTIME_ERROR("%s",
                         "Invalid class-to-DLL mapping file: whitespace expected after command");
    }
    while (i < length && (copy[i] == ' ' || copy[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < length && !isLineEnd(copy[i])) ++i;
    if (i == start) {
      allocator()->release(copy);
      QKRN_RUNTIME_ERROR("%s",
                         "Invalid class-to-DLL mapping file: non-empty name should follow command");
    }
    const char saved = copy[i];
    copy[i] = '\0';
    const char* name = copy + start;
    switch (command) {
      case 'D':
        current = component(name);
        ok = current != nullptr;
        break;
      case 'C':
      case 'P':
        if (current == nullptr) {
          allocator()->release(copy);
          QKRN_RUNTIME_ERROR("%s",
                             "Invalid class-to-DLL mapping file: C or P line before any D line");
        }
        ok = command == 'C' ? addClass(name, current) : addPackage(name, current);
        break;
      default: {
        const auto code = static_cast<unsigned>(static_cast<unsigned char>(command));
        allocator()->release(copy);
        QKRN_RUNTIME_ERROR("Invalid class-to-DLL mapping file: unexpected command %c (0x%x)",
                           command, code);
      }
    }
    copy[i] = saved;
  }
  allocator()->release(copy);
  return ok;
}

bool ClassToDllMapping::mapFilePath(char* out, std::size_t size) noexcept {
  const char* home = vmopts::VMOptions::runtimeDirectory();
  if (home == nullptr) return false;
  util::BStringBuffer path;
  path.appendFormat(
      "%s/vexrt/dynlookup%s%s.tbl", home,
      vmopts::VMOptions::productVersionText() != nullptr ? vmopts::VMOptions::productVersionText()
                                                         : "",
      vmopts::VMOptions::profileCode() != nullptr ? vmopts::VMOptions::profileCode() : "");
  const bool fits = static_cast<std::size_t>(path.getLen()) < size;
  if (fits) path.copyTo(out);
  path.free();
  return fits;
}

bool ClassToDllMapping::parseLookupTable() noexcept {
  char path[4096];
  util::BStringBuffer text;
  const bool read = mapFilePath(path, sizeof path) && filesys::FSUtils::readTextFile(path, text);
  if (!read) {
    text.free();
    errorhandling::report::ErrorOutput::print("Unable to read dynamic components lookup table");
    return false;
  }
  const bool ok = parse(text.chars(), static_cast<std::size_t>(text.getLen()));
  text.free();
  return ok;
}

bool ClassToDllMapping::loadTable() noexcept {
  if (vmopts::VMOptions::singleComponent()) return true;
  return parseLookupTable();
}

const DllRecord* ClassToDllMapping::lookupPackage(const char* name) noexcept {
  NameEntry* entry = find(tables.packages, name, std::strlen(name));
  if (entry == nullptr) return nullptr;
  entry->component->used = true;
  return entry->component;
}

const DllRecord* ClassToDllMapping::lookupClass(const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  NameEntry* entry = find(tables.classes, name, length);
  if (entry == nullptr) {
    std::size_t end = length;
    while (end > 0 && name[end - 1] != '/' && name[end - 1] != '.') --end;
    entry = find(tables.packages, name, end == 0 ? 0 : end - 1);
  }
  if (entry == nullptr) return nullptr;
  entry->component->used = true;
  return entry->component;
}

std::uint32_t ClassToDllMapping::componentCount() noexcept {
  return tables.componentCount;
}

void ClassToDllMapping::resetForTesting() noexcept {
  releaseAll(tables.classes);
  releaseAll(tables.packages);
  while (DllRecord* r = tables.components) {
    tables.components = r->next;
    allocator()->release(r->name);
    allocator()->release(r);
  }
  tables.componentCount = 0;
}

}  // namespace qkrn::bincomps

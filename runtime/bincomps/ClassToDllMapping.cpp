/*
 * Maps class names to the component libraries that may hold them and loads those libraries when a
 * class is wanted. Lines of the lookup table and single options both end in put, which hangs
 * component records on name entries. A lookup goes the other way: candidates copies the matching
 * records out under the map's lock, then find hands them one by one to tryComponent, which loads,
 * searches, and keeps or unloads. The marks set there steer later attempts and choose what the log
 * lists. All loading goes through a replaceable set of function pointers.
 */
#include "runtime/bincomps/ClassToDllMapping.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/filesys/FSUtils.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::bincomps {

namespace {

using util::CStringHashtable;
using util::CStringHashtableEntry;
using util::CStringHashtableIterator;

// A class, package or prefix with its components (DllRecord addresses),
// the one declared last first.
using NameEntry = NativeStringListRecord;

// The components table is keyed with byteHash, the other three with javaHash. An entry is found
// again only with the hash it was stored under, so the two must not be mixed.
struct Tables {
  CStringHashtable components;
  CStringHashtable prefixes;
  CStringHashtable classes;
  CStringHashtable packages;
  bool ready;
};
constinit Tables tables{};
constinit os::CriticalSection mapLock;

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// Holds the map's lock for a scope. The wait for the lock runs inside runGCSafe, while leaving
// needs no such wrapping. Copying is deleted because a second destructor would leave the lock
// twice.
struct MapScope {
  MapScope() noexcept {
    util::runGCSafe([] { mapLock.enter(); });
  }
  ~MapScope() { mapLock.leave(); }
  MapScope(const MapScope&) = delete;
  MapScope& operator=(const MapScope&) = delete;
};

// The bytes are read as unsigned, so 0xC3 adds 195 and not -61, and the sum wraps modulo 2^32. For
// "AB" the result is 31 * 65 + 66 = 2081.
std::int32_t byteHash(const char* name) noexcept {
  std::uint32_t h = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) h = 31 * h + *p;
  return static_cast<std::int32_t>(h);
}

// Differs from byteHash once a name leaves ASCII: U+00E9 is the two bytes C3 A9, which byteHash
// turns into 31 * 195 + 169 = 6214, while the Java hash of that one character is 233.
std::int32_t javaHash(const char* name) noexcept {
  return util::ModifiedUtf8::javaHashCode(name);
}

// The tables exist once init ran; tests and option parsing before start-up
// make them on first use.
bool ensureTables() noexcept {
  return tables.ready || ClassToDllMapping::init();
}

NameEntry* nameEntry(CStringHashtable& table, const char* name) noexcept {
  CStringHashtableEntry* e = table.find(name, javaHash(name));
  return e != nullptr ? NativeStringListRecord::ofEntry(e) : nullptr;
}

// Puts the component at the head of the name's list, creating the entry
// (freed again when it cannot be put into the table).
bool put(CStringHashtable& table, const char* name, DllRecord* component) noexcept {
  if (!ensureTables()) return false;
  NameEntry* e = nameEntry(table, name);
  if (e == nullptr) {
    e = NativeStringListRecord::create(name, javaHash(name));
    if (e == nullptr) return false;
    // The table takes over the entry only when this succeeds; until then it belongs to this
    // method, hence the free on failure.
    if (!table.put(e->asEntry())) {
      NativeStringListRecord::free(e);
      return false;
    }
  }
  // The list keeps the record's bare address, so a component record must live as long as any list
  // that names it. A newly created entry stays in the table even when this step fails, so readers
  // must cope with an empty list.
  return NativeStringListRecord::addValue(e, reinterpret_cast<std::uint64_t>(component));
}

bool isLineEnd(char c) noexcept {
  return c == '\r' || c == '\n';
}

// Appends the nodes' components to out (up to max), counting them all.
void collect(const NameEntry* e, const DllRecord** out, std::int32_t max,
             std::int32_t* count) noexcept {
  for (const NativeStringValue* n = NativeStringListRecord::values(e); n != nullptr; n = n->next) {
    // Past max only the count grows. With max 1 and three nodes, out receives the first component
    // and the count still rises by 3.
    if (*count < max) out[*count] = reinterpret_cast<const DllRecord*>(n->value);
    ++*count;
  }
}

// ---- The component registry's loading ----

bool registryLoad(const char* name, void** handle, std::uint64_t* first) noexcept {
  DynamicComponent loaded{};
  if (ComponentRegistry::loadDynamicComponent(&loaded, name) == nullptr) return false;
  *handle = loaded.handle;
  *first = loaded.first;
  return true;
}

void registryUnload(void* handle) noexcept {
  DynamicComponent loaded{handle, 0};
  ComponentRegistry::unloadDynamicComponent(&loaded);
}

typedesc::ClassOrInterfTypeDesc* registrySearch(std::uint64_t first, std::int32_t hash,
                                                const typedesc::TDMatchKey* key) noexcept {
  ComponentRegistry::lock_gc_aware();
  ComponentIterator it;
  ComponentIterator::startAt(&it, Components::listHead(), first);
  typedesc::ClassOrInterfTypeDesc* found = nullptr;
  // Stops at the first component that has the class, so registration order decides between two
  // that both have it.
  while (found == nullptr && it.hasNext()) {
    found = typedesc::TypesTable::lookup(it.next(), hash, key);
  }
  ComponentRegistry::unlock_gc_aware();
  return found;
}

// The file-system layer's mount, installed by init.
constinit ClassToDllMapping::MountComponent mountComponent = nullptr;

void registryMount(std::uint64_t first) noexcept {
  ComponentRegistry::lock_gc_aware();
  ComponentIterator it;
  ComponentIterator::startAt(&it, Components::listHead(), first);
  while (it.hasNext()) {
    const ComponentDescriptor* cd = it.next();
    // Without an installed hook the walk does nothing. The hook is called with the registry's lock
    // held.
    if (mountComponent != nullptr) mountComponent(cd);
  }
  ComponentRegistry::unlock_gc_aware();
}

constexpr DllLoading kRegistryLoading = {&registryLoad, &registryUnload, &registrySearch,
                                         &registryMount};
constinit const DllLoading* loading = &kRegistryLoading;

// Tries one component: loads its library (outside every lock), searches the
// components that load registered, and closes the library when none has
// the class.
typedesc::ClassOrInterfTypeDesc* tryComponent(DllRecord* c, std::int32_t hash,
                                              const typedesc::TDMatchKey* key) noexcept {
  {
    MapScope scope;
    // A failed component would only fail again, and a used one is already loaded. The scope ends
    // before the load below, which must run without the map's lock.
    if (c->isFirstMarked() || c->isSecondMarked()) return nullptr;
  }
  void* handle = nullptr;
  std::uint64_t first = 0;
  if (!loading->load(c->getText(), &handle, &first)) {
    MapScope scope;
    c->setFirstMark();  // load failed: never tried again
    return nullptr;
  }
  typedesc::ClassOrInterfTypeDesc* found = loading->search(first, hash, key);
  // No mark is set here, so the component stays eligible and its library is loaded again when
  // another class leads to it.
  if (found == nullptr) {
    loading->unload(handle);
    return nullptr;
  }
  {
    MapScope scope;
    c->setSecondMark();  // used
  }
  // Reached only for a library that stays loaded, and after the map's lock has been left, since
  // the registry's mount takes the registry's lock.
  loading->mount(first);
  return found;
}

// The components of a name entry, in list order, copied under the lock so
// that loading runs without it.
constexpr std::int32_t kMaxCandidates = 256;

}  // namespace

bool ClassToDllMapping::init(MountComponent mount) noexcept {
  // Stored before the ready check, so a call that passes a hook still installs it when an earlier
  // use, by way of ensureTables, has already made the tables without one.
  mountComponent = mount;
  if (tables.ready) return true;
  if (CStringHashtable::initSmall(&tables.components) == nullptr) return false;
  if (CStringHashtable::init(&tables.prefixes) == nullptr ||
      CStringHashtable::init(&tables.classes) == nullptr ||
      CStringHashtable::init(&tables.packages) == nullptr) {
    return false;
  }
  // Set last, so after a failed allocation the lookups keep answering that nothing is mapped and
  // never touch a half-made set of tables.
  tables.ready = true;
  return true;
}

// Takes no lock itself; define calls it with the map's lock already held. The same name yields the
// same record each time, which lets marks set through one list be seen through every other.
DllRecord* ClassToDllMapping::component(const char* name) noexcept {
  if (!ensureTables()) return nullptr;
  const std::int32_t h = byteHash(name);
  if (CStringHashtableEntry* found = tables.components.find(name, h)) {
    return NativeStringRecord::ofEntry(found);
  }
  DllRecord* record = NativeStringRecord::create(name, h);
  if (record == nullptr) return nullptr;
  if (!tables.components.put(record->asEntry())) {
    NativeStringRecord::free(record);
    return nullptr;
  }
  return record;
}

bool ClassToDllMapping::addClass(const char* className, DllRecord* component) noexcept {
  return put(tables.classes, className, component);
}

bool ClassToDllMapping::addPackage(const char* packageName, DllRecord* component) noexcept {
  return put(tables.packages, packageName, component);
}

bool ClassToDllMapping::define(const char* pattern, const char* componentName) noexcept {
  MapScope scope;
  DllRecord* record = component(componentName);
  if (record == nullptr) return false;
  const std::size_t length = std::strlen(pattern);
  // The length test keeps an empty pattern from indexing before its start; such a pattern is then
  // added as a class name.
  if (length > 0 && pattern[length - 1] == '*') {
    // "a.b.*" is the prefix "a.b.": every class whose name starts so; "*"
    // alone the empty prefix, every class.
    util::BStringBuffer prefix;
    prefix.append(pattern, length - 1);
    const bool ok = put(tables.prefixes, prefix.chars(), record);
    prefix.free();
    return ok;
  }
  return addClass(pattern, record);
}

bool ClassToDllMapping::parse(const char* text, std::size_t length) noexcept {
  // A writable copy: each name is cut in place while it is acted on.
  auto* copy = static_cast<char*>(allocator()->allocate(length + 1));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length);
  // Gives the last name a byte to be cut at when the text has no final line end, because i then
  // equals length.
  copy[length] = '\0';
  DllRecord* current = nullptr;
  bool ok = true;
  std::size_t i = 0;
  while (ok) {
    while (i < length && isLineEnd(copy[i])) ++i;
    if (i >= length) break;
    const char command = copy[i++];
    // For "D libx.so\n" the command is at 0, the name starts at 2 and i stops at 9, the line end.
    if (i >= length || (copy[i] != ' ' && copy[i] != '\t')) {
      // The copy is released before each fatal report, as control does not come back to the
      // release at the end.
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
        // Entries need a component to point to, and current stays null until a D line has been
        // acted on.
        if (current == nullptr) {
          allocator()->release(copy);
          QKRN_RUNTIME_ERROR("%s",
                             "Invalid class-to-DLL mapping file: C or P line before any D line");
        }
        ok = command == 'C' ? addClass(name, current) : addPackage(name, current);
        break;
      default: {
        // The cast through unsigned char prevents sign extension: a byte 0xE9 is reported as 0xe9
        // and not as 0xffffffe9.
        const auto code = static_cast<unsigned>(static_cast<unsigned char>(command));
        allocator()->release(copy);
        QKRN_RUNTIME_ERROR("Invalid class-to-DLL mapping file: unexpected command %c (0x%x)",
                           command, code);
      }
    }
    // Puts the line end back for the skip at the top of the loop. Left as zero, it would be taken
    // for the next command and end in the fatal default case.
    copy[i] = saved;
  }
  allocator()->release(copy);
  // On false, the lines handled before the failure remain in the tables.
  return ok;
}

// With home "/j" and neither version nor profile text, the path is "/j/vexrt/dynlookup.tbl".
bool ClassToDllMapping::mapFilePath(char* out, std::size_t size) noexcept {
  const char* home = vmopts::VMOptions::runtimeDirectory();
  if (home == nullptr) return false;
  util::BStringBuffer path;
  path.appendFormat(
      "%s/vexrt/dynlookup%s%s.tbl", home,
      vmopts::VMOptions::productVersionText() != nullptr ? vmopts::VMOptions::productVersionText()
                                                         : "",
      vmopts::VMOptions::profileCode() != nullptr ? vmopts::VMOptions::profileCode() : "");
  // Strictly less, to leave room for the terminating zero: a buffer of 4096 takes at most 4095
  // characters.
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

// Nothing removes duplicates: a component named by the class, its package and a prefix appears
// three times and counts three times.
std::int32_t ClassToDllMapping::candidates(const char* className, const DllRecord** out,
                                           std::int32_t max) noexcept {
  MapScope scope;
  std::int32_t count = 0;
  if (!tables.ready) return 0;
  if (const NameEntry* e = nameEntry(tables.classes, className)) {
    collect(e, out, max, &count);
  }
  // The unnamed package has no package step.
  if (const char* lastDot = std::strrchr(className, '.')) {
    util::BStringBuffer package;
    package.append(className, static_cast<std::size_t>(lastDot - className));
    if (const NameEntry* e = nameEntry(tables.packages, package.chars())) {
      collect(e, out, max, &count);
    }
    package.free();
  }
  // Hashing cannot find a partial match, so every prefix entry is compared. "a.b." matches "a.b.C"
  // but not "a.bc.D", and the order among matching prefixes is the iterator's.
  CStringHashtableIterator it;
  it.init(&tables.prefixes);
  while (it.hasNext()) {
    const NameEntry* e = NativeStringListRecord::ofEntry(it.next());
    const std::size_t n = std::strlen(e->getText());
    if (std::strncmp(className, e->getText(), n) == 0) collect(e, out, max, &count);
  }
  return count;
}

typedesc::ClassOrInterfTypeDesc* ClassToDllMapping::find(const char* className, std::int32_t hash,
                                                         const typedesc::TDMatchKey* key) noexcept {
  const DllRecord* tried[kMaxCandidates];
  const std::int32_t total = candidates(className, tried, kMaxCandidates);
  // The total may exceed the array; candidates beyond the first 256 are not tried.
  const std::int32_t n = total < kMaxCandidates ? total : kMaxCandidates;
  for (std::int32_t i = 0; i < n; ++i) {
    // The const is cast away because trying a component sets its marks.
    if (auto* td = tryComponent(const_cast<DllRecord*>(tried[i]), hash, key)) return td;
  }
  return nullptr;
}

const DllRecord* ClassToDllMapping::lookupClass(const char* className) noexcept {
  const DllRecord* first = nullptr;
  return candidates(className, &first, 1) > 0 ? first : nullptr;
}

const DllRecord* ClassToDllMapping::lookupPackage(const char* packageName) noexcept {
  MapScope scope;
  if (!tables.ready) return nullptr;
  const NameEntry* e = nameEntry(tables.packages, packageName);
  // Guards against both a missing entry and an entry whose list is empty.
  const NativeStringValue* first = e != nullptr ? NativeStringListRecord::values(e) : nullptr;
  return first != nullptr ? reinterpret_cast<const DllRecord*>(first->value) : nullptr;
}

std::uint32_t ClassToDllMapping::componentCount() noexcept {
  return tables.ready ? static_cast<std::uint32_t>(tables.components.getCount()) : 0;
}

void ClassToDllMapping::dllsLogPath(const char* executable, util::BStringBuffer* out) noexcept {
  const char* slash = std::strrchr(executable, '/');
  const char* dot = std::strrchr(executable, '.');
  // A dot counts only after the last slash: "/opt/run.bin" gives "/opt/run.dlls", but
  // "/opt/app.d/run" gives "/opt/app.d/run.dlls".
  const std::size_t keep = dot != nullptr && (slash == nullptr || dot > slash)
                               ? static_cast<std::size_t>(dot - executable)
                               : std::strlen(executable);
  out->append(executable, keep);
  out->append(".dlls");
}

void ClassToDllMapping::writeUsedDllsTo(const char* path) noexcept {
  if (!tables.ready) return;
  // Truncates at once, so the log ends up empty when no component has been used.
  const int fd = util::runGCSafe([&] { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666); });
  if (fd < 0) {
    errorhandling::report::ErrorOutput::printf("Unable to open file \"%s\"", path);
    return;
  }
  {
    MapScope scope;
    CStringHashtableIterator it;
    it.init(&tables.components);
    while (it.hasNext()) {
      const DllRecord* c = NativeStringRecord::ofEntry(it.next());
      if (!c->isSecondMarked()) continue;
      util::BStringBuffer line;
      line.append(c->getText());
      line.append('\n');
      const auto size = static_cast<std::size_t>(line.getLen());
      // A short write counts as a failure too. It is reported and the walk goes on with the next
      // component.
      const bool written = util::runGCSafe(
          [&] { return ::write(fd, line.chars(), size) == static_cast<ssize_t>(size); });
      line.free();
      if (!written) errorhandling::report::ErrorOutput::printf("Unable to write file \"%s\"", path);
    }
  }
  // Checked because some file systems report a delayed write error only at close.
  if (util::runGCSafe([&] { return ::close(fd); }) != 0) {
    errorhandling::report::ErrorOutput::printf("Unable to write file \"%s\"", path);
  }
}

void ClassToDllMapping::writeUsedDlls() noexcept {
  if (!tables.ready) return;
  util::BStringBuffer executable;
  os::DynamicLibs::getExecutablePath(executable);
  util::BStringBuffer path;
  dllsLogPath(executable.chars(), &path);
  writeUsedDllsTo(path.chars());
  path.free();
  executable.free();
}

// Keeps the pointer and makes no copy, so the given structure must outlive its use.
void ClassToDllMapping::setLoading(const DllLoading* l) noexcept {
  loading = l != nullptr ? l : &kRegistryLoading;
}

void ClassToDllMapping::resetForTesting() noexcept {
  MapScope scope;
  if (!tables.ready) return;
  // These lists hold addresses of component records, so they go first and the records after them.
  for (CStringHashtable* t : {&tables.prefixes, &tables.classes, &tables.packages}) {
    for (std::int32_t b = 0; b < t->capacity; ++b) {
      for (CStringHashtableEntry* e = t->buckets[b]; e != nullptr;) {
        // Read before the entry is freed, as the link lies inside it.
        CStringHashtableEntry* next = e->next;
        NativeStringListRecord::freeValues(NativeStringListRecord::ofEntry(e));
        NativeStringListRecord::free(NativeStringListRecord::ofEntry(e));
        e = next;
      }
    }
    t->free();
  }
  for (std::int32_t b = 0; b < tables.components.capacity; ++b) {
    for (CStringHashtableEntry* e = tables.components.buckets[b]; e != nullptr;) {
      CStringHashtableEntry* next = e->next;
      NativeStringRecord::free(NativeStringRecord::ofEntry(e));
      e = next;
    }
  }
  tables.components.free();
  // Clears ready, so the next use builds new tables. The mount hook and the loading in force are
  // left as they are.
  tables = Tables{};
}

}  // namespace qkrn::bincomps

/*
 * Brings a compiled component into the running program and takes it out again. VR_Loader checks
 * the descriptor, copies the runtime entries into it, reads its configuration block, binds its
 * imports to the components that export them, and registers it last, so a component that fails is
 * never listed. Before the runtime has started, only the early configuration records are applied;
 * applyAllConfigurations and prepareAllComponents later finish the work for the whole list, while
 * a component loaded after the start gets it at once. Imports may load further libraries, found
 * through redirection records or a shared search path.
 */
#include "runtime/bincomps/Loader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "runtime/bincomps/ByteSpan.h"
#include "runtime/bincomps/ComponentFiles.h"
#include "runtime/bincomps/ComponentImage.h"
#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/bincomps/ConfigurationRecords.h"
#include "runtime/bincomps/ExportSection.h"
#include "runtime/bincomps/ImportSection.h"
#include "runtime/bincomps/LinkErrors.h"
#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/filesys/EmbeddedFileSystem.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/TextScrambler.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::bincomps {

using errorhandling::report::FatalErrors;
using errorhandling::report::LinkErrors;
using os::DynamicLibs;
using startup::ConfigRecordId;
using util::BStringBuffer;
using vmopts::OptionOrigin;
using vmopts::VMOptions;

// What one walk over an import section carries from record to record. The exporter fields and the
// opened export section belong together and describe the last exporter record bound; exporter
// stays null until there is one. Pending records refer to that exporter, so they must be bound
// before these fields change.
struct BindingState {
  ComponentDescriptor* importer;
  void* importerHandle;
  const char* exporterName;
  ComponentDescriptor* exporter;
  ExportSection exports;
  // Class records of the current exporter read but not bound yet: they are
  // looked up together (ExportSection::lookupMany), then bound in order.
  ImportClassRecord pending[ExportSection::kMaxQueries];
  uint32_t pendingCount;
};

namespace {

void* handleOf(const ComponentDescriptor* cd) noexcept {
  return ComponentDescriptor::moduleHandle(cd);
}

ByteSpan configurationOf(const ComponentDescriptor* cd) noexcept {
  return {reinterpret_cast<const uint8_t*>(cd->parametersBlock), cd->paramsBlockLen};
}

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

// ---- Runtime entry table ----------------------------------------------------

// The component's copy must declare the kernel's entries (no fewer than the
// minimum, no more than the kernel has) and room for exactly the kernel's
// copied count, which is what the copy writes.
bool copyRuntimeEntries(ComponentDescriptor* cd) noexcept {
  // For example, if the kernel has 100 entries with a minimum of 80, a component declaring 90
  // passes and its header then says 100, while one declaring 79 or 101 is refused. The copied
  // count must be equal, not merely large enough.
  const KernelEntryTable& kernel = VR_KernelEntryTable;
  auto* copy = reinterpret_cast<ComponentEntryTable*>(cd->rtMethodTable);
  if (copy == nullptr) return false;
  RuntimeEntryTableHeader declared;
  // The declared counts are taken out before the header is overwritten, and nothing is written to
  // a component that is refused.
  std::memcpy(&declared, &copy->header, sizeof declared);
  if (declared.entryCount < kernel.header.minimumCount ||
      declared.entryCount > kernel.header.entryCount ||
      declared.copiedCount != kernel.header.copiedCount) {
    return false;
  }
  copy->header.entryCount = kernel.header.entryCount;
  copy->header.minimumCount = kernel.header.minimumCount;
  copy->header.copiedCount = kernel.header.copiedCount;
  std::memcpy(copy->entries, kernel.entries, 8 * uint64_t{kernel.header.copiedCount});
  return true;
}

// ---- Configuration records ----------------------------------------------------

bool isTrue(const ConfigurationRecord& r) noexcept {
  return r.flag();
}

vmopts::RuntimeKind runtimeKindOf(const char* text) noexcept {
  if (std::strcmp(text, "CLASSIC") == 0) return vmopts::RuntimeKind::kClassic;
  if (std::strcmp(text, "DESKTOP") == 0) return vmopts::RuntimeKind::kDesktop;
  if (std::strcmp(text, "SERVER") == 0) return vmopts::RuntimeKind::kServer;
  return vmopts::RuntimeKind::kNone;
}

// Handles the records that are needed before the options step. Other ids are accepted and left for
// applyLate, so false means a real failure and not an unknown record.
bool applyEarly(ComponentDescriptor* cd, const ConfigurationRecord& r) noexcept {
  switch (static_cast<ConfigRecordId>(r.id)) {
    case ConfigRecordId::JREHome: {
      BStringBuffer expanded;
      VMOptions::expandMacros(cd, r.text(), &expanded);
      // The buffer is freed at once, so the directory that is handed over has to be a separate
      // allocation.
      char* directory = expanded.strDup();
      expanded.free();
      if (directory == nullptr) {
        LinkErrors::componentFailed(handleOf(cd), "out of memory");
        return false;
      }
      VMOptions::setRuntimeDirectory(directory);
      VMOptions::setRuntimeDirectoryGiven(true);
      return true;
    }
    case ConfigRecordId::VEXProfile:
      VMOptions::setProfileCode(r.text());
      return true;
    case ConfigRecordId::VEXProfileName:
      VMOptions::setProfileName(r.text());
      return true;
    case ConfigRecordId::RuntimeKind: {
      const vmopts::RuntimeKind kind = runtimeKindOf(r.text());
      if (kind == vmopts::RuntimeKind::kNone) {
        QKRN_RUNTIME_ERROR("Unable to set hardwired runtime kind");
      }
      VMOptions::setRuntimeKind(kind);
      return true;
    }
    // Handled in both passes, because a component goes through only one of them before
    // compatible() reads this text.
    case ConfigRecordId::CompatibilityString:
      cd->compatibilityString = reinterpret_cast<uint64_t>(r.text());
      return true;
    case ConfigRecordId::SingleComp:
      VMOptions::setSingleComponent(isTrue(r));
      return true;
    case ConfigRecordId::ERCPWindowingSystem:
      VMOptions::setEclipseWindowingSystem(r.text());
      return true;
    default:
      return true;
  }
}

// A main class text, unmasked when the component masks its names, copied
// to the kernel's allocator; null when the copy cannot be made.
char* mainClassCopy(const ComponentDescriptor* cd, const char* stored) noexcept {
  const size_t length = std::strlen(stored);
  // One byte more than the text for its terminator: "app/Main" has 8 characters and takes 9 bytes.
  auto* copy = static_cast<char*>(allocator()->allocate(length + 1));
  if (copy == nullptr) return nullptr;
  if (cd->encryptionKey != 0) {
    util::TextScrambler::unscrambleCopy(stored, copy, cd->encryptionKey);
  } else {
    std::memcpy(copy, stored, length + 1);
  }
  return copy;
}

// Handles the records of the options step, for components present at startup as well as for those
// loaded later; origin tells the option setters which of the two it is. Ids that belong to the
// early pass are accepted and ignored, so a JREHome or RuntimeKind record in a component loaded
// after the start has no effect.
bool applyLate(ComponentDescriptor* cd, const ConfigurationRecord& r,
               OptionOrigin origin) noexcept {
  const bool isExecutable = cd->isEXE == 1;
  switch (static_cast<ConfigRecordId>(r.id)) {
    case ConfigRecordId::StackLimit:
      VMOptions::setStackSize(r.number(), origin);
      return true;
    case ConfigRecordId::VMProperty:
      if (!vmopts::VMOptionsParser::parseOptionString(r.text(), cd, origin)) {
        LinkErrors::componentFailed(handleOf(cd), "out of memory");
        return false;
      }
      return true;
    case ConfigRecordId::IgnoreVEXVMPROP:
      // This flag and the two after it can only be switched on: a false record leaves alone what
      // another component has set.
      if (isTrue(r)) VMOptions::setIgnoreVexVmProp(true);
      return true;
    case ConfigRecordId::NoStackTrace:
      if (isTrue(r)) VMOptions::setNoStackTrace(true);
      return true;
    case ConfigRecordId::NoUsageList:
      if (isTrue(r)) VMOptions::setNoUsageList(true);
      return true;
    case ConfigRecordId::ClassPath:
    case ConfigRecordId::BootClassPath: {
      BStringBuffer expanded;
      VMOptions::expandMacros(cd, r.text(), &expanded);
      // The two ids share the expansion and differ only in the buffer they add to. Paths are
      // appended, so the order in which components are applied decides the order of the entries.
      VMOptions::appendPath(static_cast<ConfigRecordId>(r.id) == ConfigRecordId::ClassPath
                                ? VMOptions::classPathBuffer()
                                : VMOptions::bootClassPathBuffer(),
                            expanded.chars());
      expanded.free();
      return true;
    }
    case ConfigRecordId::VersionInfo:
      cd->versionInfo = reinterpret_cast<uint64_t>(r.text());
      return true;
    case ConfigRecordId::CompatibilityString:
      cd->compatibilityString = reinterpret_cast<uint64_t>(r.text());
      return true;
    case ConfigRecordId::MainClass:
    case ConfigRecordId::ServiceMainClass: {
      // A library may carry these records too, but only an executable may name the program's
      // entry, so they are passed over without an error.
      if (!isExecutable) return true;
      char* copy = mainClassCopy(cd, r.text());
      if (copy == nullptr) return false;
      if (static_cast<ConfigRecordId>(r.id) == ConfigRecordId::MainClass) {
        VMOptions::setMainClass(copy);
      } else {
        VMOptions::setServiceMainClass(copy);
      }
      return true;
    }
    case ConfigRecordId::NTService:
      if (isExecutable) VMOptions::setServiceName(r.text());
      return true;
    default:
      return true;
  }
}

// Reads the configuration block of a component being registered: locates
// it, checks its header and every record, checks the versions against the
// version record, applies the records and, for the first component, fills
// the version record.
bool readConfiguration(ComponentDescriptor* cd) noexcept {
  void* handle = handleOf(cd);
  ImageArea block;
  if (!ComponentImage::current().lastLoadSegment(handle, &block)) {
    LinkErrors::noConfigSection(handle);
    return false;
  }
  // Stored before any check, because configurationOf() and the walks started from here,
  // applyConfiguration included, find the block through the descriptor.
  cd->parametersBlock = block.address;
  cd->paramsBlockLen = static_cast<uint32_t>(block.size);

  ConfigurationHeader header;
  if (ConfigurationRecords::readHeader(configurationOf(cd), &header) != ConfigurationStatus::Ok) {
    LinkErrors::invalidConfigSection(handle);
    return false;
  }
  // The version is compared before the records are checked, so a block from a different linker is
  // reported as such and not as an invalid section.
  if (header.linkerDataVersion != LinkErrors::kLinkerDataVersion) {
    LinkErrors::wrongLinkerDataVersion(handle, static_cast<int>(header.linkerDataVersion));
    return false;
  }
  // Every record inside the block, every value well formed: later walks
  // (the options step) can then rely on the block.
  if (ConfigurationRecords::check(configurationOf(cd)) != ConfigurationStatus::Ok) {
    LinkErrors::invalidConfigSection(handle);
    return false;
  }
  // The first component has nothing to be compared with and fills the version record below. Every
  // later one must match its product version and Java version.
  if (VMOptions::versionInitialized()) {
    if (header.productMajor != VMOptions::productMajor() ||
        header.productMinor != VMOptions::productMinor()) {
      LinkErrors::componentFailed(handle, "incompatible VEX version");
      return false;
    }
    if (VMOptions::javaVersionCode() !=
        vmopts::OraclePropsDetection::checkVersionCode(header.javaVersionCode)) {
      LinkErrors::componentFailed(handle, "incompatible VEX profile");
      return false;
    }
  }
  // Only the low byte is the key, so 0x1A5 gives 0xA5, and 0 means the names are stored plain. It
  // must be set before the records are applied, since mainClassCopy uses it.
  cd->encryptionKey = static_cast<uint8_t>(header.nameKey & 0xFF);
  const bool started = bootstrap::Init::isStarted();
  // Started selects both the late pass and the later origin. Before the start only the early
  // records are applied here, and the late ones wait for applyAllConfigurations; after the start
  // the late ones are applied now.
  if (!Loader::applyConfiguration(cd, started, started)) return false;
  if (!VMOptions::versionInitialized()) VMOptions::initVersion(cd);
  return true;
}

// An absent compatibility text reads as the empty one.
const char* compatibilityOf(const char* text) noexcept {
  return text != nullptr ? text : "";
}

// Needs the component's own text, so it must run after readConfiguration. Two components that both
// lack a text match each other; one with a text and one without do not.
bool compatible(ComponentDescriptor* cd) noexcept {
  const char* own = compatibilityOf(reinterpret_cast<const char*>(cd->compatibilityString));
  const char* reference = compatibilityOf(VMOptions::compatibilityText());
  if (std::strcmp(own, reference) == 0) return true;
  LinkErrors::profilesIncompatible(cd, VMOptions::versionDescriptor());
  return false;
}

// ---- Binding ---------------------------------------------------------------

bool bindExporter(BindingState* state, const ImportExporterRecord& record) noexcept {
  void* handle = Loader::findExporter(state, record.name);
  if (handle == nullptr) return false;
  // Stored before the checks that follow, so the record holds the library's handle as soon as
  // there is one; releaseImports gives back the reference from there.
  record.storeHandle(handle);
  ComponentDescriptor* exporter = ComponentRegistry::findByHandle(handle);
  // The library has to be registered with this runtime by the time its load returns. One that is
  // loaded but not listed here is taken to belong to another runtime.
  if (exporter == nullptr) {
    LinkErrors::foreignRuntime(state->importerHandle, record.name);
    return false;
  }
  // Problems in the exporter's section are reported against the importer, because it is the
  // importer's load that fails.
  ImageArea jedata;
  if (!ComponentImage::current().findSection(handle, ".jedata", &jedata)) {
    LinkErrors::componentFailed(state->importerHandle, "export section not found");
    return false;
  }
  const ExportResult opened =
      state->exports.open({reinterpret_cast<const uint8_t*>(jedata.address), jedata.size});
  if (opened.status == ExportStatus::BadMagic) {
    LinkErrors::componentFailed(state->importerHandle, ExportSection::kBadMagicFormat,
                                opened.value);
    return false;
  }
  if (!opened.ok()) {
    LinkErrors::componentFailed(state->importerHandle, ExportSection::kOffsetExceedsFormat,
                                opened.offset);
    return false;
  }
  const uint32_t exportStamp = state->exports.timeStamp();
  // The stamps are compared only when both sides have one: 5 against 7 is refused, while 5 against
  // 0 is accepted.
  if (record.timeStamp != 0 && exportStamp != 0 && record.timeStamp != exportStamp) {
    LinkErrors::inconsistentWith(state->importerHandle, record.name);
    return false;
  }
  state->exporterName = record.name;
  state->exporter = exporter;
  return true;
}

// Binds a class record from its lookup's answer.
bool bindClass(BindingState* state, const ImportClassRecord& record, const ExportResult& found,
               const ExportEntry& entry) noexcept {
  if (found.status == ExportStatus::NotFound) {
    LinkErrors::elementNotFound(state->importerHandle, state->exporterName, record.name);
    return false;
  }
  if (!found.ok()) {
    LinkErrors::componentFailed(state->importerHandle, ExportSection::kOffsetExceedsFormat,
                                found.offset);
    return false;
  }
  const uint64_t base = state->exporter->baseAddress;
  for (uint32_t i = 0; i < record.count; ++i) {
    const uint32_t element = record.element(i);
    // Element numbers count from 0, so with 4 exported elements 3 is the last that binds and 4 is
    // reported with the class name. Slots stored before the failing element keep their values.
    if (element >= entry.count) {
      LinkErrors::elementNotFoundByIndex(state->importerHandle, state->exporterName,
                                         static_cast<int>(element), record.name);
      return false;
    }
    // The export table holds offsets from the exporter's base address: base 0x70000000 and offset
    // 0x1200 store 0x70001200. An offset of 0 stays 0 instead of becoming the base address, so the
    // slot does not look bound.
    const uint32_t rva = entry.rva(element);
    record.storeSlot(i, rva == 0 ? 0 : base + rva);
  }
  return true;
}

// Binds the pending class records in table order; false at the first that
// fails (reported there; the ones after it stay unbound, as if the walk had
// stopped there).
bool bindPending(BindingState* state) noexcept {
  // queries[i] and pending[i] stay paired by index, which lets each answer be bound to its record.
  // With nothing pending both loops do nothing and the result is true.
  ExportSection::Query queries[ExportSection::kMaxQueries];
  const uint32_t n = state->pendingCount;
  // Reset before anything can fail, so the batch is never bound a second time and the next record
  // goes to index 0.
  state->pendingCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    queries[i].storedName = state->pending[i].name;
    queries[i].hash = state->pending[i].hash;
  }
  state->exports.lookupMany(queries, n);
  for (uint32_t i = 0; i < n; ++i) {
    if (!bindClass(state, state->pending[i], queries[i].result, queries[i].entry)) return false;
  }
  return true;
}

// The dynamic loader answers a second opening of a loaded library by its
// name, without looking at the file; so the reload check also requires that
// the file now at the module's path is the one the registered exporter was
// loaded from. Another file there (the exporter replaced on disk) would be
// another module if it were opened.
void checkExporterFile(void* handle, const char* name) noexcept {
  const ComponentDescriptor* exporter = ComponentRegistry::findByHandle(handle);
  // A module that is not registered has no remembered file to compare with; bindExporter refuses
  // it right afterwards.
  if (exporter == nullptr) return;
  BStringBuffer file;
  DynamicLibs::getFileName(handle, file);
  if (!ComponentFiles::unchanged(exporter, file.chars())) {
    FatalErrors::fatalError("Reloading of %s (%s) component results in different handle", name,
                            file.chars());
  }
  file.free();
}

// ---- Library search path ----------------------------------------------------

constinit common::OnceFlag searchPathMade;
constinit BStringBuffer searchPath{&memory::rtalloc::RuntimeAllocator::checkedInstance,
                                   BStringBuffer::ForStaticStorage{}};

void appendPart(BStringBuffer* path, const char* part, size_t length) noexcept {
  // An empty part adds neither text nor colon, and the colon goes only between parts, so none
  // appears at the start.
  if (length == 0) return;
  if (!path->isEmpty()) path->append(':');
  path->append(part, length);
}

void appendDirectoryPart(BStringBuffer* path, const char* file) noexcept {
  const char* slash = std::strrchr(file, '/');
  // The length stops before the slash: "/opt/rt/lib/a.so" adds "/opt/rt/lib". A name without a
  // slash has no directory to add.
  if (slash != nullptr) appendPart(path, file, static_cast<size_t>(slash - file));
}

// The order is the search order: the directory of this runtime component, then that of the
// executable, then the entries of PATH. PATH is read only when the text is built, so changing it
// later does not affect the search.
bool makeSearchPath() noexcept {
  appendDirectoryPart(&searchPath,
                      ComponentDescriptor::getFileName(ComponentDescriptor::ofThisComponent()));
  BStringBuffer executable;
  DynamicLibs::getExecutablePath(executable);
  appendDirectoryPart(&searchPath, executable.chars());
  executable.free();
  const char* path = std::getenv("PATH");
  if (path != nullptr) appendPart(&searchPath, path, std::strlen(path));
  return true;
}

}  // namespace

// ---- Loader ----------------------------------------------------------------

bool Loader::applyConfiguration(ComponentDescriptor* cd, bool late, bool originFlag) noexcept {
  const OptionOrigin origin =
      originFlag ? OptionOrigin::kConfigLater : OptionOrigin::kConfigAtStartup;
  bool handled = true;
  const ConfigurationStatus status =
      ConfigurationRecords::forEach(configurationOf(cd), [&](const ConfigurationRecord& r) {
        handled = late ? applyLate(cd, r, origin) : applyEarly(cd, r);
        return handled;
      });
  if (status == ConfigurationStatus::Ok) return true;
  // Stopped means that a handler returned false, which is not a fault of the block, so only the
  // other failures are reported as an invalid section.
  if (status != ConfigurationStatus::Stopped) LinkErrors::invalidConfigSection(handleOf(cd));
  return false;
}

// The options step for the components that were listed before the start. The executable is set
// aside and applied after all the others, so its class path entries follow theirs and its
// single-valued options are set last. The first failure ends the step.
bool Loader::applyAllConfigurations() noexcept {
  ComponentRegistryLock guard;
  ComponentDescriptor* executable = nullptr;
  ComponentIterator it;
  ComponentIterator::start(&it, Components::listHead());
  while (it.hasNext()) {
    ComponentDescriptor* cd = it.next();
    // Being marked as an executable is not enough: only the one the registry names as the
    // program's executable is held back, and another one is applied in list order.
    if (cd->isEXE == 1 && cd == ComponentRegistry::getExecutableComponent()) {
      executable = cd;
      continue;
    }
    if (!applyConfiguration(cd, true, false)) return false;
  }
  return executable == nullptr || applyConfiguration(executable, true, false);
}

// Fills the component's allocation tables and prepares its string literals. prepareAllComponents
// does this for the components listed at startup, VR_Loader for those that come later.
void Loader::prepareComponent(ComponentDescriptor* cd) noexcept {
  memory::jalloc::Allocator::fillSizeClassTables(
      reinterpret_cast<uint64_t*>(cd->primArrayDispTable),
      reinterpret_cast<uint64_t*>(cd->keyStringDispTable));
  jobject::strings::ConstantStrings::prepareLiteral(&cd->globalJavaStringsPool, cd);
}

void Loader::unmaskClassNames(ComponentDescriptor* cd) noexcept {
  const uint8_t key = cd->encryptionKey;
  if (key == 0) return;
  // A descriptor may appear in more than one table: the marker bit makes
  // sure each name is unmasked once; the second pass clears the markers.
  constexpr uint32_t kUnmasked = typedesc::mods::PREPARED;
  typedesc::TypeDescIterator first(cd);
  while (typedesc::ClassOrInterfTypeDesc* td = first.next()) {
    if (td->hasModifier(kUnmasked)) continue;
    util::TextScrambler::unscramble(const_cast<char*>(td->nameText()), key);
    td->setModifier(kUnmasked);
  }
  typedesc::TypeDescIterator second(cd);
  while (typedesc::ClassOrInterfTypeDesc* td = second.next()) td->clearModifier(kUnmasked);
}

bool Loader::prepareAllComponents() noexcept {
  ComponentRegistryLock guard;
  ComponentIterator it;
  ComponentIterator::start(&it, Components::listHead());
  while (it.hasNext()) prepareComponent(it.next());
  return true;
}

// Fills the importer's slots from the export sections of the components it names. Exporters are
// loaded as the walk reaches them, so a failure can leave earlier exporters loaded and earlier
// slots filled; VR_Loader then refuses the component.
bool Loader::bindImports(ComponentDescriptor* importer) noexcept {
  BindingState state{importer, handleOf(importer), nullptr, nullptr, ExportSection{}, {}, 0};
  MutableByteSpan section{reinterpret_cast<uint8_t*>(importer->jidataSectionStart),
                          importer->jidataSectionEnd - importer->jidataSectionStart};
  // Class records wait in state.pending until it is full or the walk moves
  // to another exporter or ends; whatever the walk finds after a record is
  // reported only once that record is bound, so the errors come in table
  // order.
  const ImportWalkResult result = ImportSection::walk(
      section,
      [&](const ImportExporterRecord& r) { return bindPending(&state) && bindExporter(&state, r); },
      [&](const ImportClassRecord& r) {
        if (state.exporter == nullptr) return false;
        // A record that asks for no elements is dropped before the lookup, so a missing class is
        // not an error when nothing of it is used.
        if (r.count == 0) return true;
        state.pending[state.pendingCount++] = r;
        // Binding as soon as the array is full keeps pendingCount below kMaxQueries, so the store
        // above has room on the next call.
        return state.pendingCount < ExportSection::kMaxQueries || bindPending(&state);
      });
  // The last batch has no following exporter record to trigger it. It is also bound when the walk
  // ended in an error, so that a missing class earlier in the table is reported instead of that
  // error.
  if (result.status != ImportStatus::Stopped && !bindPending(&state)) return false;
  switch (result.status) {
    case ImportStatus::Ok:
      return true;
    case ImportStatus::Stopped:
      return false;  // reported where it stopped
    case ImportStatus::BadMagic:
      LinkErrors::componentFailed(state.importerHandle, ImportSection::kBadMagicFormat,
                                  result.value);
      return false;
    case ImportStatus::UnknownTag:
      LinkErrors::componentFailed(state.importerHandle, ImportSection::kUnknownTagFormat,
                                  static_cast<int>(result.value));
      return false;
    case ImportStatus::ClassRecordWithoutExporter:
      LinkErrors::componentFailed(state.importerHandle, ImportSection::kClassWithoutExporterFormat,
                                  result.offset);
      return false;
    case ImportStatus::RecordExceedsSection:
    default:
      LinkErrors::componentFailed(state.importerHandle, ImportSection::kRecordExceedsFormat,
                                  result.offset);
      return false;
  }
}

// A library already loaded under this name wins over redirections and the search path. Otherwise
// the importer's redirection records decide, and the path is searched only if it has none at all.
// Returns null after reporting the failure.
void* Loader::findExporter(BindingState* state, const char* name) noexcept {
  void* loaded = DynamicLibs::findLoaded(name);
  if (loaded != nullptr) {
    // The reference the second load takes stays until unregistration.
    DynamicLibs::checkReload(loaded, name);
    checkExporterFile(loaded, name);
    return loaded;
  }
  BStringBuffer path;
  RedirectionState redirection{state->importer, 0};
  if (!findRedirection(&redirection, name, &path)) {
    // A component with redirection records must list every library it needs to have loaded: if it
    // redirects only liba.so and asks for libb.so, the load fails instead of falling back to the
    // search path.
    if (redirection.hasRedirections != 0) {
      LinkErrors::componentFailed(state->importerHandle,
                                  "no DLL redirection for %s in config section", name);
      path.free();
      return nullptr;
    }
    if (!searchLibraryPath(name, &path)) {
      LinkErrors::libraryNotFound(state->importerHandle, name);
      path.free();
      return nullptr;
    }
  }
  BStringBuffer error;
  void* handle = DynamicLibs::load(path.chars(), &error);
  if (handle == nullptr) {
    LinkErrors::libraryNotLoaded(state->importerHandle, path.chars(), error.chars());
  }
  error.free();
  path.free();
  return handle;
}

// Looks for a record of the form name=path and puts the expanded path in out. hasRedirections
// tells the caller whether there were any such records, even when none matched, which findExporter
// needs to choose between failing and searching.
bool Loader::findRedirection(RedirectionState* state, const char* name,
                             BStringBuffer* out) noexcept {
  state->hasRedirections = 0;
  out->setLength(0);
  ComponentDescriptor* cd = state->descriptor;
  // A module that is not a registered component has no descriptor and so simply no redirections;
  // loadComponentByName relies on this for the main program.
  if (cd == nullptr || cd->parametersBlock == 0) return false;
  const size_t nameLength = std::strlen(name);
  bool found = false;
  ConfigurationRecords::forEach(configurationOf(cd), [&](const ConfigurationRecord& r) {
    if (r.id != static_cast<uint32_t>(ConfigRecordId::DLLRedirection)) return true;
    state->hasRedirections = 1;
    const char* text = r.text();
    // The character after the name must be '=', so "liba.so" does not match "liba.so.1=/x". It is
    // read only after the prefix matched, so the index is at most that of the terminator. The
    // first matching record wins.
    if (!found && std::strncmp(text, name, nameLength) == 0 && text[nameLength] == '=') {
      VMOptions::expandMacros(cd, text + nameLength + 1, out);
      found = true;
    }
    return true;
  });
  return found;
}

// The same lookup inside a GC-safe section. The linking path calls the plain form directly,
// loadComponentByName this one.
bool Loader::findRedirection_gc_aware(RedirectionState* state, const char* name,
                                      BStringBuffer* out) noexcept {
  return memory::gc::sections::runGCSafe([&] { return findRedirection(state, name, out); });
}

// Returns the first existing file in out, or false with out empty.
bool Loader::searchLibraryPath(const char* name, BStringBuffer* out) noexcept {
  searchPathMade.run([]() noexcept { return makeSearchPath(); });
  out->setLength(0);
  const char* entry = searchPath.chars();
  // With "/opt/app:/usr/lib/" and liba.so this tries /opt/app/liba.so and then /usr/lib/liba.so;
  // the slash is added only where the entry lacks one. The last entry has no colon, so its length
  // runs to the end of the text and the loop stops after it.
  for (;;) {
    const char* colon = std::strchr(entry, ':');
    const size_t length =
        colon != nullptr ? static_cast<size_t>(colon - entry) : std::strlen(entry);
    out->setLength(0);
    out->append(entry, length);
    if (length != 0 && entry[length - 1] != '/') out->append('/');
    out->append(name);
    struct stat attributes;
    if (::stat(out->chars(), &attributes) == 0) return true;
    if (colon == nullptr) break;
    entry = colon + 1;
  }
  // Without this the caller would be left with the last path that was tried.
  out->setLength(0);
  return false;
}

bool Loader::searchLibraryPath_gc_aware(const char* name, BStringBuffer* out) noexcept {
  return memory::gc::sections::runGCSafe([&] { return searchLibraryPath(name, out); });
}

// Gives back one library reference for each exporter record, matching the one findExporter took
// when binding it. Records that binding never reached have no handle and are skipped.
void Loader::releaseImports(ComponentDescriptor* cd) noexcept {
  if (cd->jidataSectionStart == 0) return;
  MutableByteSpan section{reinterpret_cast<uint8_t*>(cd->jidataSectionStart),
                          cd->jidataSectionEnd - cd->jidataSectionStart};
  ImportSection::forEachExporter(section, [](const ImportExporterRecord& r) {
    void* handle = r.handle();
    if (handle != nullptr) DynamicLibs::unload(handle);
  });
}

// Loads a component asked for by name at run time, when there is no importer. The executable's
// redirections come first, then the kernel's, then the search path. Unlike findExporter, it goes
// on searching when redirections exist but do not name the library.
void* Loader::loadComponentByName(const char* name) noexcept {
  void* mainProgram = memory::gc::sections::runGCSafe([] { return DynamicLibs::mainHandle(); });
  BStringBuffer path;
  RedirectionState executable{ComponentRegistry::findByHandle(mainProgram), 0};
  RedirectionState kernel{ComponentDescriptor::ofThisComponent(), 0};
  // One buffer serves all three attempts, because each of them empties it before it starts.
  const bool found = findRedirection_gc_aware(&executable, name, &path) ||
                     findRedirection_gc_aware(&kernel, name, &path) ||
                     searchLibraryPath_gc_aware(name, &path);
  void* handle = found ? DynamicLibs::load_gc_aware(path.chars(), nullptr) : nullptr;
  path.free();
  return handle;
}

DynamicComponent* ComponentRegistry::loadDynamicComponent(DynamicComponent* out,
                                                          const char* name) noexcept {
  // Taken before the load, because the load itself registers components. If B was last and the
  // load adds C and then D, the word after B leads to C, the first of the new ones.
  const uint64_t last = ComponentRegistry::lastRegistered();
  void* handle = Loader::loadComponentByName(name);
  if (handle == nullptr) return nullptr;
  ComponentRegistryLock guard;
  out->handle = handle;
  // The next word of the node registered last before the load: a
  // descriptor's, or the head's when the list was empty.
  out->first = *reinterpret_cast<const uint64_t*>(last + offsetof(ComponentDescriptor, next));
  return out;
}

void ComponentRegistry::unloadDynamicComponent(DynamicComponent* component) noexcept {
  DynamicLibs::unload_gc_aware(component->handle);
}

}  // namespace qkrn::bincomps

using qkrn::bincomps::ComponentDescriptor;

// Returns 1 once the component is registered and 0 after a failed check. The order matters: the
// descriptor's magic and version come before its other fields are relied on, and the configuration
// comes before the compatibility check and the unmasking of names, which use the text and the key
// it supplies.
int VR_Loader(void* handle, ComponentDescriptor* cd) noexcept {
  using namespace qkrn::bincomps;
  if (cd->magic != ComponentDescriptor::kMagic || cd->version != ComponentDescriptor::kVersion) {
    LinkErrors::startupMismatch(handle);
    return 0;
  }
  if (!copyRuntimeEntries(cd)) {
    LinkErrors::entryTablesMismatch(handle);
    return 0;
  }
  if (!readConfiguration(cd)) return 0;
  if (!compatible(cd)) return 0;

  const ComponentImage& image = ComponentImage::current();
  ImageArea area;
  // The code section is required. The two sections after it are optional, and a component without
  // .jidata has nothing to bind.
  if (!image.findSection(handle, ".text", &area)) {
    LinkErrors::componentFailed(handle, "unable to find code section");
    return 0;
  }
  cd->codeSectionStart = area.address;
  cd->codeSectionEnd = area.address + area.size;
  if (image.findSection(handle, ".got", &area)) {
    cd->idataSectionStart = area.address;
    cd->idataSectionEnd = area.address + area.size;
  }
  if (image.findSection(handle, ".jidata", &area)) {
    cd->jidataSectionStart = area.address;
    cd->jidataSectionEnd = area.address + area.size;
    if (!Loader::bindImports(cd)) return 0;
  }

  qkrn::os::OSInfo::ensureInitialized();
  cd->multiCPUenv = qkrn::os::OSInfo::configuredProcessors() > 1 ? 1 : 0;
  qkrn::os::CPUInfo::ensureDetected();
  cd->cpuFeatures = qkrn::os::CPUInfo::getFeatures();
  qkrn::memory::gc::GCPoints::initTrapScheme();

  // The first word of the dynamic loader's record of the module.
  std::memcpy(&cd->imageRelocationDelta, handle, sizeof cd->imageRelocationDelta);
  Loader::unmaskClassNames(cd);
  // Before the start this is left to prepareAllComponents, which walks the registered components
  // during initialisation.
  if (qkrn::bootstrap::Init::isStarted()) Loader::prepareComponent(cd);
  qkrn::util::BStringBuffer file;
  qkrn::os::DynamicLibs::getFileName(handle, file);
  // Remembers which file the component came from, so that checkExporterFile can later tell whether
  // another file has taken its place.
  ComponentFiles::remember(cd, file.chars());
  file.free();
  ComponentRegistry::registerComponent(cd);
  return 1;
}

void VR_UnregisterComponent(ComponentDescriptor* cd) noexcept {
  using namespace qkrn::bincomps;
  // The handle is cleared at the end, so a second call for the same descriptor returns here and
  // does not release the imports twice.
  if (cd->handle == 0) return;
  // The embedded file system is not asked about mounts once the Java VM has been destroyed. A
  // mounted component is only reported; it is unregistered all the same.
  if (!qkrn::jni::JavaVMSupport::isDestroyed() &&
      qkrn::filesys::EmbeddedFileSystem::isMounted(cd)) {
    LinkErrors::unregisterWithMountedFiles(cd);
  }
  Loader::releaseImports(cd);
  ComponentRegistry::remove(cd);
  ComponentFiles::forget(cd);
  cd->handle = 0;
}

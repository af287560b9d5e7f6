// The output handler of run-time compilation.
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/LineTables.h"
#include "runtime/jit/RTSProc.h"
#include "runtime/jit/RTSymbolResolver.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::jit::mem {

namespace {

using common::jit::JavaExceptionPending;
using errorhandling::report::FatalErrors;

// Passed with the line number to the fatal reports, which are used for requests the handler cannot
// answer at all. Faulty output is raised as a Java InternalError instead.
constexpr const char kModule[] = "runtime/jit/mem/CompilerOutputHandlerImpl";
// The one argument is the class name; linkLineTables uses the text for an index outside the
// reservation and for a failed merge alike.
constexpr const char kLineTableFailure[] =
    "the line table of class %s overlaps another method's code or leaves the image";

// The message of the InternalError raised for a faulty output: kept per
// thread, since the pending exception refers to it until it is thrown.
thread_local char outputMessage[256];

}  // namespace

// Works on the process-wide code and data pools; the other constructor takes pools and a
// reservation from its caller.
CompilerOutputHandlerImpl::CompilerOutputHandlerImpl() noexcept
    : CompilerOutputHandlerImpl(JitMemory::instance().codePool(), JitMemory::instance().dataPool(),
                                JitMemory::base(), JitMemory::reservedSize()) {}

// The reservation serves three purposes: range_ decides which addresses count as far, the base
// becomes the base address of each new component descriptor, and the size bounds the offsets that
// linkLineTables follows.
CompilerOutputHandlerImpl::CompilerOutputHandlerImpl(JitMemoryPool& code, JitMemoryPool& data,
                                                     uint64_t reservationBase,
                                                     uint64_t reservationSize) noexcept
    : data_(data),
      code_(code),
      range_(JitReachRange::of(reservationBase, reservationSize)),
      reservationBase_(reservationBase),
      reservationSize_(reservationSize) {}

// Turns a Java exception that a callee has already raised into the C++ exception the compiler
// expects. Call it only after such a failure, because the kind is read from the last raised class
// name. The comparison is exact, so any other name, or none, gives OTHER.
void CompilerOutputHandlerImpl::failPending() {
  const char* name = excepts::StandardExceptions::lastClassName;
  const bool oom = name != nullptr && std::strcmp(name, "java.lang.OutOfMemoryError") == 0;
  throw JavaExceptionPending(oom ? JavaExceptionPending::Kind::OUT_OF_MEMORY
                                 : JavaExceptionPending::Kind::OTHER);
}

// Raises without throwing, so the noexcept methods finish and linkLineTables can report through it
// and return a failure value. The prefix takes 12 of the 256 bytes, and vsnprintf cuts a longer
// message to fit. A later call on the same thread overwrites the text. With no current thread
// record, nothing is raised.
void CompilerOutputHandlerImpl::raiseOutputV(const char* format, va_list args) noexcept {
  std::strcpy(outputMessage, "JIT output: ");
  const size_t prefix = std::strlen(outputMessage);
  std::vsnprintf(outputMessage + prefix, sizeof outputMessage - prefix, format, args);
  if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
    excepts::StandardExceptions::raiseNamed(ee, "java.lang.InternalError", outputMessage);
}

void CompilerOutputHandlerImpl::raiseOutput(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  raiseOutputV(format, args);
  va_end(args);
}

// Never returns normally, so the checks that call it need no return of their own and the code
// after them may rely on the tested condition.
void CompilerOutputHandlerImpl::failOutput(const char* format, ...) {
  va_list args;
  va_start(args, format);
  raiseOutputV(format, args);
  va_end(args);
  throw JavaExceptionPending(JavaExceptionPending::Kind::OTHER);
}

// The handler is open from a successful reset until release. A finish does not close it, since it
// leaves descriptor_ set.
void CompilerOutputHandlerImpl::checkOpen() {
  if (descriptor_ == nullptr) failOutput("no compilation in progress");
}

// The common gate for segment operations: it checks for an open compilation first, then for a
// known id, and names the operation in the error.
JitSegment& CompilerOutputHandlerImpl::segmentOf(SegmentID id, const char* operation) {
  checkOpen();
  if (!segments_.contains(id)) failOutput("%s: unknown segment %d", operation, id);
  return segments_.get(id);
}

void CompilerOutputHandlerImpl::checkSymbol(SymbolID id, const char* operation) {
  checkOpen();
  if (!symbols_.contains(id)) failOutput("%s: unknown symbol %d", operation, id);
}

// ---- Segments -------------------------------------------------------------

CompilerOutputHandlerImpl::SegmentID CompilerOutputHandlerImpl::addSegment(JitMemoryPool& pool,
                                                                           int32_t size,
                                                                           int32_t alignment,
                                                                           bool uninitialized) {
  // Size 0 is accepted, but an alignment must be positive. Both are tested here so that a bad
  // request becomes an InternalError before the pool is asked for memory.
  checkOpen();
  if (alignment <= 0) failOutput("segment alignment %d", alignment);
  if (size < 0) failOutput("segment size %d", size);
  const SegmentID id = segments_.add(pool, size, alignment, uninitialized);
  // A negative id means that the segment table failed with a Java exception pending, which is
  // passed on to the compiler.
  if (id < 0) failPending();
  return id;
}

CompilerOutputHandlerImpl::SegmentID CompilerOutputHandlerImpl::generateCodeSegment(
    int32_t size, int32_t alignment) {
  return addSegment(code_, size, alignment, false);
}

CompilerOutputHandlerImpl::SegmentID CompilerOutputHandlerImpl::generateDataSegment(
    int32_t size, int32_t alignment) {
  return addSegment(data_, size, alignment, false);
}

CompilerOutputHandlerImpl::SegmentID CompilerOutputHandlerImpl::generateUninitializedDataSegment(
    int32_t size, int32_t alignment) {
  // Comes from the same data pool as initialized data; only the flag handed to the segment table
  // differs.
  return addSegment(data_, size, alignment, true);
}

// Segments are filled strictly from front to back: `used` is the write position, and `offset`
// counts within the source data, not within the segment.
void CompilerOutputHandlerImpl::appendSegment(SegmentID segment, const uint8_t* data,
                                              int32_t offset, int32_t length) {
  JitSegment& s = segmentOf(segment, "appendSegment");
  if (offset < 0 || length < 0) failOutput("appendSegment: offset %d, length %d", offset, length);
  // Tested before the pointer, so an empty append may pass null data.
  if (length == 0) return;
  if (data == nullptr) failOutput("appendSegment: no data");
  // The sum is made in 64 bits, because in 32 bits a large `used` plus the length could wrap and
  // pass. Filling the segment exactly is allowed.
  if (uint64_t{s.used} + static_cast<uint32_t>(length) > s.size)
    failOutput("appendSegment: %d bytes beyond segment %d (used %u of %u)", length, segment, s.used,
               s.size);
  std::memmove(reinterpret_cast<void*>(s.base + s.used), data + offset,
               static_cast<size_t>(length));
  s.used += static_cast<uint32_t>(length);
}

// ---- Symbols --------------------------------------------------------------

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::addressSymbol(uint64_t address) {
  // Far or near is settled once, when the symbol is made, and isFarSymbol later reports it to the
  // compiler.
  return symbols_.addAddress(address, range_.isFar(address));
}

// The symbol's value is an index into the types table, not the descriptor's address. defineLabel
// and createArrayTypeDescSymbol read it back as that index.
CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::typeSymbol(uint64_t typeDesc) {
  const int32_t index = types_.addExisting(typeDesc);
  if (index < 0) failPending();
  return symbols_.addType(index, range_.isFar(typeDesc));
}

// The symbol has no address until defineLabel gives it one. finish refuses the output if a fixup
// still refers to an unplaced label.
CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createGeneratedSymbol() {
  checkOpen();
  return symbols_.addGenerated();
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createTypeDescSymbol(
    CompiledType type) {
  checkOpen();
  if (type == 0) failOutput("createTypeDescSymbol: no type");
  return typeSymbol(type);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createBuiltInTDSymbol(
    int32_t builtInTypeDesc) {
  checkOpen();
  static constexpr char kLetters[] = "VBZCSIJFD";
  uint64_t td;
  if (builtInTypeDesc >= 0 && builtInTypeDesc < 9) {
    td = reinterpret_cast<uint64_t>(
        typedesc::builtin::PrimTypeCode::typeDescForLetter(kLetters[builtInTypeDesc]));
  } else if (builtInTypeDesc == 9) {
    td = reinterpret_cast<uint64_t>(typedesc::builtin::BuiltinTypeDescs::arrayTD());
  } else {
    FatalErrors::runtimeError(kModule, __LINE__, "Unknown built-in TD: %d", builtInTypeDesc);
  }
  return typeSymbol(td);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createGeneratedTypeDescSymbol() {
  checkOpen();
  const int32_t index = types_.addGenerated();
  if (index < 0) failPending();
  // Marked near because the descriptor will be placed in one of the output's own segments. Its
  // table entry stays undefined until defineLabel stores the address, and finish checks that this
  // happened.
  return symbols_.addType(index, false);
}

// Differs from createGeneratedTypeDescSymbol in the kind of its table entry. defineLabel accepts
// both kinds, but linkLineTables passes over the absent ones.
CompilerOutputHandlerImpl::SymbolID
CompilerOutputHandlerImpl::createGeneratedAbsentTypeDescSymbol() {
  checkOpen();
  const int32_t index = types_.addGeneratedAbsent();
  if (index < 0) failPending();
  return symbols_.addType(index, false);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createArrayTypeDescSymbol(
    SymbolID element, int32_t dimensions) {
  checkSymbol(element, "createArrayTypeDescSymbol");
  // Must come before the value is read below, since only for type symbols is that value a types
  // table index; for a label it would be an address.
  if (!JitSymbolKinds::isTypeKind(symbols_.kindOf(element)))
    failOutput("createArrayTypeDescSymbol: symbol %d is not a type", element);
  // The upper limit matches the 255 dimensions the class-file format allows.
  if (dimensions < 1 || dimensions > 255)
    failOutput("createArrayTypeDescSymbol: %d dimensions", dimensions);
  const int32_t index = types_.addArray(static_cast<int32_t>(symbols_.valueAsInt(element)),
                                        static_cast<uint32_t>(dimensions));
  if (index < 0) failPending();
  // No address for the array descriptor is known here, so it is marked far and the compiler cannot
  // count on its being within reach.
  return symbols_.addType(index, true);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createFieldSymbol(
    CompiledType cls, int32_t fieldIndex) {
  checkOpen();
  const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(cls);
  // The order of the tests matters: null is excluded before the field count is read from the
  // descriptor, and negative indices before the cast to unsigned.
  if (td == nullptr || fieldIndex < 0 ||
      static_cast<uint32_t>(fieldIndex) >= typedesc::Members::fieldNum(td))
    failOutput("createFieldSymbol: field %d", fieldIndex);
  uint64_t statics = td->sfBundle;
  if ((statics & 1) != 0) statics += 1;
  const int32_t offset = typedesc::Members::fieldOffset(td, static_cast<uint32_t>(fieldIndex));
  return addressSymbol(statics + static_cast<uint64_t>(static_cast<int64_t>(offset)));
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createMethodSymbol(
    CompiledType cls, int32_t methodIndex) {
  checkOpen();
  const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(cls);
  if (td == nullptr || methodIndex < 0) failOutput("createMethodSymbol: method %d", methodIndex);
  // Stays 0 when the class has no code table or component, or when its entry is empty. That is no
  // error at this point, because the symbol may go unused; finish refuses a branch to it.
  uint64_t address = 0;
  if (td->methodCodeTable != 0 && td->compDesc != 0) {
    const uint64_t base =
        reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc)->baseAddress;
    uint32_t entry;
    std::memcpy(&entry,
                reinterpret_cast<const void*>(base + td->methodCodeTable +
                                              4 * static_cast<uint64_t>(methodIndex)),
                sizeof entry);
    // Entries are 32-bit offsets from the component's base: base 0x10000000 with entry 0x2340
    // gives 0x10002340. An entry of 0 must not be added, or the method would seem to start at the
    // base.
    if (entry != 0) address = base + entry;
  }
  return addressSymbol(address);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createRTSymbol(int32_t rtsProc) {
  checkOpen();
  // This table does not exist yet, so the symbol that reset created is handed out, and finish
  // places it when it builds the table.
  if (rtsProc == static_cast<int32_t>(RTSProc::LINK_LocalTypesTable)) return localTypesTableSymbol_;
  // Answered from the current compilation, since each reset makes a new descriptor; the resolver
  // below is not asked.
  if (rtsProc == static_cast<int32_t>(RTSProc::VR_ComponentDescriptor))
    return addressSymbol(reinterpret_cast<uint64_t>(descriptor_));
  // Rejects unknown numbers before the cast to RTSProc and the resolver call.
  if (RTSProcs::name(rtsProc) == nullptr) failOutput("createRTSymbol: unknown entry %d", rtsProc);
  thread::ExecEnv* ee = os::ThreadLocalStorage::get();
  const uint64_t address =
      compilerinterface::RTSymbolResolver::resolve(ee, static_cast<RTSProc>(rtsProc));
  if (address == 0) failPending();
  return addressSymbol(address);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createStringSymbol(
    std::string_view text) {
  checkOpen();
  // The table registers its symbols in symbols_, so the id returned can be used in fixups like any
  // other. A kind 6 fixup accepts only symbols of this kind.
  return strings_->add(text);
}

CompilerOutputHandlerImpl::SymbolID CompilerOutputHandlerImpl::createBStringSymbol(
    std::string_view text) {
  checkOpen();
  // Byte strings have a table of their own, which finish completes in the data pool before the
  // fixups are applied.
  return byteStrings_->add(text);
}

// Gives a symbol its final address inside a segment. A label stores the address in the symbol
// itself; a type symbol keeps its index, and the address goes into the types table entry.
void CompilerOutputHandlerImpl::defineLabel(SymbolID symbol, SegmentID segment, int32_t offset) {
  checkSymbol(symbol, "defineLabel");
  const JitSegment& s = segmentOf(segment, "defineLabel");
  // An offset equal to the size is allowed, so a label may mark the end of a segment.
  if (offset < 0 || static_cast<uint32_t>(offset) > s.size)
    failOutput("defineLabel: offset %d outside segment %d of %u bytes", offset, segment, s.size);
  const uint64_t address = s.base + static_cast<uint32_t>(offset);
  const uint8_t kind = symbols_.kindOf(symbol);
  if (kind == SYM_LABEL) {
    symbols_.setValue(symbol, address);
  } else if (kind == SYM_TYPE_NEAR) {
    // Only the descriptors the output itself contains are placed so; an
    // existing class within reach has a near type symbol too, and placing
    // it would point that class's slot of the types table into the output.
    const auto index = static_cast<int32_t>(symbols_.valueAsInt(symbol));
    const uint32_t entryKind = types_.entry(index).kind;
    if (entryKind != TDE_GENERATED && entryKind != TDE_GENERATED_ABSENT)
      failOutput("defineLabel: symbol %d names a type the compilation does not define", symbol);
    types_.setTypeDesc(index, address);
  } else {
    FatalErrors::runtimeError(
        kModule, __LINE__, "Unexpected symbol kind %d in defineLabel, symbolID = %d", kind, symbol);
  }
}

// Not supported by this handler: a call ends in a fatal report, whatever the arguments.
void CompilerOutputHandlerImpl::defineNullChecksInfo(SegmentID, SegmentID) {
  FatalErrors::runtimeError(kModule, __LINE__, "CompilerOutputHandlerImpl: unimplemented");
}

void CompilerOutputHandlerImpl::defineStackTraceInfo(SegmentID, SegmentID) {
  FatalErrors::runtimeError(kModule, __LINE__, "CompilerOutputHandlerImpl: unimplemented");
}

// Only records the patch. Symbols may still be without an address here, so the bytes are changed
// by the apply step in finish.
void CompilerOutputHandlerImpl::generateFixup(SegmentID segment, int32_t offset, int32_t fixupKind,
                                              SymbolID symbol) {
  const JitSegment& s = segmentOf(segment, "generateFixup");
  checkSymbol(symbol, "generateFixup");
  const uint32_t width = FixupsTable::widthOf(fixupKind);
  if (width == 0) failOutput("generateFixup: unknown fixup kind %d", fixupKind);
  // The whole field must fit: 4 bytes at offset 12 of a 16-byte segment pass, at offset 13 they do
  // not. The limit is the segment's size and not its filled part, so a fixup may be recorded
  // before its bytes are appended.
  if (offset < 0 || uint64_t{static_cast<uint32_t>(offset)} + width > s.size)
    failOutput("generateFixup: %u bytes at offset %d outside segment %d of %u bytes", width, offset,
               segment, s.size);
  // The kinds that read the symbol's value as an index need a symbol of
  // the matching table.
  const uint8_t kind = symbols_.kindOf(symbol);
  if (fixupKind == 5 && !JitSymbolKinds::isTypeKind(kind))
    failOutput("generateFixup: type index fixup to symbol %d of kind %d", symbol, kind);
  if (fixupKind == 6 && kind != SYM_STRING)
    failOutput("generateFixup: string fixup to symbol %d of kind %d", symbol, kind);
  if (!fixups_.add(s, offset, fixupKind, symbol)) failPending();
}

bool CompilerOutputHandlerImpl::isFarSymbol(SymbolID symbol) {
  checkSymbol(symbol, "isFarSymbol");
  return symbols_.isFar(symbol);
}

// ---- The driver's side ------------------------------------------------------

uint64_t CompilerOutputHandlerImpl::usedMemory() const noexcept {
  // Counts both pools, so the difference between two readings covers code and data together.
  return code_.used() + data_.used();
}

// Starts a compilation. The old state is dropped first and descriptor_ is set last, so after any
// failure the handler is closed and checkOpen rejects further operations.
bool CompilerOutputHandlerImpl::reset() noexcept {
  release();
  usedAtStart_ = usedMemory();
  // Compiles run GC-unsafe: the heap lock is waited for, and a collection
  // requested, GC-safe.
  void* memory = memory::HCA::allocate_gc_aware(sizeof(bincomps::ComponentDescriptor));
  if (memory == nullptr) {
    if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
      excepts::StandardExceptions::raiseNamed(
          ee, "java.lang.OutOfMemoryError",
          "Not enough memory to allocate a new component descriptor during JIT compilation");
    return false;
  }
  auto* cd = static_cast<bincomps::ComponentDescriptor*>(memory);
  bincomps::ComponentDescriptor::init(cd);
  // Offsets in this component count from the start of the reservation; linkLineTables adds them to
  // this base.
  cd->baseAddress = reservationBase_;
  try {
    strings_ = std::make_unique<JitStringTable>(symbols_);
    byteStrings_ = std::make_unique<JitByteStringTable>(symbols_);
    // Made in advance so that createRTSymbol can hand out the same symbol whenever the compiler
    // asks for the local types table.
    localTypesTableSymbol_ = symbols_.addGenerated();
  } catch (const std::bad_alloc&) {
    strings_.reset();
    byteStrings_.reset();
    if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
      excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return false;
  }
  descriptor_ = cd;
  return true;
}

// Completes the output in a fixed order: build the tables, check that every needed symbol has an
// address, patch, then merge the line tables. Null means failure, or that no compilation was open,
// in which case nothing is raised here.
bincomps::ComponentDescriptor* CompilerOutputHandlerImpl::finish() noexcept {
  bincomps::ComponentDescriptor* cd = descriptor_;
  if (cd == nullptr) return nullptr;
  // A descriptor the compiler named but never wrote would leave a null type
  // in the table, which every reader trusts.
  if (const int32_t undefined = types_.firstUndefined(); undefined >= 0) {
    raiseOutput("finish: type descriptor %d of the compilation was never defined", undefined);
    return nullptr;
  }
  // Built before the label check below, because it places localTypesTableSymbol_, to which the
  // compiler's fixups may refer.
  const uint64_t table = types_.buildLocalTypesTable(symbols_, localTypesTableSymbol_, data_);
  if (table == 0) return nullptr;
  cd->typesTable = table;
  if (!byteStrings_->finish(data_, cd)) return nullptr;
  // A fixup to a label never placed would patch in address 0: code would
  // call or read through null.
  if (const int32_t undefined = fixups_.firstUndefinedLabel(symbols_); undefined >= 0) {
    raiseOutput("finish: symbol %d of the compilation was never defined", undefined);
    return nullptr;
  }
  // The same for a call of a member the kernel holds no code for.
  if (const int32_t zero = fixups_.firstBranchToZero(symbols_); zero >= 0) {
    raiseOutput("finish: symbol %d of the compilation branches to address 0", zero);
    return nullptr;
  }
  // Runs once the tables are placed and the symbols checked, since it writes their final values
  // into the segments.
  if (!fixups_.apply(cd, symbols_, types_, data_, code_, strings_.get())) return nullptr;
  // Reads through the descriptors the compiler wrote, so it has to follow the patching.
  if (!linkLineTables(cd)) return nullptr;
  // Updated only on success; after a failed finish it still holds the earlier value.
  lastMemoryDelta_ = usedMemory() - usedAtStart_;
  return cd;
}

// Merges the line indices of the classes this compilation generated into one table for the
// component. A first pass validates and collects them, which gives the exact size to allocate; the
// merge then fills the block.
bool CompilerOutputHandlerImpl::linkLineTables(bincomps::ComponentDescriptor* cd) noexcept {
  using excepts::stacktrace::LineIndex;
  using excepts::stacktrace::StackTraceTable;
  std::vector<LineIndex> indices;
  uint64_t entries = 0;
  try {
    for (int32_t i = 0; i < types_.count(); ++i) {
      const TDEntry& e = types_.entry(i);
      // Existing classes, arrays and absent types are not part of this merge, so only generated
      // descriptors with an address are followed.
      if (e.kind != TDE_GENERATED || e.typeDesc == 0) continue;
      auto* td = reinterpret_cast<typedesc::TypeDesc*>(e.typeDesc);
      if (!td->isClassOrInterface()) continue;
      auto* cls = reinterpret_cast<typedesc::ClassOrInterfTypeDesc*>(td);
      typedesc::CodeSegmentsInitInfoReader reader;
      typedesc::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(&reader, cls);
      const uint64_t word = reader.lineIndexWord();
      // A zero word, or a zero offset behind it, means that the class has no line index. It is
      // skipped without an error.
      if (word == 0) continue;
      uint32_t rva;
      std::memcpy(&rva, reinterpret_cast<const void*>(word), 4);
      if (rva == 0) continue;
      // The index itself must lie in the image before its count is read.
      namespace decl = jobject::ExportedDeclarations;
      const uint64_t image = reservationSize_;
      // Widened to 64 bits so that an offset near 4 GB cannot wrap round and pass the bound.
      if (uint64_t{rva} + decl::StackTraceTable::SIZE > image) {
        raiseOutput(kLineTableFailure, cls->nameText());
        return false;
      }
      const auto* table = reinterpret_cast<const StackTraceTable*>(cd->baseAddress + rva);
      // With the header known to be inside, its count can be read, and now the whole run of
      // entries must fit as well.
      if (uint64_t{rva} + decl::StackTraceTable::SIZE +
              uint64_t{table->methodsNum} * decl::StackTraceTable_Entry::SIZE >
          image) {
        raiseOutput(kLineTableFailure, cls->nameText());
        return false;
      }
      indices.push_back(LineIndex{cls->nameText(), table});
      entries += table->methodsNum;
    }
  } catch (const std::bad_alloc&) {
    if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
      excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return false;
  }
  // With nothing to merge, stackTraceInfo is left as the descriptor's init set it.
  if (indices.empty()) return true;
  namespace decl = jobject::ExportedDeclarations;
  // One header serves all classes: two indices of 3 and 5 methods need room for one header and 8
  // entries.
  const uint64_t size =
      decl::StackTraceTable::SIZE + entries * uint64_t{decl::StackTraceTable_Entry::SIZE};
  const uint64_t block = data_.allocate(size, 4);
  if (block == 0) return false;
  auto* merged = reinterpret_cast<StackTraceTable*>(block);
  // Offsets are 32-bit, so a reservation of 4 GB or more is cut to the largest value the merge's
  // parameter can take.
  const uint64_t span = reservationSize_ > 0xffffffffu ? 0xffffffffu : reservationSize_;
  // The merge returns null on success, otherwise the name of the class at fault, which goes into
  // the message.
  if (const char* bad = excepts::stacktrace::mergeLineIndices(
          indices, cd->baseAddress, static_cast<uint32_t>(span), merged)) {
    raiseOutput(kLineTableFailure, bad);
    return false;
  }
  // Set only after a complete merge, so a failure never leaves the descriptor pointing at a
  // half-filled table.
  cd->stackTraceInfo = block;
  return true;
}

// Forgets the compilation and closes the handler. The component descriptor is not freed here,
// because finish may have handed it to the caller. usedAtStart_ and lastMemoryDelta_ keep their
// values, so the last delta outlives the release.
void CompilerOutputHandlerImpl::release() noexcept {
  symbols_.clear();
  types_.clear();
  segments_.clear();
  fixups_.clear();
  strings_.reset();
  byteStrings_.reset();
  localTypesTableSymbol_ = -1;
  descriptor_ = nullptr;
}

}  // namespace qkrn::jit::mem

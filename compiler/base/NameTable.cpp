/*
 * Interns the names of one request and converts between byte texts and names. loadWellKnown builds
 * the table in the request arena, interns the empty name and the well-known ones, then runs the
 * registered InitOps; from then on intern returns one handle per byte sequence. dropTable forgets
 * the table at the end of the request. The state is one static object, and the generation stored
 * beside the table pointer tells whether that pointer still belongs to the open request. The
 * registered InitOps and the initialised flag outlast requests.
 */
#include "compiler/base/NameTable.h"

#include <cstring>

#include "compiler/base/CharClass.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"

namespace qjit::fe {

// Open-addressing set of the request's interned names; its slot array lives
// in the request arena and doubles when three quarters full.
class InternTable {
 public:
  // Rounds the capacity up to a power of two, at least 16, because probing wraps with the mask
  // capacity - 1.
  explicit InternTable(int32_t capacity) {
    int32_t size = 16;
    while (size < capacity) size *= 2;
    allocate(size);
  }

  // Probes linearly from the home slot until it meets an equal name or a free slot. The loop ends
  // because growth keeps at least a quarter of the slots free. The caller's bytes are copied to
  // the arena only when the name is new, so they need not outlive the call.
  Name intern(const uint8_t* bytes, int32_t length) {
    int32_t hash = qkrn::common::byteStringHash(bytes, static_cast<size_t>(length));
    uint32_t mask = static_cast<uint32_t>(capacity_ - 1);
    for (uint32_t i = home(hash);; i = (i + 1) & mask) {
      Name& slot = slots_[i];
      if (slot.isNone()) break;
      // Comparing hash and length first avoids most byte comparisons. The fields are read
      // unchecked since the table holds only names of its own request.
      if (slot.uncheckedHash() == hash && slot.uncheckedLength() == length &&
          (length == 0 ||
           std::memcmp(slot.uncheckedData(), bytes, static_cast<size_t>(length)) == 0)) {
        return slot;
      }
    }
    RequestArena& arena = RequestArena::current();
    // Even for length 0 the arena returns a non-null address. That matters because a slot with
    // null bytes counts as free.
    Name name = Name::overHashed(arena.copyBytes(bytes, static_cast<size_t>(length)), length, hash,
                                 arena.generation());
    // Growing comes before inserting: with 1024 slots the 768th name still fits (3072 > 3072 is
    // false), and the 769th doubles the table to 2048. The index found above is then out of date,
    // so insert probes again.
    if (4 * (count_ + 1) > 3 * capacity_) rehash();
    insert(name);
    return name;
  }

  int32_t count() const { return count_; }

 private:
  // The home slot of a hash: the 31-multiplier hash of similar names differs
  // mostly in its low bits, so the slot takes the high bits of the hash
  // times the golden ratio, which spreads runs of similar names apart.
  uint32_t home(int32_t hash) const {
    return (static_cast<uint32_t>(hash) * 0x9E3779B9u) >> shift_;
  }

  // Lowers the shift by the base-2 logarithm of the capacity, so that home yields exactly the
  // indexes of the array: 1024 slots take ten steps, the shift becomes 22, and the top 10 bits
  // remain. The capacity must be a power of two.
  void allocate(int32_t capacity) {
    capacity_ = capacity;
    shift_ = 32;
    for (int32_t c = capacity; c > 1; c >>= 1) --shift_;
    slots_ = static_cast<Name*>(RequestArena::current().allocate(
        sizeof(Name) * static_cast<size_t>(capacity), alignof(Name)));
    // Arena memory is raw, so each slot is constructed as a none name, which marks it free.
    for (int32_t i = 0; i < capacity; ++i) new (&slots_[i]) Name();
  }

  // Does not look for duplicates; the caller must know that the name is absent and that a slot is
  // free.
  void insert(const Name& name) {
    uint32_t mask = static_cast<uint32_t>(capacity_ - 1);
    uint32_t i = home(name.uncheckedHash());
    while (!slots_[i].isNone()) i = (i + 1) & mask;
    slots_[i] = name;
    ++count_;
  }

  // Reinserts each name because its home slot depends on the shift. The handles are copied while
  // their bytes stay put, so names given out earlier keep their identity. The old array stays in
  // the arena until the request ends.
  void rehash() {
    Name* old = slots_;
    int32_t oldCapacity = capacity_;
    allocate(2 * oldCapacity);
    // insert counts every name again.
    count_ = 0;
    for (int32_t i = 0; i < oldCapacity; ++i) {
      if (!old[i].isNone()) insert(old[i]);
    }
  }

  Name* slots_ = nullptr;
  int32_t capacity_ = 0;
  int32_t shift_ = 32;
  int32_t count_ = 0;
};

namespace {

// Process-lived, while table points into the request arena and is valid only as long as
// tableGeneration is the live generation.
struct NameTableState {
  bool initialised = false;
  InternTable* table = nullptr;
  uint32_t tableGeneration = 0;
  Name emptyName;
  // Not owned: each op must stay alive as long as requests may still be loaded.
  std::vector<InitOp*> initOps;
  WellKnownNames wellKnown;
};

NameTableState& state() {
  static NameTableState s;
  return s;
}

// The shared empty text: one byte holding 0, process-lived.
const uint8_t kEmptyTextByte[1] = {0};

InternTable& table() {
  NameTableState& s = state();
  // A table of an ended request is as absent as none.
  u::Assert::checkBare(s.table != nullptr && s.tableGeneration == RequestArena::liveGeneration());
  return *s.table;
}

}  // namespace

// Runs its body once; later calls return at the flag, so loadWellKnown and retain can both call
// it.
void NameTable::init() {
  NameTableState& s = state();
  if (s.initialised) return;
  u::MemUtilModule::init();
  u::CharClass::init();
  s.initOps.reserve(10);
  s.initialised = true;
}

bool NameTable::hasTable() noexcept {
  const NameTableState& s = state();
  return s.table != nullptr && s.tableGeneration == RequestArena::liveGeneration();
}

// Needs an open request, since the table is allocated in its arena. The table and its generation
// must be stored before the first intern, which checks both.
void NameTable::loadWellKnown() {
  init();
  NameTableState& s = state();
  RequestArena& arena = RequestArena::current();
  s.table = arena.make<InternTable>(1024);
  s.tableGeneration = arena.generation();
  s.emptyName = intern(Text{kEmptyTextByte, 0});
  WellKnownNames& w = s.wellKnown;
  // Parallel to kTexts: the text at index i goes to the field at index i. A new name needs a field
  // in WellKnownNames and an entry at the same position in both arrays.
  Name* order[] = {&w.fakeObject,
                   &w.thisName,
                   &w.finalize,
                   &w.main,
                   &w.clone,
                   &w.init,
                   &w.clinit,
                   &w.javaLangObject,
                   &w.javaLangString,
                   &w.javaLangClass,
                   &w.javaLangThrowable,
                   &w.javaLangCloneable,
                   &w.javaIoSerializable,
                   &w.javaLangRefReference,
                   &w.objectDescriptor,
                   &w.stringDescriptor,
                   &w.classDescriptor,
                   &w.throwableDescriptor,
                   &w.cloneableDescriptor,
                   &w.serializableDescriptor,
                   &w.voidMethodDescriptor,
                   &w.mainDescriptor,
                   &w.descZ,
                   &w.descC,
                   &w.descF,
                   &w.descD,
                   &w.descB,
                   &w.descS,
                   &w.descI,
                   &w.descJ,
                   &w.descV,
                   &w.arrZ,
                   &w.arrC,
                   &w.arrF,
                   &w.arrD,
                   &w.arrB,
                   &w.arrS,
                   &w.arrI,
                   &w.arrJ,
                   &w.methodType,
                   &w.methodHandle};
  static const char* const kTexts[] = {"IFakeObject",
                                       "this",
                                       "finalize",
                                       "main",
                                       "clone",
                                       "<init>",
                                       "<clinit>",
                                       "java/lang/Object",
                                       "java/lang/String",
                                       "java/lang/Class",
                                       "java/lang/Throwable",
                                       "java/lang/Cloneable",
                                       "java/io/Serializable",
                                       "java/lang/ref/Reference",
                                       "Ljava/lang/Object;",
                                       "Ljava/lang/String;",
                                       "Ljava/lang/Class;",
                                       "Ljava/lang/Throwable;",
                                       "Ljava/lang/Cloneable;",
                                       "Ljava/io/Serializable;",
                                       "()V",
                                       "([Ljava/lang/String;)V",
                                       "Z",
                                       "C",
                                       "F",
                                       "D",
                                       "B",
                                       "S",
                                       "I",
                                       "J",
                                       "V",
                                       "[Z",
                                       "[C",
                                       "[F",
                                       "[D",
                                       "[B",
                                       "[S",
                                       "[I",
                                       "[J",
                                       "java/lang/invoke/MethodType",
                                       "java/lang/invoke/MethodHandle"};
  static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == sizeof(WellKnownNames) / sizeof(Name));
  for (size_t i = 0; i < sizeof(kTexts) / sizeof(kTexts[0]); ++i) *order[i] = intern(kTexts[i]);
  // Runs last so that an op can already intern names and read the well-known ones.
  for (InitOp* op : s.initOps) op->run();
}

// Only forgets the handles; the memory of the table belongs to the arena. Resetting the names
// leaves them none instead of stale.
void NameTable::dropTable() {
  NameTableState& s = state();
  s.table = nullptr;
  s.tableGeneration = 0;
  s.emptyName = Name();
  s.wellKnown = WellKnownNames();
}

// Registration must happen between requests: an op added while a table exists would miss its run
// for that request.
void NameTable::retain(InitOp* op) {
  u::Assert::checkBare(!hasTable());
  init();
  state().initOps.push_back(op);
}

Name NameTable::intern(Text text) {
  InternTable& t = table();
  // Any text of length 0, even one with null data, is interned through the shared byte, so no null
  // pointer reaches the hash.
  if (text.length == 0) return t.intern(kEmptyTextByte, 0);
  return t.intern(text.data, text.length);
}

// A len of -1 means the rest of the text: with length 10 and offset 4 it becomes 6. An offset past
// the end makes len negative and fails the check, whose sum is taken in 64 bits so that it cannot
// overflow.
Name NameTable::internBytes(Text text, int32_t offset, int32_t len) {
  if (len == -1) len = text.length - offset;
  u::Assert::checkBare(offset >= 0 && len >= 0 &&
                       static_cast<int64_t>(offset) + len <= text.length);
  return intern(Text{text.data + offset, len});
}

// Reading the text checks liveness, so a name of an ended request raises the stale error here.
Name NameTable::internName(const Name& name) {
  return intern(name.text());
}

void NameTable::growBuffer(TextBuffer& buffer, int32_t n) {
  buffer.grow(n);
}

// The copy does not enter the table: it equals an interned name of the same bytes, but sameAs
// tells them apart.
Name NameTable::makeName(Text text) {
  if (text.length == 0) return emptyName();
  RequestArena& arena = RequestArena::current();
  return Name::over(arena.copyBytes(text.data, static_cast<size_t>(text.length)), text.length,
                    arena.generation());
}

// The name always starts at the beginning of the array; the second argument has no effect.
Name NameTable::nameOrEmpty(Text text, int32_t, int32_t len) {
  if (len == 0) return emptyName();
  u::Assert::checkBare(len > 0 && len <= text.length);
  return Name::over(text.data, len, RequestArena::current().generation());
}

// A none name gives a none text, while an empty name gives the shared text of length 1, so a test
// for length 0 does not recognise it.
Text NameTable::toBytes(const Name& name) {
  if (name.isNone()) return Text{};
  if (name.isEmpty()) return emptyText();
  RequestArena& arena = RequestArena::current();
  return Text{arena.copyBytes(name.data(), static_cast<size_t>(name.length())), name.length()};
}

Name NameTable::mapBytes(Text text) {
  if (text.length == 0) return emptyName();
  RequestArena& arena = RequestArena::current();
  uint8_t* copy = arena.copyBytes(text.data, static_cast<size_t>(text.length));
  // Folding works on the copy and leaves the source alone. It must finish before Name::over, which
  // computes the hash from the folded bytes.
  for (int32_t i = 0; i < text.length; ++i) copy[i] = foldCase(copy[i]);
  return Name::over(copy, text.length, arena.generation());
}

Name NameTable::formatName(std::string_view format, std::span<const u::FormatArg> args) {
  // A capacity of 56 is the smallest that still allows the buffer to grow for longer results.
  TextBuffer buffer(56);
  u::ErrorUtil::format(buffer, format, args);
  return buffer.toName();
}

Name NameTable::emptyName() {
  NameTableState& s = state();
  if (hasTable()) return s.emptyName;
  // Without a table (between requests) the empty name is a process-lived one.
  static const Name processEmpty = ProcessNames::copy("");
  return processEmpty;
}

Text NameTable::emptyText() noexcept {
  return Text{kEmptyTextByte, 1};
}

const WellKnownNames& NameTable::wellKnown() {
  // Called only for its check that the open request has a table.
  table();
  return state().wellKnown;
}

int32_t NameTable::size() {
  return table().count();
}

}  // namespace qjit::fe

/*
 * Turns the bytes of one class file into a parser object that keeps its own copy of the bytes, the
 * tables of members and inner classes, and the supertypes loaded on the way. create allocates the
 * object and runs parse, which reads front to back because a section's start is known from where
 * the previous one ended. Errors raise a Java exception and unwind as Messages::Abort, which
 * create turns into null. Supertypes and hierarchy questions go through the SupertypeLoading
 * hooks. completeParse does the checks that need classObject_, so it has to follow a successful
 * parse.
 */
#include "runtime/classload/classfile/ClassFileParser.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "runtime/classload/classfile/ParserMemory.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "shared/ClassFileFormat.h"

namespace qkrn::classload::classfile {

namespace {

using Messages = ClassFormatMessages;

using namespace ::qvm::classfile::access;
namespace attr = ::qvm::classfile::attr;

// Ids count from 1: the run-time compiler identifies a class file by its id
// and takes 0 for none, so the first class file defined (java.lang.Object)
// must not get 0.
constinit std::atomic<int32_t> classFileCounter{1};

// Reads the current pointer on each call, so settings installed later take effect at once. The
// fallback has static storage, which keeps the returned reference valid after the call.
const ClassFileSettings& settings() noexcept {
  static constexpr ClassFileSettings kDefaults{};
  return ClassFileSettings::current != nullptr ? *ClassFileSettings::current : kDefaults;
}

// At most one of public, protected and private.
bool hasOneAccessModifier(uint32_t flags) noexcept {
  const uint32_t access = flags & (ACC_PUBLIC | ACC_PROTECTED | ACC_PRIVATE);
  // x & (x - 1) clears the lowest set bit, so the result is zero for no bit or one bit. Public
  // with private is 1 | 2 = 3, and 3 & 2 = 2 is refused; no modifier at all, package access,
  // passes.
  return (access & (access - 1)) == 0;
}

// The owners of attributes, as readSharedAttribute takes them.
constexpr int kClassOwner = 0, kFieldOwner = 1, kMethodOwner = 2;

// Callers pass indexes straight from the file, often before isValidIndex has been asked, so this
// depends on tagAt giving an answer for an index beyond the pool.
bool isTag(const ConstantPool& pool, uint32_t index, int32_t tag) noexcept {
  return pool.tagAt(index) == tag;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

uint32_t ClassFileParser::adler32(const uint8_t* bytes, uint64_t length) noexcept {
  // The largest prime below 65536, as Adler-32 defines it; both sums are kept modulo this value.
  constexpr uint32_t kBase = 65521;
  constexpr uint64_t kBlock = 5552;  // the most bytes before the sums can overflow
  uint32_t a = 1, b = 0;
  // Per 16-byte step, a grows by the step's sum and b by 16 a plus each
  // byte weighted by the number of sums it enters (16 for the first, 1 for
  // the last). Over a block's steps, b's share of the a's is 16 times the
  // starting a per step plus 16 times the sum of the bytes of all earlier
  // steps. The vector lanes keep the byte sums, those running prefixes and
  // the weighted sums; every partial total is at most the byte-by-byte
  // total, so the block bound keeps all of them within 32 bits.
  const __m128i zero = _mm_setzero_si128();
  // Bytes are widened to 16 bits before the multiplication. madd adds neighbouring products into
  // 32-bit lanes, at most 255 * 16 + 255 * 15 = 7905 per step and lane.
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  // With length 0 the loop does not run and the result is 1, the Adler-32 value of no bytes.
  while (length > 0) {
    const uint64_t n = length < kBlock ? length : kBlock;
    // kBlock is 347 * 16, so full blocks divide evenly into steps and a tail of 1 to 15 bytes can
    // arise in the last block alone.
    const uint64_t steps = n / 16;
    __m128i sums = zero;      // two 64-bit lanes of byte sums
    __m128i prefixes = zero;  // the byte sums before each step, added up
    __m128i weighted = zero;  // four 32-bit lanes of weighted sums
    for (uint64_t s = 0; s < steps; ++s) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * s));
      // This must come before sums takes in the current step: a prefix holds earlier steps alone.
      // With step sums 5 and 7, prefixes ends at 0 + 5 = 5.
      prefixes = _mm_add_epi64(prefixes, sums);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    // The two lanes of a step's sum enter every later step's prefix alike.
    const uint64_t sum = static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
                         static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    const uint64_t prefix =
        static_cast<uint64_t>(_mm_cvtsi128_si64(prefixes)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(prefixes, prefixes)));
    // 0x4e swaps the 64-bit halves and 0xb1 swaps neighbouring 32-bit lanes, so after both
    // additions lane 0 holds the total of all four lanes.
    __m128i w = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0x4e));
    w = _mm_add_epi32(w, _mm_shuffle_epi32(w, 0xb1));
    // b is updated before a because the formula needs a as it was when the block began. For
    // sixteen bytes of value 1 from a = 1, b = 0: b = 16 * 1 * 1 + 16 * 0 + 136 = 152 and a = 17,
    // the same as adding a = 2, 3, ... 17 byte by byte.
    b += static_cast<uint32_t>(16 * steps * a + 16 * prefix) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(w));
    a += static_cast<uint32_t>(sum);
    for (uint64_t i = 16 * steps; i < n; ++i) {
      a += bytes[i];
      b += a;
    }
    // Reducing once per block is enough, as kBlock is chosen so that neither sum overflows 32 bits
    // before this point.
    a %= kBase;
    b %= kBase;
    bytes += n;
    length -= n;
  }
  return (b << 16) | a;
}

// The JRE family decides the highest major version accepted, and any family other than 2 or 3 gets
// the lowest limit, 50. The ignoreClassFileVersion setting bypasses the whole test, including the
// lower bound of 45.
bool ClassFileParser::isSupportedVersion(int32_t major, int32_t minor) noexcept {
  if (settings().ignoreClassFileVersion) return true;
  int32_t highest;
  switch (vmopts::OraclePropsDetection::jreFamily(settings().javaVersionCode)) {
    case 3:
      highest = 52;
      break;
    case 2:
      highest = 51;
      break;
    default:
      highest = 50;
  }
  // The minor version matters at the highest major alone. With highest = 52, version 52.0 passes,
  // 52.1 fails and 51.3 passes.
  return major >= 45 && major <= highest && (major != highest || minor <= 0);
}

// Looks at the counter without reserving the id, so another thread may take that number before the
// caller creates a parser.
int32_t ClassFileParser::peekNextId() noexcept {
  return classFileCounter.load(std::memory_order_relaxed);
}

// Returns null after raising an exception on ee when memory runs out or the parse fails. A
// non-null result belongs to the caller, who gives it back through destroy, not delete, because
// the object sits at the start of a larger block.
ClassFileParser* ClassFileParser::create(thread::ExecEnv* ee, const uint8_t* requestedName,
                                         uint32_t nameLength, const uint8_t* bytes, uint32_t length,
                                         uint64_t loader, bool trusted,
                                         bool formatChecks) noexcept {
  // One block: the parser, then its own copy of the bytes (which texts and
  // members view), then the constant pool's entries (their count is the
  // file's u2 at offset 8). The requested name is needed only until the
  // file's own name is read, while the caller's text lives.
  const uint32_t poolCount = length >= 10 ? (uint32_t{bytes[8]} << 8) | bytes[9] : 0;
  // Rounds up to a multiple of 8 so that the 64-bit pool entries are aligned behind bytes of
  // arbitrary length; a sum of 1003 becomes 1008. The arithmetic is 64-bit, so a length near the
  // 32-bit limit does not wrap.
  const uint64_t poolOffset = (sizeof(ClassFileParser) + uint64_t{length} + 7) & ~uint64_t{7};
  void* memory =
      parsermemory::allocator().allocate(poolOffset + uint64_t{poolCount} * sizeof(uint64_t));
  if (memory == nullptr) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee);
    return nullptr;
  }
  auto* p = new (memory) ClassFileParser();
  p->ee_ = ee;
  p->loader_ = loader;
  p->trusted_ = trusted;
  p->formatChecks_ = formatChecks;
  try {
    p->bytes_ = static_cast<uint8_t*>(memory) + sizeof(ClassFileParser);
    // memcpy may not be given a null source even for zero bytes, so an empty input skips the copy.
    if (length != 0) std::memcpy(p->bytes_, bytes, length);
    p->length_ = length;
    // A null requestedName means that no particular name is expected; readThisClass then takes
    // whatever name the file carries.
    if (requestedName != nullptr) {
      p->name_ = {requestedName, nameLength};
      p->hasName_ = true;
    }
    p->checksum_ = adler32(p->bytes_, length);
    int32_t id = classFileCounter.load(std::memory_order_relaxed);
    // A failed exchange reloads id with the current value, so the loop needs no body. The id is
    // taken before parsing, and a parse that fails leaves a gap in the numbering. Relaxed order is
    // enough because the ids have to be distinct and order no other memory.
    while (!classFileCounter.compare_exchange_weak(id, id + 1, std::memory_order_relaxed)) {
    }
    p->id_ = id;
    p->poolRoom_ = poolCount != 0
                       ? reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(memory) + poolOffset)
                       : nullptr;
    // Comes last because parse reads the bytes, the requested name and the pool room set up above.
    p->parse();
  } catch (const Messages::Abort&) {
    // The exception was raised before the Abort was thrown, so what is left to do is free the
    // partly filled parser; its destructor copes with tables at any stage.
    destroy(p);
    return nullptr;
  }
  return p;
}

// Accepts null. The parser was built by placement new, so its destructor is called by hand before
// the block, which also holds the class file bytes and the pool entries, is released.
void ClassFileParser::destroy(ClassFileParser* parser) noexcept {
  if (parser == nullptr) return;
  parser->~ClassFileParser();
  parsermemory::release(parser);
}

ClassFileParser::~ClassFileParser() {
  // The bytes and the requested name live in the parser's own block; after
  // parsing the tables live in one block of their own.
  if (tables_ != nullptr) {
    // The table pointers now point inside this block, so releasing them one by one would hand the
    // allocator addresses it did not give out.
    parsermemory::release(tables_);
    return;
  }
  // Reached when the parse was aborted, when there was nothing to compact, or when the compact
  // block could not be allocated. Each table is then an allocation of its own, or null if its
  // section was empty or not reached.
  parsermemory::release(interfaceIndexes_);
  parsermemory::release(interfaces_);
  parsermemory::release(fields_);
  parsermemory::release(methods_);
  parsermemory::release(innerClasses_);
}

// Moves the tables, whose sizes are final once the whole file has been read, from separate
// allocations into one block. Pointers into the old tables are invalid afterwards, so whatever
// refers to them has to be rebuilt here.
void ClassFileParser::compactTables() noexcept {
  // The 8-byte tables first, then the 2-byte ones, so that none needs
  // padding.
  auto align8 = [](uint64_t n) { return (n + 7) & ~uint64_t{7}; };
  // The record bytes are rounded up to 8, since the field table placed right behind them needs
  // that alignment.
  const uint64_t records = align8(parseState_.compactBytes());
  const uint64_t fields = uint64_t{fieldCount_} * sizeof(ParsedField);
  const uint64_t methods = uint64_t{methodCount_} * sizeof(ParsedMethod);
  const uint64_t interfaces = uint64_t{interfaceCount_} * sizeof(void*);
  const uint64_t buckets = methodCount_ != 0 ? MemberTable::bucketBytes(methodCount_) : 0;
  const uint64_t indexes = uint64_t{interfaceCount_} * sizeof(uint16_t);
  const uint64_t inner = uint64_t{innerClassCount_} * 2 * sizeof(uint16_t);
  const uint64_t total = records + fields + methods + interfaces + buckets + indexes + inner;
  // With no tables at all tables_ stays null and the destructor takes its other path.
  if (total == 0) return;
  // Without memory for the block the tables stay where they are.
  auto* block = static_cast<uint8_t*>(parsermemory::allocator().allocate(total));
  if (block == nullptr) return;
  uint8_t* at = block;
  parseState_.compactInto(at);
  at += records;
  // Copies one table to the current place, frees the old one and redirects the member pointer,
  // which is taken by reference. An empty table takes no room and its pointer becomes null.
  auto move = [&at](auto*& table, uint64_t bytes) {
    using T = std::remove_reference_t<decltype(*table)>;
    if (bytes != 0) std::memcpy(at, table, bytes);
    parsermemory::release(table);
    table = bytes != 0 ? reinterpret_cast<T*>(at) : nullptr;
    at += bytes;
  };
  move(fields_, fields);
  move(methods_, methods);
  move(interfaces_, interfaces);
  if (methodCount_ != 0) {
    // The lookup table was built over the old method array, which move has just released, so it is
    // rebuilt over the new one, with its 2-byte buckets in the shared block.
    methodTable_.rebuildInto(methods_, methodCount_, reinterpret_cast<uint16_t*>(at));
    at += buckets;
  }
  move(interfaceIndexes_, indexes);
  move(innerClasses_, inner);
  // Set once every table has moved, because this pointer tells the destructor which of the two
  // ways of freeing applies.
  tables_ = block;
}

// Failure raises OutOfMemoryError and unwinds, so callers use the result without a null test. They
// must still construct or fill the memory before reading it.
void* ClassFileParser::allocate(uint64_t bytes) {
  void* p = parsermemory::allocator().allocate(bytes);
  if (p == nullptr) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee_);
    throw Messages::Abort{};
  }
  return p;
}

// ---------------------------------------------------------------------------
// The file, front to back

void ClassFileParser::parse() {
  ClassFileReader r(*this, bytes_, length_, formatChecks_);
  const uint32_t magic = r.readU4();
  if (magic != 0xCAFEBABEu) Messages::incompatibleMagic(*this, magic);
  minor_ = static_cast<uint16_t>(r.readU2());
  major_ = static_cast<uint16_t>(r.readU2());
  // Tested before the pool is read, so a file of a newer format is reported as an unsupported
  // version and not as a malformed pool.
  if (!isSupportedVersion(major_, minor_)) Messages::unsupportedVersion(*this, major_, minor_);
  // poolRoom_ was sized from the u2 at offset 8. The reader stands exactly there now, after 4
  // bytes of magic and 2 + 2 bytes of version.
  pool_.read(*this, r, poolRoom_);
  readAccessFlags(r);
  readThisClass(r);
  // The class-reference records have to exist before readInterfaces and resolveSuperclass, which
  // bind loaded classes to them by record number.
  ClassRefCollector collector(pool_, parseState_);
  if (!collector.run()) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee_);
    throw Messages::Abort{};
  }
  readSuperIndex(r);
  readInterfaces(r);
  readFields(r);
  readMethods(r);
  // The superclass is loaded this late so that errors in the interface, field and method sections
  // surface first; readSuperIndex did no more than read and check the index.
  resolveSuperclass();
  readClassAttributes(r);
  if (r.remaining() != 0) Messages::extraBytes(*this);
  // Must be last: descriptors add records and the class attributes add the inner-class table up to
  // this point.
  compactTables();
}

void ClassFileParser::readAccessFlags(ClassFileReader& r) {
  const uint32_t raw = r.readU2();
  // Keeps the flags defined for classes and drops other bits silently. The error message still
  // gets the raw value from the file.
  uint32_t flags = raw & 0x7631;
  // Before version 50 an interface may lack the abstract flag, so it is added before the check
  // that demands it: 0x0201 in a version 49 file becomes 0x0601.
  if ((flags & ACC_INTERFACE) != 0 && major_ < 50) flags |= ACC_ABSTRACT;
  if (formatChecks_ && !checkClassModifiers(flags)) Messages::illegalClassModifiers(*this, raw);
  accessFlags_ = static_cast<uint16_t>(flags);
}

void ClassFileParser::readThisClass(ClassFileReader& r) {
  thisIndex_ = static_cast<uint16_t>(r.readU2());
  if (formatChecks_ && !isTag(pool_, thisIndex_, tags::CLASS)) {
    Messages::invalidThisClassIndex(*this, thisIndex_);
  }
  // With format checks off an index of the wrong kind reads as the empty
  // name; one beyond the pool is the index error a Java array would raise.
  if (!pool_.isValidIndex(thisIndex_)) {
    Messages::fail(ee_, "java.lang.ArrayIndexOutOfBoundsException", "");
  }
  const ByteText parsed = pool_.classNameAt(thisIndex_);
  // Saved before name_ is overwritten. From here on name_ views the parser's own bytes, so the
  // caller's text may go away once create returns.
  const ByteText requested = name_;
  const bool hadName = hasName_;
  name_ = parsed;
  hasName_ = true;
  // A class entry can also name an array type such as [I, which no class file can define.
  if (formatChecks_ && parsed.at(0) == '[') Messages::badClassName(*this);
  if (hadName && !requested.equals(parsed)) Messages::wrongName(ee_, requested, parsed);
}

// Checks the index without loading anything. With format checks off the index is stored untested,
// and classNameAt tests its range when resolveSuperclass uses it.
void ClassFileParser::readSuperIndex(ClassFileReader& r) {
  superIndex_ = static_cast<uint16_t>(r.readU2());
  if (superIndex_ == 0) {
    // Index 0 means no superclass, which java/lang/Object alone may have.
    if (formatChecks_ && !name_.equals("java/lang/Object")) {
      Messages::invalidSuperclassIndex(*this, 0);
    }
    return;
  }
  if (!formatChecks_) return;
  if (!isTag(pool_, superIndex_, tags::CLASS)) Messages::invalidSuperclassIndex(*this, superIndex_);
  if (pool_.classNameAt(superIndex_).at(0) == '[') Messages::badSuperclassName(*this);
}

// Returns the loaded class, never null; a failure leaves as Abort.
void* ClassFileParser::loadSuperType(ByteText superName) {
  // Caught before the loader is asked, because loading a class as its own supertype would lead
  // straight back to this class.
  if (superName.equals(name_)) {
    char binary[512];
    uint32_t n = 0;
    // The bound leaves room for the closing zero, so a name longer than 511 bytes is cut off in
    // the message.
    for (; n < superName.length && n + 1 < sizeof binary; ++n) {
      binary[n] = superName.data[n] == '/' ? '.' : static_cast<char>(superName.data[n]);
    }
    binary[n] = 0;
    Messages::fail(ee_, "java.lang.ClassCircularityError", binary);
  }
  const SupertypeLoading* s = SupertypeLoading::current;
  void* loaded = nullptr;
  if (s != nullptr && s->loadSuperType != nullptr) {
    loaded = s->loadSuperType(ee_, loader_, name_, superName);
  } else {
    char binary[512];
    uint32_t n = 0;
    for (; n < superName.length && n + 1 < sizeof binary; ++n) {
      binary[n] = superName.data[n] == '/' ? '.' : static_cast<char>(superName.data[n]);
    }
    binary[n] = 0;
    excepts::FormattedExceptions::raise(ee_, "java.lang.NoClassDefFoundError", "%s", binary);
  }
  // No exception is raised here, so a hook that returns null must already have raised one on ee_.
  if (loaded == nullptr) throw Messages::Abort{};
  return loaded;
}

namespace {
// Without the hook the answer is false, which makes readInterfaces refuse the class and
// resolveSuperclass let it pass.
bool supertypeIsInterface(void* c) noexcept {
  const SupertypeLoading* s = SupertypeLoading::current;
  return s != nullptr && s->isInterface != nullptr && s->isInterface(c);
}
bool supertypeIsFinal(void* c) noexcept {
  const SupertypeLoading* s = SupertypeLoading::current;
  return s != nullptr && s->isFinal != nullptr && s->isFinal(c);
}
const char* supertypeName(void* c) noexcept {
  const SupertypeLoading* s = SupertypeLoading::current;
  return s != nullptr && s->nameOf != nullptr ? s->nameOf(c) : "";
}
}  // namespace

void ClassFileParser::readInterfaces(ClassFileReader& r) {
  interfaceCount_ = static_cast<uint16_t>(r.readU2());
  if (interfaceCount_ == 0) return;
  interfaceIndexes_ = static_cast<uint16_t*>(allocate(interfaceCount_ * sizeof(uint16_t)));
  interfaces_ = static_cast<void**>(allocate(interfaceCount_ * sizeof(void*)));
  // Cleared up front so that the array holds no stray pointers if loading one interface aborts the
  // loop.
  for (uint32_t i = 0; i < interfaceCount_; ++i) interfaces_[i] = nullptr;
  for (uint32_t i = 0; i < interfaceCount_; ++i) {
    const uint32_t index = r.readU2();
    if (formatChecks_ && !isTag(pool_, index, tags::CLASS)) {
      Messages::badInterfaceIndex(*this, index);
    }
    if (!pool_.isValidIndex(index)) {
      Messages::fail(ee_, "java.lang.ArrayIndexOutOfBoundsException", "");
    }
    const ByteText name = pool_.classNameAt(index);
    // Unlike the matching superclass test, this one applies with format checks off as well.
    if (name.at(0) == '[') Messages::badInterfaceName(*this);
    void* loaded = loadSuperType(name);
    if (!supertypeIsInterface(loaded)) Messages::implementingClass(*this);
    interfaceIndexes_[i] = static_cast<uint16_t>(index);
    interfaces_[i] = loaded;
    // With format checks off the index may point at another kind of entry, whose second half is
    // not a record number.
    if (isTag(pool_, index, tags::CLASS)) {
      // The second half of a class entry numbers its record. Binding the class there lets
      // findClassRef return it by name later.
      const uint32_t number = ConstantPool::secondOf(pool_.entryAt(index));
      if (number < parseState_.size()) parseState_.get(number)->boundClass = loaded;
    }
  }
  if (formatChecks_) checkInterfaceDuplicates();
}

void ClassFileParser::checkInterfaceDuplicates() {
  if (interfaceCount_ < 2) return;
  // Sorted by name, two entries of one name are neighbours.
  ByteText inlineNames[16];
  // Up to 16 names fit on the stack, so an allocation is needed for longer lists alone.
  ByteText* names = interfaceCount_ <= 16
                        ? inlineNames
                        : static_cast<ByteText*>(allocate(interfaceCount_ * sizeof(ByteText)));
  for (uint32_t i = 0; i < interfaceCount_; ++i) {
    names[i] = pool_.classNameAt(interfaceIndexes_[i]);
  }
  // The order just has to bring equal names together, so length is compared first as the cheaper
  // test: "ab", "b", "ab" sorts to "b", "ab", "ab". Empty names skip memcmp, since their data may
  // be null.
  std::sort(names, names + interfaceCount_, [](const ByteText& a, const ByteText& b) {
    if (a.length != b.length) return a.length < b.length;
    return a.length != 0 && std::memcmp(a.data, b.data, a.length) < 0;
  });
  ByteText duplicate;
  for (uint32_t i = 1; i < interfaceCount_ && duplicate.data == nullptr; ++i) {
    if (names[i].equals(names[i - 1])) duplicate = names[i];
  }
  // Released before the report, because the report unwinds and would leak the array. The
  // duplicate's text views the class file bytes, not the array, and stays valid.
  if (names != inlineNames) parsermemory::release(names);
  if (duplicate.data != nullptr) Messages::duplicateInterface(*this, duplicate);
}

void ClassFileParser::collectDescriptor(ByteText descriptor) {
  ClassRefCollector collector(pool_, parseState_);
  // -2 is the result for no memory; other results are not treated as errors here. The collector
  // adds the classes a descriptor names to the same records that parse began filling.
  if (collector.collectDescriptor(descriptor) == -2) {
    excepts::StandardExceptions::throwOutOfMemoryError(ee_);
    throw Messages::Abort{};
  }
}

// ---------------------------------------------------------------------------
// Fields

void ClassFileParser::readFields(ClassFileReader& r) {
  fieldCount_ = static_cast<uint16_t>(r.readU2());
  if (fieldCount_ == 0) return;
  fields_ = static_cast<ParsedField*>(allocate(fieldCount_ * sizeof(ParsedField)));
  for (uint32_t i = 0; i < fieldCount_; ++i) new (&fields_[i]) ParsedField();
  for (uint32_t i = 0; i < fieldCount_; ++i) {
    const uint32_t raw = r.readU2();
    // Keeps the flags defined for fields; 0x0020, for instance, is dropped before the modifier
    // check.
    const uint32_t flags = raw & 0x50DF;
    if (formatChecks_ && !checkFieldModifiers(flags)) Messages::illegalFieldModifiers(*this, raw);
    const uint32_t nameIndex = r.readU2();
    if (formatChecks_ && !isTag(pool_, nameIndex, tags::UTF8)) {
      Messages::invalidFieldIndex(*this, nameIndex);
    }
    const ByteText name = utf8At(nameIndex);
    DescriptorChecks::checkFieldName(*this, name);
    const uint32_t descriptorIndex = r.readU2();
    if (formatChecks_ && !isTag(pool_, descriptorIndex, tags::UTF8)) {
      Messages::invalidIndexInField(*this, descriptorIndex);
    }
    const ByteText descriptor = utf8At(descriptorIndex);
    DescriptorChecks::checkFieldSignature(*this, name, descriptor);
    collectDescriptor(descriptor);
    // Comes before the attributes, since ConstantValue handling depends on the field's static flag
    // and its descriptor.
    fields_[i].init(name, descriptor, static_cast<uint16_t>(flags));
    readFieldAttributes(r, fields_[i]);
  }
  MemberTable table;
  try {
    // formatChecks_ is handed on to the build. A duplicate arrives as an exception from the table
    // and leaves here as a Java error, while a false result means no memory.
    if (!table.build(fields_, fieldCount_, formatChecks_)) {
      excepts::StandardExceptions::throwOutOfMemoryError(ee_);
      throw Messages::Abort{};
    }
  } catch (const MemberTable::DuplicateMemberException&) {
    Messages::duplicateMember(*this, true);
  }
  // The table was only for the duplicate check; the members keep no links.
  for (uint32_t i = 0; i < fieldCount_; ++i) fields_[i].next = 0;
}

// An index beyond the pool is an error with or without format checks. A valid index of another
// kind gives the empty text, which callers can meet with checks off alone, as they test the tag
// first otherwise.
ByteText ClassFileParser::utf8At(uint32_t index) {
  if (!pool_.isValidIndex(index)) {
    excepts::FormattedExceptions::raise(ee_, "java.lang.ArrayIndexOutOfBoundsException", "%u",
                                        index);
    throw Messages::Abort{};
  }
  return isTag(pool_, index, tags::UTF8) ? pool_.utf8At(index) : ByteText{};
}

ByteText ClassFileParser::classNameAt(uint32_t index) {
  if (!pool_.isValidIndex(index)) {
    excepts::FormattedExceptions::raise(ee_, "java.lang.ArrayIndexOutOfBoundsException", "%u",
                                        index);
    throw Messages::Abort{};
  }
  return pool_.classNameAt(index);
}

void ClassFileParser::readFieldAttributes(ClassFileReader& r, ParsedField& field) {
  const uint32_t count = r.readU2();
  bool sawConstantValue = false;
  uint32_t seen = 0;
  for (uint32_t a = 0; a < count; ++a) {
    const uint32_t nameIndex = r.readU2();
    const uint32_t length = r.readU4();
    if (formatChecks_ && !isTag(pool_, nameIndex, tags::UTF8)) {
      Messages::invalidFieldAttributeIndex(*this, nameIndex);
    }
    const ByteText name = utf8At(nameIndex);
    // On a field that is not static the attribute does not enter this branch and sets no initial
    // value, so its index is not checked here either.
    if (name.equals(attr::ConstantValue) && (field.flags & ACC_STATIC) != 0) {
      if (sawConstantValue) Messages::duplicateConstantValue(*this);
      sawConstantValue = true;
      if (formatChecks_ && length != 2) Messages::invalidConstantValueLength(*this, length);
      const uint32_t valueIndex = r.readU2();
      if (formatChecks_) checkConstantValue(valueIndex, field);
    } else if (name.equals(attr::Synthetic)) {
      if (length != 0) Messages::wrongAttribute(*this, attr::Synthetic);
      // The attribute is folded into the field itself, so later code need not look for it again.
      field.markSynthetic();
    } else if (formatChecks_ && readSharedAttribute(r, name, length, kFieldOwner, seen)) {
      // checked
    } else {
      // Attributes nothing above has consumed are stepped over by their declared length, which
      // keeps the reader at the start of the next one.
      r.skip(length);
    }
  }
}

void ClassFileParser::checkConstantValue(uint32_t valueIndex, const ParsedField& field) {
  // Index 0 is reserved in the constant pool and cannot name a value.
  if (valueIndex == 0 || !pool_.isValidIndex(valueIndex)) {
    Messages::badInitialValueIndex(*this, valueIndex);
  }
  const int32_t tag = pool_.tagAt(valueIndex);
  int32_t required;
  switch (field.descriptor.at(0)) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      // The pool has no constants narrower than int, so boolean, byte, char and short fields share
      // the integer kind.
      required = tags::INTEGER;
      break;
    case 'D':
      required = tags::DOUBLE;
      break;
    case 'F':
      required = tags::FLOAT;
      break;
    case 'J':
      required = tags::LONG;
      break;
    case 'L':
      // String is the one reference type that may have a constant value, and the entry must then
      // be a string constant.
      if (!field.descriptor.equals("Ljava/lang/String;") || tag != tags::STRING) {
        Messages::badStringInitialValue(*this);
      }
      return;
    default:
      // Arrays and other descriptors end here. The call must not return, as required has no value
      // on this path.
      Messages::unableToSetInitialValue(*this, valueIndex);
  }
  if (tag != required) Messages::inconsistentConstantValueType(*this);
}

// ---------------------------------------------------------------------------
// Methods

void ClassFileParser::readMethods(ClassFileReader& r) {
  methodCount_ = static_cast<uint16_t>(r.readU2());
  if (methodCount_ == 0) return;
  methods_ = static_cast<ParsedMethod*>(allocate(methodCount_ * sizeof(ParsedMethod)));
  for (uint32_t i = 0; i < methodCount_; ++i) new (&methods_[i]) ParsedMethod();
  for (uint32_t i = 0; i < methodCount_; ++i) {
    const uint32_t raw = r.readU2();
    const uint32_t nameIndex = r.readU2();
    if (formatChecks_ && !isTag(pool_, nameIndex, tags::UTF8)) {
      Messages::illegalConstantPoolIndex(*this, nameIndex);
    }
    const ByteText name = utf8At(nameIndex);
    DescriptorChecks::checkMethodName(*this, name);
    if (formatChecks_ && isInterface() && name.equals("<init>")) {
      Messages::interfaceConstructor(*this);
    }
    const uint32_t descriptorIndex = r.readU2();
    // Tested even with format checks off, which is why the text can be taken from the pool
    // directly below, without utf8At.
    if (!isTag(pool_, descriptorIndex, tags::UTF8)) {
      Messages::illegalMethodSignatureIndex(*this, descriptorIndex);
    }
    const ByteText descriptor = pool_.utf8At(descriptorIndex);
    uint32_t flags = raw & 0x1DFF;
    // <clinit> does not go through checkMethodModifiers. Before version 51 its flags are replaced
    // by static alone, so 0x0000 becomes 0x0008. From 51 a static one keeps static and strict, so
    // 0x0809 becomes 0x0808, and one without static keeps its flags.
    if (name.equals("<clinit>")) {
      if (major_ < 51) {
        flags = ACC_STATIC;
      } else if ((flags & ACC_STATIC) != 0) {
        flags &= ACC_STATIC | ACC_STRICT;
      }
    } else if (formatChecks_ && !checkMethodModifiers(flags, name)) {
      Messages::illegalMethodModifiers(*this, name, raw);
    }
    // The last argument says whether there is a receiver. It uses the adjusted flags, so a
    // <clinit> from an old file counts as static.
    DescriptorChecks::checkMethodSignature(*this, name, descriptor, (flags & ACC_STATIC) == 0);
    collectDescriptor(descriptor);
    methods_[i].init(name, descriptor, static_cast<uint16_t>(flags));
    readMethodAttributes(r, methods_[i]);
  }
  try {
    // Unlike the table for fields, this one is kept as a member, and compactTables rebuilds it
    // after the methods move.
    if (!methodTable_.build(methods_, methodCount_, formatChecks_)) {
      excepts::StandardExceptions::throwOutOfMemoryError(ee_);
      throw Messages::Abort{};
    }
  } catch (const MemberTable::DuplicateMemberException&) {
    Messages::duplicateMember(*this, false);
  }
}

void ClassFileParser::readMethodAttributes(ClassFileReader& r, ParsedMethod& method) {
  const uint32_t count = r.readU2();
  bool sawCode = false;
  bool sawExceptions = false;
  uint32_t seen = 0;
  for (uint32_t a = 0; a < count; ++a) {
    const uint32_t nameIndex = r.readU2();
    const uint32_t length = r.readU4();
    if (formatChecks_ && !isTag(pool_, nameIndex, tags::UTF8)) {
      Messages::invalidMethodAttributeIndex(*this, nameIndex);
    }
    const ByteText name = utf8At(nameIndex);
    if (name.equals(attr::Code)) {
      if (formatChecks_ && (method.flags & (ACC_NATIVE | ACC_ABSTRACT)) != 0) {
        Messages::codeInNativeOrAbstract(*this);
      }
      // A second Code attribute is an error even with format checks off, although the contents are
      // then skipped.
      if (sawCode) Messages::multipleAttributes(*this, attr::Code);
      sawCode = true;
      if (formatChecks_) {
        readCode(r, length, method);
      } else {
        r.skip(length);
      }
    } else if (name.equals(attr::Exceptions)) {
      if (sawExceptions) Messages::multipleAttributes(*this, attr::Exceptions);
      sawExceptions = true;
      readExceptions(r, length);
    } else if (name.equals(attr::Synthetic)) {
      if (length != 0) Messages::wrongAttribute(*this, attr::Synthetic);
      method.markSynthetic();
    } else if (formatChecks_ && readSharedAttribute(r, name, length, kMethodOwner, seen)) {
      // checked
    } else {
      r.skip(length);
    }
  }
  // A method that is neither native nor abstract needs a body; the opposite case, a body where
  // none is allowed, was refused in the loop.
  if (formatChecks_ && !sawCode && (method.flags & (ACC_NATIVE | ACC_ABSTRACT)) == 0) {
    Messages::absentCode(*this);
  }
}

void ClassFileParser::readExceptions(ClassFileReader& r, uint32_t length) {
  if (!formatChecks_) {
    r.skip(length);
    return;
  }
  const uint32_t count = r.readU2();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = r.readU2();
    if (!isTag(pool_, index, tags::CLASS)) Messages::badExceptionName(*this, index);
  }
  // Two bytes for the count and two per index: three exceptions need a length of 8. It is compared
  // after the reading, so a bad index is reported before a bad length.
  if (uint64_t{length} != 2 * uint64_t{count} + 2) Messages::exceptionsWrongLength(*this);
}

// ---------------------------------------------------------------------------
// Superclass and class attributes

void ClassFileParser::resolveSuperclass() {
  // Index 0 leaves superclass_ unset, and completeParse tests for that before using it.
  if (superIndex_ == 0) return;
  const ByteText name = classNameAt(superIndex_);
  // Interfaces have to name java/lang/Object as their superclass in the file, whatever interfaces
  // they extend.
  if (isInterface() && !name.equals("java/lang/Object")) Messages::interfaceSuperclass(*this);
  void* loaded = loadSuperType(name);
  if (supertypeIsInterface(loaded)) Messages::interfaceAsSuperclass(*this, supertypeName(loaded));
  if (supertypeIsFinal(loaded)) Messages::cannotInheritFromFinal(*this);
  // Stored after the checks, so superclass_ does not hold a class that was refused.
  superclass_ = loaded;
  if (isTag(pool_, superIndex_, tags::CLASS)) {
    const uint32_t number = ConstantPool::secondOf(pool_.entryAt(superIndex_));
    if (number < parseState_.size()) parseState_.get(number)->boundClass = loaded;
  }
}

void ClassFileParser::readClassAttributes(ClassFileReader& r) {
  const uint32_t count = r.readU2();
  bool sawSourceFile = false, sawInnerClasses = false, sawBootstrapMethods = false;
  uint32_t seen = 0;
  for (uint32_t a = 0; a < count; ++a) {
    const uint32_t nameIndex = r.readU2();
    const uint32_t length = r.readU4();
    if (formatChecks_ && !isTag(pool_, nameIndex, tags::UTF8)) {
      Messages::badAttributeNameIndex(*this, nameIndex);
    }
    const ByteText name = utf8At(nameIndex);
    if (name.equals(attr::SourceFile)) {
      if (formatChecks_ && length != 2) Messages::wrongAttribute(*this, attr::SourceFile);
      if (sawSourceFile) Messages::multipleAttributes(*this, attr::SourceFile);
      sawSourceFile = true;
      const uint32_t index = r.readU2();
      if (formatChecks_ && !isTag(pool_, index, tags::UTF8)) {
        Messages::invalidSourceFile(*this, index);
      }
    } else if (name.equals(attr::InnerClasses)) {
      if (sawInnerClasses) Messages::multipleAttributes(*this, attr::InnerClasses);
      sawInnerClasses = true;
      readInnerClasses(r, length);
    } else if (name.equals(attr::BootstrapMethods) && major_ >= 51) {
      if (sawBootstrapMethods) Messages::multipleAttributes(*this, attr::BootstrapMethods);
      sawBootstrapMethods = true;
      readBootstrapMethods(r, length);
    } else if (name.equals(attr::Synthetic)) {
      if (length != 0) Messages::wrongAttribute(*this, attr::Synthetic);
      // The synthetic flag, which files may express as this attribute instead of as a modifier
      // bit.
      accessFlags_ |= 0x1000;
    } else if (formatChecks_ && readSharedAttribute(r, name, length, kClassOwner, seen)) {
      // checked
    } else {
      r.skip(length);
    }
  }
  // A pool entry that refers to a bootstrap method needs the table; a negative maximum means that
  // no entry does.
  if (major_ >= 51 && !sawBootstrapMethods && pool_.maxBootstrapIndex() >= 0) {
    Messages::missingAttribute(*this, attr::BootstrapMethods);
  }
}

void ClassFileParser::readInnerClasses(ClassFileReader& r, uint32_t length) {
  const uint32_t count = r.readU2();
  // The offset of the first 8-byte entry, kept so that the duplicate check can go over the raw
  // entries again.
  const uint32_t first = r.position();
  // Pairs of (inner, outer) indexes, for the access checks' enclosing-class
  // links.
  if (count != 0) {
    innerClasses_ = static_cast<uint16_t*>(allocate(uint64_t{count} * 2 * sizeof(uint16_t)));
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t inner = r.readU2();
    if (formatChecks_ && inner != 0 && !isTag(pool_, inner, tags::CLASS)) {
      Messages::badConstantType(*this, "inner_class_info_index", inner);
    }
    const uint32_t outer = r.readU2();
    if (formatChecks_ && outer != 0 && !isTag(pool_, outer, tags::CLASS)) {
      Messages::badConstantType(*this, "outer_class_info_index", outer);
    }
    const uint32_t innerName = r.readU2();
    if (formatChecks_ && innerName != 0 && !isTag(pool_, innerName, tags::UTF8)) {
      Messages::badConstantType(*this, "inner_name_index", innerName);
    }
    // Also catches an entry in which both indexes are 0.
    if (formatChecks_ && inner == outer) Messages::outerAndInner(*this);
    innerClasses_[2 * i] = static_cast<uint16_t>(inner);
    innerClasses_[2 * i + 1] = static_cast<uint16_t>(outer);
    // Raised entry by entry, so the count covers filled pairs alone if a later entry aborts the
    // parse.
    innerClassCount_ = static_cast<uint16_t>(i + 1);
    const uint32_t raw = r.readU2();
    // Wider than the mask for the class itself: a member class may also be private, protected or
    // static.
    uint32_t flags = raw & 0x763F;
    if ((flags & ACC_INTERFACE) != 0 && major_ < 50) flags |= ACC_ABSTRACT;
    if (formatChecks_ && !checkClassModifiers(flags)) Messages::illegalClassModifiers(*this, raw);
  }
  // Two bytes for the count and eight per entry, so three entries need 26. Files older than 49 are
  // not held to this.
  if (formatChecks_ && major_ >= 49 && uint64_t{length} != 8 * uint64_t{count} + 2) {
    Messages::wrongAttribute(*this, attr::InnerClasses);
  }
  if (formatChecks_ && major_ >= 49) checkInnerClassDuplicates(bytes_ + first, count);
}

void ClassFileParser::readBootstrapMethods(ClassFileReader& r, uint32_t length) {
  // Taken before the count is read, because the attribute's length includes those two bytes.
  const uint32_t start = r.position();
  const uint32_t count = r.readU2();
  // The highest index in use has to be below the count: a maximum of 2 needs at least 3 entries.
  // The signed comparison matters because the maximum is negative when nothing refers to the
  // table.
  if (static_cast<int32_t>(count) <= pool_.maxBootstrapIndex()) {
    Messages::shortBootstrapMethods(*this);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t handle = r.readU2();
    if (formatChecks_ && !isTag(pool_, handle, tags::METHOD_HANDLE)) {
      Messages::badConstantType(*this, "bootstrap_method_index", handle);
    }
    const uint32_t arguments = r.readU2();
    for (uint32_t a = 0; a < arguments; ++a) {
      const uint32_t argument = r.readU2();
      // The argument has been read by now, so the reader stays in step although its kind goes
      // unchecked.
      if (!formatChecks_) continue;
      switch (pool_.tagAt(argument)) {
        case tags::STRING:
        case tags::CLASS:
        case tags::INTEGER:
        case tags::LONG:
        case tags::FLOAT:
        case tags::DOUBLE:
        case tags::METHOD_HANDLE:
        case tags::METHOD_TYPE:
          break;
        default:
          Messages::badConstantType(*this, "argument_index", argument);
      }
    }
  }
  // Compares the bytes actually consumed with the declared length, since entries vary in size, and
  // does so with format checks off too.
  if (r.position() - start != length) Messages::wrongAttribute(*this, attr::BootstrapMethods);
}

// ---------------------------------------------------------------------------
// Modifier rules

bool ClassFileParser::checkClassModifiers(uint32_t flags) const noexcept {
  if ((flags & ACC_INTERFACE) != 0) {
    if ((flags & ACC_ABSTRACT) == 0 || (flags & ACC_FINAL) != 0) return false;
    // From 49 on, an interface is neither a super-calling class nor an enum.
    return !((flags & (ACC_SUPER | ACC_ENUM)) != 0 && major_ >= 49);
  }
  if ((flags & ACC_ABSTRACT) != 0 && (flags & ACC_FINAL) != 0) return false;
  // The annotation flag is meaningful for interfaces alone, and older files are not held to that.
  return !((flags & ACC_ANNOTATION) != 0 && major_ >= 49);
}

bool ClassFileParser::checkFieldModifiers(uint32_t flags) const noexcept {
  if (!isInterface()) {
    if (!hasOneAccessModifier(flags)) return false;
    return !((flags & ACC_FINAL) != 0 && (flags & ACC_VOLATILE) != 0);
  }
  // Interface fields are constants: 0x0019, public static final, passes, while 0x0009 lacks final
  // and fails.
  const uint32_t required = ACC_PUBLIC | ACC_STATIC | ACC_FINAL;
  if ((flags & required) != required) return false;
  if ((flags & (ACC_PRIVATE | ACC_PROTECTED | ACC_VOLATILE | ACC_TRANSIENT)) != 0) return false;
  return !((flags & ACC_ENUM) != 0 && major_ >= 49);
}

// Takes the masked flags. An <init> inside an interface was already refused by readMethods, so its
// rules are needed for classes alone.
bool ClassFileParser::checkMethodModifiers(uint32_t flags, ByteText name) const noexcept {
  const bool isAbstract = (flags & ACC_ABSTRACT) != 0;
  if (!isInterface()) {
    if (!hasOneAccessModifier(flags)) return false;
    if (name.equals("<init>")) {
      if ((flags & (ACC_STATIC | ACC_FINAL | ACC_SYNCHRONIZED | ACC_NATIVE | ACC_ABSTRACT)) != 0) {
        return false;
      }
      return !((flags & ACC_BRIDGE) != 0 && major_ >= 49);
    }
    if (isAbstract) {
      // Abstract contradicts each of these: such a method has no body and exists to be overridden.
      if ((flags & (ACC_FINAL | ACC_NATIVE | ACC_PRIVATE | ACC_STATIC)) != 0) return false;
      if (major_ >= 49 && (flags & (ACC_SYNCHRONIZED | ACC_STRICT)) != 0) return false;
    }
    return true;
  }
  // From 52 on interfaces may have default, static and private methods, so abstract is no longer
  // required, but public or private must be stated.
  if (major_ >= 52) {
    const uint32_t access = flags & (ACC_PUBLIC | ACC_PRIVATE);
    // Refuses both neither (0) and both (3), where hasOneAccessModifier would let neither pass.
    if (access != ACC_PUBLIC && access != ACC_PRIVATE) return false;
    if ((flags & (ACC_NATIVE | ACC_PROTECTED | ACC_FINAL | ACC_SYNCHRONIZED)) != 0) return false;
    return !(isAbstract && (flags & (ACC_PRIVATE | ACC_STATIC | ACC_STRICT)) != 0);
  }
  // Before 52 an interface method has to be public and abstract.
  if ((flags & ACC_PUBLIC) == 0 || !isAbstract) return false;
  if ((flags & (ACC_STATIC | ACC_FINAL | ACC_NATIVE)) != 0) return false;
  if (major_ >= 49) return (flags & (ACC_SYNCHRONIZED | ACC_STRICT)) == 0;
  return true;
}

// ---------------------------------------------------------------------------
// After the class object exists

void* ClassFileParser::interfaceAt(thread::ExecEnv* ee, uint32_t index) const noexcept {
  // The exception goes to the caller's ee and not to ee_, which belongs to whichever call last
  // parsed or completed the class.
  if (index >= interfaceCount_) {
    excepts::FormattedExceptions::raise(ee, "java.lang.ArrayIndexOutOfBoundsException", "%u",
                                        index);
    return nullptr;
  }
  return interfaces_[index];
}

// Returns the enclosing class from the first matching entry that names one, or empty text if there
// is none.
ByteText ClassFileParser::outerClassOf(ByteText innerName) const noexcept {
  for (uint32_t i = 0; i < innerClassCount_; ++i) {
    const uint32_t inner = innerClasses_[2 * i];
    const uint32_t outer = innerClasses_[2 * i + 1];
    // An outer index of 0 marks a class that is not a member of another, as with local and
    // anonymous classes. Validity is tested here because with format checks off the pairs were
    // stored unchecked.
    if (!pool_.isValidIndex(inner) || !pool_.isValidIndex(outer) || outer == 0) continue;
    const ByteText name = pool_.classNameAt(inner);
    // An entry of the wrong kind reads as the empty name, which must not match an empty innerName.
    if (!name.empty() && name.equals(innerName)) return pool_.classNameAt(outer);
  }
  return {};
}

// Null covers two cases: the file does not mention the class, or it does but nothing has been
// bound to the record yet.
void* ClassFileParser::findClassRef(ByteText className) const noexcept {
  const ClassRefRecord* r = parseState_.findByName(className);
  return r != nullptr ? r->boundClass : nullptr;
}

bool ClassFileParser::checkInheritedConstraints(thread::ExecEnv* ee, void* interface,
                                                int depth) noexcept {
  const SupertypeLoading* s = SupertypeLoading::current;
  // Depth bounds the recursion; beyond 1000 levels the walk goes no further and answers true.
  if (s == nullptr || s->classFileDataOf == nullptr || depth > 1000) return true;
  auto* data = static_cast<ClassFileParser*>(s->classFileDataOf(interface));
  // Precompiled interfaces do not exist yet: only classes defined at run
  // time carry methods to check here.
  if (data == nullptr) return true;
  if (s->checkInheritedMethodConstraints != nullptr) {
    // Compares each method declared by the interface with the class being completed, which stays
    // the same classObject_ throughout the recursion.
    for (uint32_t m = 0; m < data->methodCount_; ++m) {
      if (!s->checkInheritedMethodConstraints(ee, classObject_, interface, data->methods_[m].name,
                                              data->methods_[m].descriptor)) {
        return false;
      }
    }
  }
  // Then the interface's own superinterfaces. One that is reachable along two paths is visited
  // once for each.
  for (uint32_t i = 0; i < data->interfaceCount_; ++i) {
    if (!checkInheritedConstraints(ee, data->interfaces_[i], depth + 1)) return false;
  }
  return true;
}

bool ClassFileParser::completeParse(thread::ExecEnv* ee) noexcept {
  const SupertypeLoading* s = SupertypeLoading::current;
  // Error messages go through ee_, and completion may run in a different environment from the one
  // that parsed the file.
  ee_ = ee;
  // The access errors throw Abort, which must not leave a noexcept function. The hooks further
  // down report failure by returning false and need no handler.
  try {
    if (s != nullptr && s->isAccessible != nullptr) {
      if (superclass_ != nullptr && !s->isAccessible(ee, classObject_, superclass_)) {
        Messages::superclassNotAccessible(*this, supertypeName(superclass_));
      }
      for (uint32_t i = 0; i < interfaceCount_; ++i) {
        if (!s->isAccessible(ee, classObject_, interfaces_[i])) {
          Messages::superinterfaceNotAccessible(*this, supertypeName(interfaces_[i]));
        }
      }
    }
  } catch (const Messages::Abort&) {
    return false;
  }
  if (s != nullptr && s->checkOverrides != nullptr) {
    for (uint32_t m = 0; m < methodCount_; ++m) {
      const ParsedMethod& method = methods_[m];
      // Private and static methods and constructors override nothing; a static <clinit> is passed
      // over by the same test.
      if ((method.flags & (ACC_PRIVATE | ACC_STATIC)) != 0 || method.name.equals("<init>")) {
        continue;
      }
      if (!s->checkOverrides(ee, classObject_, superclass_, method.name, method.descriptor)) {
        return false;
      }
    }
  }
  // Applies to classes alone, which inherit the methods of all their interfaces, including those
  // reached through superinterfaces.
  if (!isInterface()) {
    for (uint32_t i = 0; i < interfaceCount_; ++i) {
      if (!checkInheritedConstraints(ee, interfaces_[i], 0)) return false;
    }
  }
  return true;
}

void ClassFileParser::bindNamedEntries(void* host, void* (*hostOf)(void*) noexcept,
                                       ByteText (*internalNameOf)(void*) noexcept) noexcept {
  // Walks from host outwards until hostOf gives null and binds each class whose name the file
  // mentions, replacing an earlier binding. Names without a record are passed over.
  for (void* c = host; c != nullptr; c = hostOf(c)) {
    if (ClassRefRecord* r = parseState_.findByName(internalNameOf(c))) r->boundClass = c;
  }
}

}  // namespace qkrn::classload::classfile

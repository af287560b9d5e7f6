// The contents of attributes that the parser checks only with format checks
// on: a method's Code (its limits, exception table, line numbers, local
// variables and stack maps), the attributes that fields, methods and the
// class share (Signature, Deprecated, annotations), MethodParameters,
// EnclosingMethod and repeated InnerClasses entries. The kernel keeps none
// of their contents; it refuses what the run-time compiler could not read
// and what java refuses at definition, so a class that defines here is
// well formed as far as those attributes go.
#include <algorithm>
#include <cstring>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "runtime/classload/classfile/ParserMemory.h"
#include "runtime/excepts/StandardExceptions.h"
#include "shared/ClassFileFormat.h"

namespace qkrn::classload::classfile {

namespace {

using Messages = ClassFormatMessages;
using Owner = ClassFormatMessages::Owner;

using ::qvm::classfile::access::ACC_STATIC;
namespace attr = ::qvm::classfile::attr;

// The local-variable slots that a method's arguments take (without the
// receiver); the descriptor has been checked already.
uint32_t argumentSlots(ByteText d) noexcept {
  // Walks the descriptor from just after '(' to ')'. Long and double take two slots, everything
  // else one. An array is counted by its '[', so its element type does not matter: "(IJ[D)V" gives
  // 1 + 2 + 1 = 4.
  uint32_t slots = 0;
  uint32_t i = 1;
  while (i < d.length && d.data[i] != ')') {
    const uint8_t c = d.data[i];
    slots += (c == 'J' || c == 'D') ? 2 : 1;
    while (i < d.length && d.data[i] == '[') ++i;
    // A class name is skipped up to its ';', so that letters such as 'J' or 'D' inside it are not
    // counted as arguments.
    if (i < d.length && d.data[i] == 'L') {
      while (i < d.length && d.data[i] != ';') ++i;
    }
    ++i;
  }
  return slots;
}

// The kinds of shared attributes, one bit each, for the repeat checks.
struct SharedKind {
  const char* name;
  uint32_t owners;     // bits 1 << Owner
  int32_t sinceMajor;  // checked from this major version on
  bool single;         // a second one is refused
};

// Each owner's bit is its enum value used as a shift, the same shift that readSharedAttribute
// applies to its owner argument.
constexpr uint32_t kClass = 1u << static_cast<int>(Owner::Class);
constexpr uint32_t kField = 1u << static_cast<int>(Owner::Field);
constexpr uint32_t kMethod = 1u << static_cast<int>(Owner::Method);
constexpr uint32_t kAll = kClass | kField | kMethod;

// The position of a row is also its bit number in the seen mask, so the table may not grow beyond
// 32 rows.
constexpr SharedKind kShared[] = {
    {attr::Signature, kAll, 49, true},
    {attr::Deprecated, kAll, 0, false},
    {attr::RuntimeVisibleAnnotations, kAll, 49, true},
    {attr::RuntimeInvisibleAnnotations, kAll, 49, true},
    {attr::RuntimeVisibleTypeAnnotations, kAll, 49, true},
    {attr::RuntimeInvisibleTypeAnnotations, kAll, 49, true},
    {attr::RuntimeVisibleParameterAnnotations, kMethod, 49, true},
    {attr::RuntimeInvisibleParameterAnnotations, kMethod, 49, true},
    {attr::AnnotationDefault, kMethod, 49, true},
    {attr::MethodParameters, kMethod, 0, true},
    {attr::SourceDebugExtension, kClass, 0, true},
    {attr::EnclosingMethod, kClass, 49, true},
};

// A LocalVariableTable entry for the duplicate check: equal start, length,
// slot and name text make a duplicate.
struct LocalKey {
  // Holds start << 32 | length << 16 | slot. Each part is a u2 value, so they cannot overlap:
  // start 1, length 2 and slot 3 give 0x0000000100020003.
  uint64_t key;  // start, length and slot
  uint32_t nameHash;
  uint32_t nameIndex;
  bool operator<(const LocalKey& o) const noexcept {
    // The pool index is left out of the order on purpose: equal names may sit at different
    // indexes, and the hash still brings them together.
    return key != o.key ? key < o.key : nameHash < o.nameHash;
  }
};

// The entries of one Code attribute: on the stack for the usual few, on the
// kernel's heap beyond.
class LocalKeys {
 public:
  LocalKeys() = default;
  // Copying is ruled out because keys_ may point into the object itself or to heap memory that the
  // destructor frees.
  LocalKeys(const LocalKeys&) = delete;
  LocalKeys& operator=(const LocalKeys&) = delete;
  ~LocalKeys() {
    if (keys_ != inline_) parsermemory::release(keys_);
  }
  // False when memory runs out.
  bool add(const LocalKey& k) noexcept {
    if (count_ == capacity_) {
      const uint32_t grown = capacity_ * 2;
      auto* more =
          static_cast<LocalKey*>(parsermemory::allocator().allocateArray(grown, sizeof(LocalKey)));
      // Nothing has changed at this point, so the entries collected so far stay valid and are
      // still freed by the destructor.
      if (more == nullptr) return false;
      std::memcpy(more, keys_, count_ * sizeof(LocalKey));
      // The first growth leaves the inline array, which must not be passed to the heap; later ones
      // free the previous block.
      if (keys_ != inline_) parsermemory::release(keys_);
      keys_ = more;
      capacity_ = grown;
    }
    keys_[count_++] = k;
    return true;
  }
  LocalKey* begin() noexcept { return keys_; }
  LocalKey* end() noexcept { return keys_ + count_; }
  uint32_t size() const noexcept { return count_; }

 private:
  LocalKey inline_[32];
  LocalKey* keys_ = inline_;
  uint32_t count_ = 0;
  uint32_t capacity_ = 32;
};

uint32_t textHash(ByteText t) noexcept {
  uint32_t h = 2166136261u;
  // The hash only brings candidates together and may collide; the duplicate check compares the
  // texts before it refuses anything. The multiplication wraps at 32 bits, which is well defined
  // for unsigned values.
  for (uint32_t i = 0; i < t.length; ++i) h = (h ^ t.data[i]) * 16777619u;
  return h;
}

}  // namespace

bool ClassFileParser::readSharedAttribute(ClassFileReader& r, ByteText name, uint32_t length,
                                          int owner, uint32_t& seen) {
  const auto where = static_cast<Owner>(owner);
  for (uint32_t k = 0; k < sizeof kShared / sizeof kShared[0]; ++k) {
    const SharedKind& kind = kShared[k];
    // A row applies only if the owner may carry the attribute and the class version is new enough.
    // Signature in a class of major version 48 matches no row and is left to the caller like an
    // unknown attribute.
    if ((kind.owners & (1u << owner)) == 0 || major_ < kind.sinceMajor || !name.equals(kind.name)) {
      continue;
    }
    if (kind.single) {
      // The caller owns the mask and must start it at zero for each class, field or method, or
      // attributes of different members would count as repeats.
      if ((seen & (1u << k)) != 0) {
        // The text names the member kind, but not for MethodParameters.
        const bool named = where != Owner::Class && !name.equals(attr::MethodParameters);
        Messages::multipleAttributesOf(*this, named ? where : Owner::Class, name);
      }
      seen |= 1u << k;
    }
    if (name.equals(attr::Signature)) {
      if (length != 2) Messages::signatureLength(*this, where, length);
      const uint32_t index = r.readU2();
      if (!pool_.isValidIndex(index) || pool_.tagAt(index) != tags::UTF8) {
        Messages::invalidSignatureIndex(*this, where, index);
      }
    } else if (name.equals(attr::Deprecated)) {
      // The attribute has no contents, so once its length is known to be 0 there is nothing to
      // read or skip.
      if (length != 0) Messages::deprecatedLength(*this, where, length);
    } else if (name.equals(attr::MethodParameters)) {
      readMethodParameters(r, length);
    } else if (name.equals(attr::EnclosingMethod)) {
      readEnclosingMethod(r, length);
    } else {
      // Annotation payloads and the debug extension: the run-time compiler
      // reads them; here only their number matters.
      r.skip(length);
    }
    // True tells the caller that the attribute's contents have been consumed.
    return true;
  }
  // Nothing has been read from r on this path, so the caller still has to deal with the contents.
  return false;
}

void ClassFileParser::readMethodParameters(ClassFileReader& r, uint32_t length) {
  const uint32_t count = r.readU1();
  // One count byte is followed by four bytes for each parameter: two parameters need a length of 1
  // + 4 * 2 = 9.
  if (uint64_t{length} != 1 + 4 * uint64_t{count}) Messages::methodParametersLength(*this, length);
  r.skip(4 * uint64_t{count});
}

void ClassFileParser::readEnclosingMethod(ClassFileReader& r, uint32_t length) {
  if (length != 4) Messages::enclosingMethodLength(*this, length);
  const uint32_t classIndex = r.readU2();
  if (pool_.tagAt(classIndex) != tags::CLASS) Messages::badEnclosingClassIndex(*this);
  const uint32_t methodIndex = r.readU2();
  // Zero is allowed and means that no method directly encloses the class; any other index must
  // name a name-and-type entry.
  if (methodIndex != 0 && pool_.tagAt(methodIndex) != tags::NAME_AND_TYPE) {
    Messages::badEnclosingMethodIndex(*this);
  }
}

void ClassFileParser::readCode(ClassFileReader& r, uint32_t length, const ParsedMethod& method) {
  // Remembered so that the bytes really consumed can be compared with the declared length at the
  // end.
  const uint32_t start = r.position();
  r.readU2();  // max_stack
  const uint32_t maxLocals = r.readU2();
  const uint32_t codeLength = r.readU4();
  const uint32_t receiver = (method.flags & ACC_STATIC) != 0 ? 0 : 1;
  // The arguments, and the receiver of an instance method, arrive in the first local slots. An
  // instance method with "(IJ)V" needs 1 + 1 + 2 = 4, so a max_locals of 3 is refused.
  if (argumentSlots(method.descriptor) + receiver > maxLocals) {
    Messages::argumentsExceedLocals(*this);
  }
  if (codeLength == 0 || codeLength > 65535) Messages::invalidCodeLength(*this, codeLength);
  r.skip(codeLength);

  const uint32_t handlers = r.readU2();
  for (uint32_t i = 0; i < handlers; ++i) {
    const uint32_t startPc = r.readU2();
    const uint32_t endPc = r.readU2();
    const uint32_t handlerPc = r.readU2();
    const uint32_t catchType = r.readU2();
    // The end is exclusive and may equal the code length, while the handler must be a position
    // inside the code. With 10 bytes of code the range 0 to 10 is accepted, but a handler at 10 is
    // not.
    if (startPc >= endPc || endPc > codeLength) Messages::illegalExceptionRange(*this);
    if (handlerPc >= codeLength) Messages::illegalExceptionHandler(*this);
    // A catch type of zero stands for a handler that takes every exception, so only other values
    // are looked up in the pool.
    if (catchType != 0 && pool_.tagAt(catchType) != tags::CLASS) Messages::badCatchType(*this);
  }

  // Declared outside the attribute loop, because a method may spread its variables over several
  // tables and duplicates must be found across them.
  LocalKeys locals;
  bool sawStackMap = false;
  const uint32_t attributes = r.readU2();
  for (uint32_t a = 0; a < attributes; ++a) {
    const uint32_t nameIndex = r.readU2();
    const uint32_t attributeLength = r.readU4();
    if (pool_.tagAt(nameIndex) != tags::UTF8) Messages::invalidCodeAttributeIndex(*this, nameIndex);
    const ByteText name = pool_.utf8At(nameIndex);
    if (name.equals(attr::LineNumberTable)) {
      const uint32_t count = r.readU2();
      // A u2 count and four bytes for each line: three lines need 2 + 4 * 3 = 14.
      if (uint64_t{attributeLength} != 2 + 4 * uint64_t{count}) {
        Messages::lineNumbersWrongLength(*this);
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t pc = r.readU2();
        r.readU2();  // the line
        if (pc >= codeLength) Messages::invalidLineNumberPc(*this);
      }
    } else if (name.equals(attr::LocalVariableTable) || name.equals(attr::LocalVariableTypeTable)) {
      // The name already matched one of the two tables, so its length is enough to tell them
      // apart; sizeof counts the terminating zero, hence the - 1.
      const bool types = name.length == sizeof attr::LocalVariableTypeTable - 1;
      const char* table = types ? attr::LocalVariableTypeTable : attr::LocalVariableTable;
      const uint32_t count = r.readU2();
      // Each entry is five u2 fields, which makes ten bytes after the two-byte count.
      if (uint64_t{attributeLength} != 2 + 10 * uint64_t{count}) {
        Messages::localVariablesWrongLength(*this, table);
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t startPc = r.readU2();
        const uint32_t span = r.readU2();
        const uint32_t variableName = r.readU2();
        const uint32_t descriptorIndex = r.readU2();
        const uint32_t slot = r.readU2();
        if (startPc >= codeLength)
          Messages::invalidLocalVariable(*this, "start_pc", startPc, table);
        // Both values are at most 65535, so the 32-bit sum cannot wrap. A variable may live
        // exactly to the end of the code.
        if (startPc + span > codeLength)
          Messages::invalidLocalVariable(*this, "length", span, table);
        if (pool_.tagAt(variableName) != tags::UTF8) {
          Messages::badLocalVariableIndex(*this, "Name", variableName, table);
        }
        if (pool_.tagAt(descriptorIndex) != tags::UTF8) {
          Messages::badLocalVariableIndex(*this, "Signature", descriptorIndex, table);
        }
        const ByteText variable = pool_.utf8At(variableName);
        const ByteText descriptor = pool_.utf8At(descriptorIndex);
        DescriptorChecks::checkFieldName(*this, variable);
        // In the type table this text is a generic signature and not a plain descriptor, so the
        // descriptor check is left to the other table.
        if (!types) DescriptorChecks::checkFieldSignature(*this, variable, descriptor);
        // A long or double also takes the next slot. With max_locals 4, an int in slot 3 fits, but
        // a long there needs slot 4 and is refused. For an empty text at(0) is -1, which counts as
        // narrow.
        const uint32_t wide = (descriptor.at(0) == 'J' || descriptor.at(0) == 'D') ? 1 : 0;
        if (slot + wide >= maxLocals) Messages::invalidLocalVariable(*this, "index", slot, table);
        // Only LocalVariableTable entries are collected: the type table describes the same
        // variables again, and adding it would make them look repeated.
        if (!types && !locals.add({(uint64_t{startPc} << 32) | (uint64_t{span} << 16) | slot,
                                   textHash(variable), variableName})) {
          excepts::StandardExceptions::throwOutOfMemoryError(ee_);
          // The exception is recorded on the thread and the throw leaves the parser; unwinding
          // runs the destructor of locals, which frees its heap block.
          throw Messages::Abort{};
        }
      }
    } else if (name.equals(attr::StackMapTable) && major_ >= 50) {
      // From major version 50 on, a Code attribute may carry one stack map table. In older classes
      // the name has no meaning here and its contents are skipped like those of an unknown
      // attribute.
      if (sawStackMap) Messages::multipleAttributes(*this, attr::StackMapTable);
      sawStackMap = true;
      r.skip(attributeLength);
    } else {
      r.skip(attributeLength);
    }
  }

  if (locals.size() > 1) {
    // Sorting places entries with equal position, length, slot and name hash side by side, so only
    // neighbours within such a run need comparing.
    std::sort(locals.begin(), locals.end());
    for (LocalKey* run = locals.begin(); run != locals.end();) {
      LocalKey* next = run + 1;
      while (next != locals.end() && next->key == run->key && next->nameHash == run->nameHash) {
        ++next;
      }
      // Equal hashes do not prove equal names, so each pair of a run is compared by text. The pool
      // indexes cannot decide it, because the pool may hold the same text twice.
      for (LocalKey* x = run; x != next; ++x) {
        for (LocalKey* y = x + 1; y != next; ++y) {
          if (pool_.utf8At(x->nameIndex).equals(pool_.utf8At(y->nameIndex))) {
            Messages::duplicateLocalVariable(*this, pool_.utf8At(x->nameIndex));
          }
        }
      }
      run = next;
    }
  }

  // The nested counts and lengths must add up to exactly the declared length, or the reader would
  // stand at the wrong place for whatever follows this attribute.
  if (r.position() - start != length) Messages::codeWrongLength(*this);
}

void ClassFileParser::checkInnerClassDuplicates(const uint8_t* entries, uint32_t count) {
  if (count < 2) return;
  // An entry equal to another in all four of its u2 fields is a duplicate.
  uint64_t inlineKeys[64];
  // Up to 64 entries are handled on the stack and larger counts use the heap. The caller must
  // supply 8 readable bytes for each entry.
  uint64_t* keys = inlineKeys;
  if (count > 64) {
    keys = static_cast<uint64_t*>(parsermemory::allocator().allocateArray(count, sizeof(uint64_t)));
    if (keys == nullptr) {
      excepts::StandardExceptions::throwOutOfMemoryError(ee_);
      throw Messages::Abort{};
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t k = 0;
    // Packs the four u2 fields, high byte first, into one number, so that comparing two numbers
    // compares whole entries. The bytes 00 01 00 02 00 00 00 09 become 0x0001000200000009.
    for (uint32_t b = 0; b < 8; ++b) k = (k << 8) | entries[8 * i + b];
    keys[i] = k;
  }
  std::sort(keys, keys + count);
  bool duplicate = false;
  // After sorting, equal entries are neighbours, so one pass over adjacent pairs finds a repeat.
  for (uint32_t i = 1; i < count && !duplicate; ++i) duplicate = keys[i] == keys[i - 1];
  // This plain pointer has no owner that would free it if the report below leaves by an exception,
  // so it is released first and only the result is kept.
  if (keys != inlineKeys) parsermemory::release(keys);
  if (duplicate) Messages::duplicateInnerClass(*this);
}

}  // namespace qkrn::classload::classfile

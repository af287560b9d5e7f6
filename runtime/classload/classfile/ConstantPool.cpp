/*
 * Reads the constant pool of a class file into an array of 64-bit words, one per pool index, and
 * checks it. A first pass packs each entry without following its references, since an entry may
 * refer to one further on. With format checks on, a second pass confirms that references reach
 * entries of the right kind, and a third checks names and descriptors, relying on the second to
 * follow indexes without testing tags again. Text and numbers are not copied: their words hold
 * offsets into the class-file bytes. Failures leave by a ClassFormatMessages::Abort exception.
 */
#include "runtime/classload/classfile/ConstantPool.h"

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/ClassFileReader.h"
#include "runtime/classload/classfile/ClassFormatMessages.h"
#include "runtime/classload/classfile/DescriptorChecks.h"
#include "runtime/classload/classfile/ParserMemory.h"
#include "runtime/common/classfile/ConstantPoolEntries.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"

namespace qkrn::classload::classfile {

namespace {

// Packs second into bits 32 to 63, first into bits 16 to 31 and the tag into the low 16. For
// example, word(5, 3, 7) gives 0x0000000500030007. The mask keeps first from spilling into second;
// the tag is not masked, so it must lie between 0 and 65535.
constexpr uint64_t word(uint64_t second, uint32_t first, int32_t tag) noexcept {
  return (second << 32) | (uint64_t{first & 0xffff} << 16) | static_cast<uint64_t>(tag);
}

// Rejects a constant kind that major versions below 51 do not know.
void requireVersion51(const ClassFileParser& p, int32_t tag) {
  if (p.majorVersion() < 51) ClassFormatMessages::tagNotSupportedByVersion(p, tag);
}

// Raises a Java error that has no builder in ClassFormatMessages, then throws the same Abort so
// that the parser handles both alike.
[[noreturn]] void outOfMemory(thread::ExecEnv* ee) {
  excepts::StandardExceptions::throwOutOfMemoryError(ee);
  throw ClassFormatMessages::Abort{};
}

}  // namespace

// Storage passed to read() as room belongs to the caller and is left alone.
ConstantPool::~ConstantPool() {
  if (ownsEntries_) parsermemory::release(entries_);
}

// Goes from the Class entry to its Utf8 name and yields an empty ByteText if either tag is wrong.
// These tests let it be used when checkReferences has not run.
ByteText ConstantPool::classNameAt(uint32_t index) const noexcept {
  if (tagAt(index) != tags::CLASS) return {};
  const uint32_t nameIndex = firstOf(entries_[index]);
  if (tagAt(nameIndex) != tags::UTF8) return {};
  return utf8At(nameIndex);
}

// Reports the index of the target, not of the entry that refers to it.
void ConstantPool::checkTag(const ClassFileParser& parser, uint32_t index, int32_t tag) const {
  if (tagAt(index) != tag) ClassFormatMessages::invalidConstantPoolIndex(parser, index);
}

// Rewrites the whole word, so the caller must pass the entry's existing nameIndex again or the
// class loses its name. The tag at index is not tested first.
void ConstantPool::setClassTypeIndex(uint32_t index, uint32_t nameIndex,
                                     uint32_t typeIndex) noexcept {
  entries_[index] = word(typeIndex, nameIndex, tags::CLASS);
}

// The count is one more than the highest index: a count of 5 means entries 1 to 4. If room is
// given, it must hold at least count_ words.
void ConstantPool::read(ClassFileParser& parser, ClassFileReader& reader, uint64_t* room) {
  count_ = reader.readU2();
  if (count_ == 0) ClassFormatMessages::illegalConstantPoolSize(parser, 0);
  ownsEntries_ = room == nullptr;
  entries_ = room != nullptr
                 ? room
                 : static_cast<uint64_t*>(parsermemory::allocator().allocateWords(count_));
  if (entries_ == nullptr) outOfMemory(parser.ee());
  // Must be set before readEntries, which stores Utf8 text as offsets from it.
  base_ = reader.base();
  // Gives tag 0 to slots that readEntries never fills: slot 0 and the one after each Long or
  // Double.
  for (uint32_t i = 0; i < count_; ++i) entries_[i] = 0;
  readEntries(parser, reader);
  // The order matters: the name checks index entries_ straight through references that
  // checkReferences has confirmed.
  if (parser.formatChecks()) {
    checkReferences(parser);
    checkNamesAndSignatures(parser);
  }
}

void ConstantPool::readEntries(ClassFileParser& parser, ClassFileReader& r) {
  using common::classfile::InvokeDynamicCPEntry;
  using common::classfile::MethodHandleCPEntry;
  using common::classfile::StringCPEntry;
  for (uint32_t i = 1; i < count_; ++i) {
    const int32_t tag = static_cast<int32_t>(r.readU1());
    switch (tag) {
      case tags::UTF8: {
        const ByteText text = r.readUtf8();
        // The offset of the text goes in the upper half and its length in first, which is wide
        // enough because a Utf8 length is a two-byte field.
        entries_[i] = word(static_cast<uint32_t>(text.data - base_), text.length, tag);
        break;
      }
      case tags::INTEGER:
      case tags::FLOAT:
        // The position is taken before the skip, so it points at the value itself, just past the
        // tag byte.
        entries_[i] = word(r.position(), 0, tag);
        r.skip(4);
        break;
      case tags::LONG:
      case tags::DOUBLE:
        entries_[i] = word(r.position(), 0, tag);
        r.skip(8);
        // A Long or Double takes two indexes. With count_ at 5, one at index 3 also uses 4 and
        // passes, while one at 4 fails because 4 + 1 >= 5.
        if (i + 1 >= count_) ClassFormatMessages::invalidConstantPoolEntry(parser, i);
        ++i;
        break;
      case tags::CLASS:
        // All ones in the upper half means no type index yet; setClassTypeIndex later puts one
        // there.
        entries_[i] = word(0xffffffffu, r.readU2(), tag);
        break;
      case tags::STRING:
        entries_[i] = static_cast<uint64_t>(StringCPEntry::make(static_cast<int32_t>(r.readU2())));
        break;
      case tags::FIELDREF:
      case tags::METHODREF:
      case tags::INTERFACE_METHODREF:
      case tags::NAME_AND_TYPE: {
        // Read in a statement of its own because C++ does not fix the order in which arguments are
        // evaluated, and the two indexes must be taken in file order.
        const uint32_t first = r.readU2();
        entries_[i] = word(r.readU2(), first, tag);
        break;
      }
      case tags::METHOD_HANDLE: {
        requireVersion51(parser, tag);
        const uint32_t kind = r.readU1();
        // Without this test, a bad kind would reach the runtime error in checkReferences. With
        // format checks off, the kind is stored as read.
        if (parser.formatChecks() && (kind < 1 || kind > 9)) {
          ClassFormatMessages::badMethodHandleKind(parser, i);
        }
        entries_[i] = static_cast<uint64_t>(MethodHandleCPEntry::make(
            static_cast<int32_t>(kind), static_cast<int32_t>(r.readU2())));
        break;
      }
      case tags::METHOD_TYPE:
        requireVersion51(parser, tag);
        entries_[i] = word(0, r.readU2(), tag);
        break;
      case tags::INVOKE_DYNAMIC: {
        requireVersion51(parser, tag);
        const uint32_t bootstrap = r.readU2();
        // Only the highest index is kept, since the bootstrap method table comes in an attribute
        // after the pool and cannot be compared yet.
        if (static_cast<int32_t>(bootstrap) > maxBootstrapIndex_) {
          maxBootstrapIndex_ = static_cast<int32_t>(bootstrap);
        }
        entries_[i] = static_cast<uint64_t>(InvokeDynamicCPEntry::make(
            static_cast<int32_t>(bootstrap), static_cast<int32_t>(r.readU2())));
        break;
      }
      default:
        ClassFormatMessages::unknownConstantTag(parser, tag);
    }
  }
}

void ConstantPool::checkReferences(const ClassFileParser& p) const {
  for (uint32_t i = 1; i < count_; ++i) {
    const uint64_t e = entries_[i];
    const uint32_t first = firstOf(e);
    // The upper half is 32 bits wide, but a pool index needs only its low 16.
    const uint32_t second = secondOf(e) & 0xffff;
    switch (tagOf(e)) {
      case 0:  // the slot after a Long or Double is never visited
      case tags::UTF8:
      case tags::INTEGER:
      case tags::FLOAT:
        break;
      case tags::LONG:
      case tags::DOUBLE:
        ++i;
        break;
      case tags::CLASS:
      case tags::STRING:
      case tags::METHOD_TYPE:
        checkTag(p, first, tags::UTF8);
        break;
      case tags::FIELDREF:
      case tags::METHODREF:
      case tags::INTERFACE_METHODREF:
        checkTag(p, first, tags::CLASS);
        checkTag(p, second, tags::NAME_AND_TYPE);
        break;
      case tags::NAME_AND_TYPE:
        checkTag(p, first, tags::UTF8);
        checkTag(p, second, tags::UTF8);
        break;
      case tags::METHOD_HANDLE: {
        const uint32_t kind = secondOf(e);
        if (kind >= 1 && kind <= 4) {
          checkTag(p, first, tags::FIELDREF);
        } else if (kind == 5 || kind == 8) {
          checkTag(p, first, tags::METHODREF);
        } else if (kind == 6 || kind == 7) {
          // From version 52 on, kinds 6 and 7 may also refer to an InterfaceMethodref. At version
          // 51 the same handle falls through to checkTag and is rejected.
          if (!(p.majorVersion() >= 52 && tagAt(first) == tags::INTERFACE_METHODREF)) {
            checkTag(p, first, tags::METHODREF);
          }
        } else if (kind == 9) {
          checkTag(p, first, tags::INTERFACE_METHODREF);
        } else {
          QKRN_RUNTIME_ERROR("Unexpected method handle reference kind %d", static_cast<int>(kind));
        }
        break;
      }
      case tags::INVOKE_DYNAMIC:
        checkTag(p, first, tags::NAME_AND_TYPE);
        break;
      default:
        QKRN_RUNTIME_ERROR("Unexpected constant pool tag %d", static_cast<int>(tagOf(e)));
    }
  }
}

void ConstantPool::checkNamesAndSignatures(ClassFileParser& p) const {
  // Drops only the class name check below; the descriptor and member name checks still run.
  const bool relaxed = p.trusted();
  // Decides where descriptors get their full check: from 51 on at each NameAndType entry, before
  // that at the references using it. An older file's NameAndType that nothing refers to is
  // therefore not checked.
  const bool newFormat = p.majorVersion() >= 51;
  for (uint32_t i = 1; i < count_; ++i) {
    const uint64_t e = entries_[i];
    const int32_t tag = tagOf(e);
    switch (tag) {
      case tags::LONG:
      case tags::DOUBLE:
        ++i;
        break;
      case tags::CLASS:
        if (!relaxed) {
          const ByteText name = textOf(firstOf(e));
          if (!DescriptorChecks::isValidClassName(p, name)) {
            ClassFormatMessages::illegalClassName(p, name);
          }
        }
        break;
      case tags::NAME_AND_TYPE:
        if (newFormat) {
          const ByteText name = textOf(firstOf(e));
          const ByteText descriptor = textOf(secondOf(e));
          if (descriptor.at(0) == '(') {
            DescriptorChecks::checkMethodSignature(p, name, descriptor, false);
          } else {
            DescriptorChecks::checkFieldSignature(p, name, descriptor);
          }
        }
        break;
      case tags::FIELDREF:
      case tags::METHODREF:
      case tags::INTERFACE_METHODREF:
      case tags::INVOKE_DYNAMIC: {
        // InvokeDynamic keeps its NameAndType index in first, because its upper half holds the
        // bootstrap index; the member references keep the class in first and the NameAndType in
        // second.
        const uint64_t nat =
            entries_[tag == tags::INVOKE_DYNAMIC ? firstOf(e) : (secondOf(e) & 0xffff)];
        const uint32_t nameIndex = firstOf(nat);
        const ByteText name = textOf(nameIndex);
        const ByteText descriptor = textOf(secondOf(nat));
        if (tag == tags::FIELDREF) {
          DescriptorChecks::checkFieldName(p, name);
          // From 51 on, only the first character matters here, as the NameAndType case checks the
          // rest; it tells a field descriptor from a method's.
          if (!newFormat) {
            DescriptorChecks::checkFieldSignature(p, name, descriptor);
          } else if (descriptor.at(0) == '(') {
            ClassFormatMessages::illegalFieldSignature(p, name, descriptor);
          }
        } else {
          DescriptorChecks::checkMethodName(p, name);
          if (!newFormat) {
            DescriptorChecks::checkMethodSignature(p, name, descriptor, false);
          } else if (descriptor.at(0) != '(') {
            ClassFormatMessages::illegalMethodSignature(p, name, descriptor);
          }
          // Of the names starting with '<', a Methodref may use only "<init>"; "<clinit>" is
          // refused.
          if (tag == tags::METHODREF && name.at(0) == '<' && !name.equals("<init>")) {
            ClassFormatMessages::badMethodName(p, nameIndex);
          }
        }
        break;
      }
      case tags::METHOD_HANDLE: {
        const uint32_t kind = secondOf(e);
        // Kinds 1 to 4 refer to fields, whose names the FIELDREF case checks.
        if (kind < 5) break;
        // Follows the chain from handle to member reference to NameAndType to the name's Utf8
        // entry, whose index the messages report.
        const uint64_t member = entries_[firstOf(e)];
        const uint32_t nameIndex = firstOf(entries_[secondOf(member) & 0xffff]);
        const ByteText name = textOf(nameIndex);
        const bool isInit = name.equals("<init>");
        // Kind 8 must name "<init>" and the other method kinds must not. The "<clinit>" test is
        // limited to kind 9, whose target is an InterfaceMethodref, which the '<' test above does
        // not cover.
        if (kind == 8) {
          if (!isInit) ClassFormatMessages::badConstructorName(p, nameIndex);
        } else if (isInit || (kind == 9 && name.equals("<clinit>"))) {
          ClassFormatMessages::badMethodName(p, nameIndex);
        }
        break;
      }
      case tags::METHOD_TYPE:
        // A MethodType has no member name, so the word "type" is passed where the check expects
        // one.
        DescriptorChecks::checkMethodSignature(p, ByteText::of("type"), textOf(firstOf(e)), false);
        break;
      default:
        break;
    }
  }
}

}  // namespace qkrn::classload::classfile

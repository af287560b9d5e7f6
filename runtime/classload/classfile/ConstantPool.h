// The constant pool of a class defined at run time: one packed 64-bit word
// per index. A Utf8 entry's word locates its text in the class-file bytes
// the parser keeps, so the texts need no room of their own.
//
// Entry word: bits 0-7 the tag (0 for an empty slot), bit 8 the mark, bits
// 16-31 the first 16-bit index, bits 32-63 the second value:
//   Utf8 1: length | byte offset       Integer 3, Float 4: 0 | value offset
//   Long 5, Double 6: 0 | value offset Class 7: name index | record number
//                                      (all ones until ClassRefCollector)
//   String 8: string index | 0         Field/Method/InterfaceMethodref 9-11:
//                                      class index | name-and-type index
//   NameAndType 12: name | descriptor  MethodHandle 15: reference | kind
//   MethodType 16: descriptor | 0      InvokeDynamic 18: name-and-type |
//                                      bootstrap-method index
// The shared words of String, MethodHandle and InvokeDynamic entries come
// from runtime/common/classfile/ConstantPoolEntries.h.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"
#include "shared/ClassFileFormat.h"

namespace qkrn::classload::classfile {

class ClassFileParser;
class ClassFileReader;

namespace tags = ::qvm::classfile::tags;

class ConstantPool {
 public:
  static constexpr uint64_t MARK = 0x100;

  static constexpr int32_t tagOf(uint64_t word) noexcept {
    return static_cast<int32_t>(word & 0xff);
  }
  static constexpr uint32_t firstOf(uint64_t word) noexcept {
    return static_cast<uint32_t>((word >> 16) & 0xffff);
  }
  static constexpr uint32_t secondOf(uint64_t word) noexcept {
    return static_cast<uint32_t>(word >> 32);
  }

  ConstantPool() = default;
  ~ConstantPool();
  ConstantPool(const ConstantPool&) = delete;
  ConstantPool& operator=(const ConstantPool&) = delete;

  // Reads the count and the entries from the reader (positioned at the
  // count) and, with the parser's format checks on, checks them.
  // room: when not null, words for the entries that the caller provides
  // (one per index of the count the reader is about to read) and keeps.
  void read(ClassFileParser& parser, ClassFileReader& reader, uint64_t* room = nullptr);

  uint32_t length() const noexcept { return count_; }
  int32_t tagAt(uint32_t index) const noexcept {
    return index < count_ ? tagOf(entries_[index]) : 0;
  }
  bool isValidIndex(uint32_t index) const noexcept { return index < count_; }
  // The raw entry; index below length().
  uint64_t entryAt(uint32_t index) const noexcept { return entries_[index]; }
  // The text of a Utf8 entry (a view of the class-file bytes); the caller
  // has checked the tag.
  ByteText utf8At(uint32_t index) const noexcept {
    const uint64_t e = entries_[index];
    return {base_ + secondOf(e), firstOf(e)};
  }
  // The name of a Class entry whose name index holds a Utf8 entry, else an
  // empty text (only possible with format checks off).
  ByteText classNameAt(uint32_t index) const noexcept;
  // ClassFormatError "Invalid constant pool index" unless tagAt(index) == tag.
  void checkTag(const ClassFileParser& parser, uint32_t index, int32_t tag) const;
  void setEntry(uint32_t index, uint64_t word) noexcept { entries_[index] = word; }
  void setClassTypeIndex(uint32_t index, uint32_t nameIndex, uint32_t typeIndex) noexcept;
  void markEntry(uint32_t index) noexcept { entries_[index] |= MARK; }
  int32_t maxBootstrapIndex() const noexcept { return maxBootstrapIndex_; }

 private:
  void readEntries(ClassFileParser& parser, ClassFileReader& reader);
  void checkReferences(const ClassFileParser& parser) const;
  void checkNamesAndSignatures(ClassFileParser& parser) const;
  // The text of a Utf8 entry named by a checked reference.
  ByteText textOf(uint32_t utf8Index) const noexcept { return utf8At(utf8Index); }

  uint64_t* entries_ = nullptr;
  // The class-file bytes that the reader reads (Utf8 offsets count from
  // here).
  const uint8_t* base_ = nullptr;
  uint32_t count_ = 0;
  int32_t maxBootstrapIndex_ = -1;
  bool ownsEntries_ = true;
};

}  // namespace qkrn::classload::classfile

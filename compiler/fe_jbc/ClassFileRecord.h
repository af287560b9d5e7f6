// What the class-file reader keeps of one class file: the header words, the
// constant pool and the class's own indexes, as they stand in the file. The
// reader makes an empty record at the start of each parse and fills it; the
// record's constructor sets nothing but zeros.
//
// The record is also the constant pool through which the object model
// resolves class entries (tags, class-name texts and the resolution cache).
// Arrays read from the file hold the entries read so far: a table whose count
// the file declares keeps the count beside it, and a failed parse leaves the
// entries before the failure in place.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"
#include "shared/ClassFileFormat.h"

namespace qjit::fe {
class IRType;
}

namespace qjit::u {

struct ParsedAttribute;

// One field_info or method_info: the flags after masking and adjustment, the
// indexes as read and the member's attribute table.
struct MemberInfoRecord {
  int32_t accessFlags = 0;
  uint16_t nameIndex = 0;
  uint16_t descriptorIndex = 0;
  uint16_t attributesCount = 0;
  std::vector<ParsedAttribute*>* attributes = nullptr;  // none when empty
};
struct FieldInfoRecord : MemberInfoRecord {};
struct MethodInfoRecord : MemberInfoRecord {};

// One constant-pool slot; the reader sets only the fields its tag uses.
struct ConstantPoolEntry {
  uint8_t tagByte = 0;
  fe::Name textName;         // Utf8
  uint16_t index1Value = 0;  // String, refs: class; NameAndType: descriptor; ...
  uint16_t index2Value = 0;  // Class: name; refs: name-and-type; NameAndType: name
  int32_t intValue = 0;      // Integer; Long: low word; MethodHandle: kind
  int32_t highWord = 0;      // Long: high word
  float floatValue = 0.0f;
  double doubleValue = 0.0;
  fe::IRType* resolvedClass = nullptr;  // Class: the resolved type, cached

  int32_t tag() const noexcept { return tagByte; }
  fe::Name text() const noexcept { return textName; }
  int32_t index1() const noexcept { return index1Value; }
  int32_t index2() const noexcept { return index2Value; }
};

class ClassFileRecord final {
 public:
  static constexpr int32_t kUtf8Tag = ::qvm::classfile::tags::UTF8;
  static constexpr int32_t kClassTag = ::qvm::classfile::tags::CLASS;

  uint32_t magicWord = 0;
  uint16_t minorVersion = 0;
  uint16_t majorVersion = 0;
  uint16_t constantPoolCount = 0;
  std::vector<ConstantPoolEntry> constantPool;  // constantPoolCount slots
  int32_t accessFlags = 0;
  uint16_t thisClass = 0;
  uint16_t superClass = 0;
  uint16_t interfacesCount = 0;
  std::vector<uint16_t> interfaces;
  uint16_t fieldsCount = 0;
  std::vector<FieldInfoRecord*>* fields = nullptr;  // none when the count is 0
  uint16_t methodsCount = 0;
  std::vector<MethodInfoRecord*>* methods = nullptr;  // none when the count is 0
  uint16_t attributesCount = 0;
  std::vector<ParsedAttribute*>* attributes = nullptr;  // none when empty
  int32_t fileLength = 0;

  // An empty record in the request's memory.
  static ClassFileRecord* create();
  // The first field: the file's first four bytes, big-endian.
  uint32_t magic() const noexcept { return magicWord; }

  // Tag of slot i; 0 for slot 0 and for an index outside the pool (nothing
  // outside the pool is read).
  int32_t tagAt(int32_t index);
  // The Utf8 text that class entry i names; a slot that is not a class entry,
  // or a name index that is not a Utf8 entry, is a failed type guard.
  fe::Name classNameAt(int32_t index);
  // The resolution cache of slot i (an index outside the pool is an index
  // failure).
  fe::IRType* resolvedAt(int32_t index);
  void setResolved(int32_t index, fe::IRType* resolved);

 private:
  ConstantPoolEntry& slot(int32_t index);
};

}  // namespace qjit::u

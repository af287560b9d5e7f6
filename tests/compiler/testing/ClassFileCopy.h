// A class file as the compiler's class-file reader parsed it, copied out of
// the reader's record so that it outlives the request: the constant pool, the
// class's access, names of the class, its superclass and interfaces, and its
// fields and methods with their access (as the reader adjusts it), names and
// descriptors, and each method's Code attribute. A file the reader refuses
// throws std::runtime_error carrying the reader's message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qjit::testing {

struct ExceptionTableEntry {
  uint16_t startPc = 0;
  uint16_t endPc = 0;
  uint16_t handlerPc = 0;
  uint16_t catchType = 0;
};

// A method's Code attribute as it stands in the file.
struct CodeAttribute {
  uint16_t maxStack = 0;
  uint16_t maxLocals = 0;
  std::vector<uint8_t> code;
  std::vector<ExceptionTableEntry> exceptionTable;
};

struct ClassFileMember {
  uint16_t access = 0;
  std::string name;
  std::string descriptor;
};

// One constant-pool slot: its tag and the fields that tag uses (index1 is
// the class, string or descriptor index, index2 the name or name-and-type
// index; a NameAndType keeps its name in index2 and descriptor in index1).
struct ClassFileConstant {
  uint8_t tag = 0;
  std::string utf8;
  uint16_t index1 = 0;
  uint16_t index2 = 0;
  int32_t intValue = 0;  // Integer; MethodHandle: reference kind
  int64_t longValue = 0;
  float floatValue = 0.0f;
  double doubleValue = 0.0;
};

struct ClassFile {
  uint16_t major = 0;
  uint16_t access = 0;
  std::string name;
  std::string superName;  // empty for java/lang/Object
  std::vector<std::string> interfaces;
  std::vector<ClassFileMember> fields;
  std::vector<ClassFileMember> methods;
  std::vector<std::optional<CodeAttribute>> methodCodes;  // by method; none without a body
  std::vector<ClassFileConstant> pool;  // slot 0 and the slot after a Long or Double: tag 0
};

// Class files above `maxMajor` are refused (52 unless a test reads newer code;
// a newer file is read under the rules of 52). The read runs in the caller's
// request when one is open, else in a request of its own.
ClassFile readClassFile(const std::vector<uint8_t>& bytes, uint16_t maxMajor = 52);
ClassFile readClassFileAt(const std::string& path, uint16_t maxMajor = 52);

}  // namespace qjit::testing

// A minimal reader of class files for tests (version 52 and below): the
// constant pool, the class's access, names of the class, its superclass and
// interfaces, and its fields and methods with their access, names and
// descriptors, each method's Code attribute, and the constant pool's values.
// Malformed input throws std::runtime_error with a message.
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

// Class files above `maxMajor` are refused (52 unless a test reads newer code).
ClassFile readClassFile(const std::vector<uint8_t>& bytes, uint16_t maxMajor = 52);
ClassFile readClassFileAt(const std::string& path, uint16_t maxMajor = 52);

}  // namespace qjit::testing

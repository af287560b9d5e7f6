// A minimal reader of class files for tests (version 52 and below): the
// constant pool, the class's access, names of the class, its superclass and
// interfaces, and its fields and methods with their access, names and
// descriptors. Malformed input throws std::runtime_error with a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qjit::testing {

struct ClassFileMember {
  uint16_t access = 0;
  std::string name;
  std::string descriptor;
};

struct ClassFile {
  uint16_t major = 0;
  uint16_t access = 0;
  std::string name;
  std::string superName;  // empty for java/lang/Object
  std::vector<std::string> interfaces;
  std::vector<ClassFileMember> fields;
  std::vector<ClassFileMember> methods;
};

ClassFile readClassFile(const std::vector<uint8_t>& bytes);
ClassFile readClassFileAt(const std::string& path);

}  // namespace qjit::testing

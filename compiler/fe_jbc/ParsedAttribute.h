// What the class-file reader keeps of one attribute_info: the attribute's name
// index and length as read, and one slot per decoded attribute kind. Only the
// slot of the attribute's own kind is filled; every other slot is none, and so
// is a table slot whose table has no entries. An attribute that is not decoded
// keeps its whole body in rawBytes. Records and arrays live in the request
// arena; their fields are set by the reader and read by the front end, the
// verifiers and the descriptor writer.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/base/Name.h"

namespace qjit::u {

class AnnotationPayload;
struct ParsedAttribute;

struct ExceptionTableEntry {
  uint16_t startPc = 0;
  uint16_t endPc = 0;
  uint16_t handlerPc = 0;
  uint16_t catchType = 0;
};

// The Code attribute.
struct ParsedCode {
  uint16_t maxStack = 0;
  uint16_t maxLocals = 0;
  int32_t codeLength = 0;
  std::vector<uint8_t>* code = nullptr;
  uint16_t exceptionTableLength = 0;
  std::vector<ExceptionTableEntry>* exceptionTable = nullptr;  // none when empty
  uint16_t attributeCount = 0;
  std::vector<ParsedAttribute*>* attributes = nullptr;  // the nested table; none when empty
};

struct LineNumberEntry {
  uint16_t startPc = 0;
  uint16_t lineNumber = 0;
};

// A LocalVariableTable entry; its name, descriptor and index are checked by
// the reader but not kept.
struct LocalVariableRange {
  uint16_t startPc = 0;
  uint16_t length = 0;
};

struct InnerClassEntry {
  uint16_t innerClass = 0;
  uint16_t outerClass = 0;
  uint16_t innerName = 0;
  int32_t flags = 0;  // inner_class_access_flags as the reader adjusts them
};

struct BootstrapMethodEntry {
  uint16_t methodRef = 0;
  std::vector<uint16_t>* arguments = nullptr;  // none without arguments
};

struct MethodParameterEntry {
  fe::Name name;  // none when the entry names no Utf8 constant
  uint16_t flags = 0;
};

struct ParsedAttribute {
  uint16_t nameIndex = 0;
  int32_t length = 0;
  ParsedCode* code = nullptr;
  std::vector<LocalVariableRange>* localVariables = nullptr;
  std::vector<LineNumberEntry>* lineNumbers = nullptr;
  std::vector<uint16_t>* exceptions = nullptr;
  std::vector<InnerClassEntry>* innerClasses = nullptr;
  AnnotationPayload* annotationPayload = nullptr;
  std::vector<BootstrapMethodEntry>* bootstrapMethods = nullptr;
  std::vector<MethodParameterEntry>* parameters = nullptr;
  uint16_t cpIndex = 0;
  uint16_t methodIndex = 0;
  std::vector<uint8_t>* rawBytes = nullptr;
};

}  // namespace qjit::u

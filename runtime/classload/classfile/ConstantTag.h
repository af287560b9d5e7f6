// The constant-pool tags that the writer of class files for precompiled
// classes emits, in declaration (ordinal) order with their tag bytes.
// MethodHandle, MethodType and InvokeDynamic have no constant here.
#pragma once

#include <cstdint>
#include <cstring>

#include "shared/ClassFileFormat.h"

namespace qkrn::classload::classfile {

struct ConstantTag {
  enum Value : int32_t {
    CONSTANT_Class,
    CONSTANT_Fieldref,
    CONSTANT_Methodref,
    CONSTANT_InterfaceMethodref,
    CONSTANT_String,
    CONSTANT_Integer,
    CONSTANT_Float,
    CONSTANT_Long,
    CONSTANT_Double,
    CONSTANT_NameAndType,
    CONSTANT_Utf8,
  };
  static constexpr int32_t COUNT = 11;

  // The tag byte of a constant.
  static constexpr uint8_t tag(Value v) noexcept {
    namespace t = ::qvm::classfile::tags;
    constexpr int32_t kTags[COUNT] = {
        t::CLASS, t::FIELDREF, t::METHODREF, t::INTERFACE_METHODREF, t::STRING, t::INTEGER,
        t::FLOAT, t::LONG,     t::DOUBLE,    t::NAME_AND_TYPE,       t::UTF8};
    return static_cast<uint8_t>(kTags[v]);
  }
  static constexpr const char* name(Value v) noexcept {
    constexpr const char* kNames[COUNT] = {"CONSTANT_Class",     "CONSTANT_Fieldref",
                                           "CONSTANT_Methodref", "CONSTANT_InterfaceMethodref",
                                           "CONSTANT_String",    "CONSTANT_Integer",
                                           "CONSTANT_Float",     "CONSTANT_Long",
                                           "CONSTANT_Double",    "CONSTANT_NameAndType",
                                           "CONSTANT_Utf8"};
    return kNames[v];
  }
  // The constant of a name, or false when no constant has it.
  static bool valueOf(const char* text, Value* out) noexcept {
    for (int32_t i = 0; i < COUNT; ++i) {
      if (std::strcmp(name(static_cast<Value>(i)), text) == 0) {
        *out = static_cast<Value>(i);
        return true;
      }
    }
    return false;
  }
};

}  // namespace qkrn::classload::classfile

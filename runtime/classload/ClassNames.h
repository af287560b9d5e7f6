// Conversions between the forms of a class name, and the small helpers of
// class definition that the natives share: the binary name ('.' between
// package parts) against the internal name ('/'), as Java strings, as
// QStrings and in byte-string buffers; the NoClassDefFoundError that stands
// for a missing class; the copy of a defineClass byte range.
//
// Operations that allocate answer 0 with the failure pending.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct ClassNames {
  // The Java string of an internal-form QString with '/' replaced by '.';
  // 0 stays 0.
  static uint64_t toBinaryName(thread::ExecEnv* ee, uint64_t qstring) noexcept;
  // Appends an internal-form QString to the buffer with '/' replaced by '.'.
  static void toBinaryNameBuffer(uint64_t qstring, util::BStringBuffer& buffer) noexcept;
  // The QString of a binary-form Java string with '.' replaced by '/'; 0
  // stays 0. A name beyond ASCII is refused as QStrings refuse it.
  static uint64_t toInternalName(thread::ExecEnv* ee, uint64_t string) noexcept;
  // The Java string with every '/' replaced by '.' (the string itself when it
  // has none); 0 stays 0.
  static uint64_t slashesToDots(thread::ExecEnv* ee, uint64_t string) noexcept;
  // A new NoClassDefFoundError whose message is the name (modified UTF-8)
  // and whose cause is `cause` (0: none); not made pending.
  static uint64_t noClassDefFoundError(thread::ExecEnv* ee, uint64_t cause,
                                       const char* name) noexcept;
  // A new byte[] holding bytes[offset, offset + length): NullPointerException
  // for a null array, ArrayIndexOutOfBoundsException (no message) when
  // offset < 0, length < 0 or offset > bytes.length - length.
  static uint64_t copyClassBytes(thread::ExecEnv* ee, uint64_t bytes, int32_t offset,
                                 int32_t length) noexcept;
  // Appends the dotted form of a loading record's (internal) class name.
  static void appendPackageName(classfile::ByteText recordName,
                                util::BStringBuffer& buffer) noexcept;
};

}  // namespace qkrn::classload

// The module state of the class-file reader, shared by its parts (header and
// pool, name checks, member tables, attributes). Internal to compiler/fe_jbc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "compiler/base/ErrorUtil.h"
#include "compiler/base/Name.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "shared/ClassFileFormat.h"

namespace qjit::fe_jbc::detail {

// Constant-pool tags, by the reader's names (the values are the format's).
enum PoolTag : int32_t {
  kUtf8 = ::qvm::classfile::tags::UTF8,
  kInteger = ::qvm::classfile::tags::INTEGER,
  kFloat = ::qvm::classfile::tags::FLOAT,
  kLong = ::qvm::classfile::tags::LONG,
  kDouble = ::qvm::classfile::tags::DOUBLE,
  kClass = ::qvm::classfile::tags::CLASS,
  kString = ::qvm::classfile::tags::STRING,
  kFieldref = ::qvm::classfile::tags::FIELDREF,
  kMethodref = ::qvm::classfile::tags::METHODREF,
  kInterfaceMethodref = ::qvm::classfile::tags::INTERFACE_METHODREF,
  kNameAndType = ::qvm::classfile::tags::NAME_AND_TYPE,
  kMethodHandle = ::qvm::classfile::tags::METHOD_HANDLE,
  kMethodType = ::qvm::classfile::tags::METHOD_TYPE,
  kInvokeDynamic = ::qvm::classfile::tags::INVOKE_DYNAMIC,
};

struct ParserState {
  const uint8_t* bytes = nullptr;
  size_t limit = 0;
  size_t position = 0;
  u::ClassFileRecord* current = nullptr;
  uint32_t generation = 0;  // the request whose arena holds `current`
  fe::Name lastError;
  bool version49 = false;
  bool version50 = false;
  bool version51 = false;
  bool version52 = false;
  int32_t maxBootstrapIndex = -1;
  bool staticField = false;  // the field whose attributes are read is static
  bool checkMethodModifiers = true;
  bool skipStrictChecks = true;
  bool ignoreClassFileVersion = false;
  bool initialised = false;
  OpcodeInfo opcodes[256] = {};
  fe::Name names[static_cast<int32_t>(ParserName::Count)] = {};
};

ParserState& state() noexcept;

// Records the reason of the failure.
void setError(std::string_view text);
void setErrorFormat(std::string_view format, std::initializer_list<u::FormatArg> args);
// Records the text only when none is recorded yet.
void setErrorIfNone(std::string_view text);
void setErrorIfNoneFormat(std::string_view format, std::initializer_list<u::FormatArg> args);
// Records "Truncated file" and ends the parse.
[[noreturn]] void truncated();
// Ends the parse when fewer than n bytes remain.
void need(size_t n);
// The next n bytes as a request-arena copy (none when n is 0).
std::vector<uint8_t>* readRawBytes(size_t n);

inline fe::Name parserName(ParserName which) {
  return state().names[static_cast<int32_t>(which)];
}
// The entry of a valid pool slot (1 <= index < count); anything else is an
// internal error.
u::ConstantPoolEntry& entry(int32_t index);

}  // namespace qjit::fe_jbc::detail

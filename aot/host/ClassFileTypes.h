// The type information of one class file (access flags, superclass,
// interfaces, fields and methods in class-file order, each with its access,
// name and descriptor), read by the compiler's class-file reader. The host
// answers the compiler's questions about compiled classes from it.
//
// The reader's state is the compiler's (its request arena and name table), so
// a reading runs in a request of its own and never while a compile request of
// the same compiler is open: a host that runs the compiler in its own image
// reads every class it will serve before it compiles (qaot), a host that
// loads libqjit.so has a compiler of its own and reads at any time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "aot/host/CompiledClassInfo.h"
#include "aot/host/ReaderRequest.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"

namespace qvm::aot {

// Whether this image's compiler has a request open (a reading must wait).
inline bool compilerRequestOpen() noexcept {
  return fe::RequestArena::current().active();
}

namespace detail {

inline std::string classNameAt(const qjit::u::ClassFileRecord& record, uint16_t index) {
  if (index == 0 || index >= record.constantPool.size()) return {};
  fe::Name text = fe_jbc::JavaClassParser::cpUtf8(record, record.constantPool[index].index2Value);
  return text.isNone() ? std::string() : text.str();
}

template <typename Member>
void copyMembers(const qjit::u::ClassFileRecord& record, const std::vector<Member*>* from,
                 std::vector<CompiledClassInfo::Member>& to) {
  if (from == nullptr) return;
  for (const Member* m : *from) {
    CompiledClassInfo::Member member;
    fe::Name name = fe_jbc::JavaClassParser::cpUtf8(record, m->nameIndex);
    fe::Name descriptor = fe_jbc::JavaClassParser::cpUtf8(record, m->descriptorIndex);
    member.name = name.isNone() ? std::string() : name.str();
    member.descriptor = descriptor.isNone() ? std::string() : descriptor.str();
    member.access = m->accessFlags;
    to.push_back(std::move(member));
  }
}

// Lets the reader take majors above 52 (type information only) for one read.
class AnyVersion {
 public:
  AnyVersion() { fe_jbc::JavaClassParser::setIgnoreClassFileVersion(true); }
  ~AnyVersion() { fe_jbc::JavaClassParser::setIgnoreClassFileVersion(false); }
  AnyVersion(const AnyVersion&) = delete;
  AnyVersion& operator=(const AnyVersion&) = delete;
};

}  // namespace detail

// The class file's type information: its header and members, the
// superclass empty for java/lang/Object. A file the reader refuses throws
// std::runtime_error with the reader's reason; a reading while the compiler
// has a request open throws std::logic_error.
inline CompiledClassInfo readClassTypes(const std::vector<uint8_t>& bytes,
                                        std::string* className = nullptr) {
  if (compilerRequestOpen()) {
    throw std::logic_error("class-file reading while a compile request is open");
  }
  ReaderRequest request;
  detail::AnyVersion anyVersion;
  if (!fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
    fe::Name error = fe_jbc::JavaClassParser::lastError();
    throw std::runtime_error(error.isNone() ? std::string("class file refused") : error.str());
  }
  const qjit::u::ClassFileRecord& record = *fe_jbc::JavaClassParser::current();
  CompiledClassInfo info;
  info.access = record.accessFlags;
  if (className != nullptr) *className = detail::classNameAt(record, record.thisClass);
  if (record.superClass != 0) info.superName = detail::classNameAt(record, record.superClass);
  for (uint16_t i : record.interfaces) info.interfaces.push_back(detail::classNameAt(record, i));
  detail::copyMembers(record, record.fields, info.fields);
  detail::copyMembers(record, record.methods, info.methods);
  return info;
}

}  // namespace qvm::aot

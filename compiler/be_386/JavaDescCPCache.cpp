// The constant-pool cache records of method-handle constants, method-type
// constants, invoke/invokeExact calls and invokedynamic call sites: one
// segment of their own each (alignment 8), in the kernel's declared layouts,
// every field's end checked against the declaration as it is written. The
// kernel fills the zero words on first use.
#include <cstring>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::be {

namespace {

namespace d = qkrn::jobject::ExportedDeclarations;

constexpr const char* kModule = "src/be_386/JavaDesc";

// The record's segment has reached the end of a field.
void at(int32_t end, int line) {
  // Callers mostly pass the start of the next field as the end of this one, so a missing, extra or
  // misplaced write fails right where it happens.
  u::Assert::check(CodeDef::currentPos() == end, kModule, line);
}

// Opens the record's segment and writes its host class: the type descriptor
// of the class being compiled.
void beginRecord(fe::JClass* module) {
  // The host class has to be the module being compiled, because its own descriptor symbol is
  // written as the record's first 8 bytes.
  u::Assert::check(module != nullptr && module == opAttrs::currentModule(), kModule, 5001);
  CodeDef::newSegmentAlign8();
  JavaDesc::emitAddress(opAttrs::typeDescriptorSymbol(module), 0);
  at(d::CPCache::hostClass_OFFS + 8, 5004);
}

fe::IRObject* endRecord(const char* name, int32_t size, int line) {
  // The size is checked while the segment is still open, because the position belongs to the
  // current segment.
  at(size, line);
  CodeSegmentDef* segment = CodeDef::closeSegment();
  fe::IRObject* symbol = opAttrs::blockSymbol(fe::NameTable::makeName(name), size);
  CodeDef::attachCode(symbol, segment);
  return symbol;
}

// Writes 8 zero bytes; `end` is the position after them, not their start.
void zeroWord(int32_t end, int line) {
  CodeDef::genLong(0);
  CodeDef::genLong(0);
  at(end, line);
}

}  // namespace

fe::IRObject* JavaDesc::makeMethodHandleCPCache(fe::JClass* module, const fe::Name& className,
                                                const fe::Name& memberName,
                                                const fe::Name& descriptor, int32_t refKind) {
  using R = d::MethodHandleCPCache;
  // The layout runs host class at 0, resolved object at 8, then four 4-byte fields from 16: class
  // name, member name, descriptor and reference kind, 32 bytes in all.
  beginRecord(module);
  zeroWord(R::resolvedObj_OFFS + 8, 5020);
  emitByteStringRef(className);
  at(R::name_OFFS, 5022);
  emitByteStringRef(memberName);
  at(R::sig_OFFS, 5024);
  emitByteStringRef(descriptor);
  at(R::refKind_OFFS, 5026);
  CodeDef::genLong(refKind);
  return endRecord("$$methodHandleCPCache", R::SIZE, 5029);
}

fe::IRObject* JavaDesc::makeMethodTypeCPCache(fe::JClass* module, const fe::Name& descriptor) {
  using R = d::MethodTypeCPCache;
  beginRecord(module);
  zeroWord(R::signature_OFFS, 5036);
  emitByteStringRef(descriptor);
  return endRecord("$$methodTypeCPCache", R::SIZE, 5038);
}

fe::IRObject* JavaDesc::makeInvokeHandleCPCache(fe::JClass* module, const fe::Name& name,
                                                const fe::Name& descriptor) {
  using R = d::InvokeHandleCPCache;
  beginRecord(module);
  zeroWord(R::appendix_OFFS, 5045);
  zeroWord(R::name_OFFS, 5046);
  emitByteStringRef(name);
  at(R::signature_OFFS, 5048);
  emitByteStringRef(descriptor);
  return endRecord("$$invokeHandleCPCache", R::SIZE, 5050);
}

// The checks pin the header: host class at 0, zero words at 8 and 16, name at 24, descriptor at
// 28, boot method at 32, argument count at 40, padding at 44, arguments from 48. The segment is
// returned closed, so the caller can build other records, such as those its arguments refer to,
// before adding them.
CodeSegmentDef* JavaDesc::beginInvokeDynamicCPCache(fe::JClass* module, const fe::Name& name,
                                                    const fe::Name& descriptor,
                                                    fe::IRObject* bootMethod, int32_t argsNum) {
  using R = d::InvokeDynamicCPCache;
  u::Assert::check(bootMethod != nullptr && argsNum >= 0, kModule, 5057);
  beginRecord(module);
  zeroWord(R::appendix_OFFS, 5059);
  zeroWord(R::name_OFFS, 5060);
  emitByteStringRef(name);
  at(R::signature_OFFS, 5062);
  emitByteStringRef(descriptor);
  at(R::bootMethod_OFFS, 5064);
  emitAddress(bootMethod, 0);
  at(R::argsNum_OFFS, 5066);
  CodeDef::genLong(argsNum);
  at(R::padding_OFFS, 5068);
  CodeDef::genLong(0);
  at(R::args_OFFS, 5070);
  return CodeDef::closeSegment();
}

void JavaDesc::addInvokeDynamicArgument(CodeSegmentDef* record, int32_t written,
                                        const InvokeDynamicArgument& arg) {
  using A = d::InvokeDynamicCPCache_Arg;
  const int32_t start = d::InvokeDynamicCPCache::args_OFFS + A::SIZE * written;
  CodeDef::pushSegment(record);
  // Each argument takes 16 bytes, so with one written the next starts at 48 + 16 = 64. A skipped
  // or repeated argument fails here.
  at(start, 5071);
  CodeDef::genLong(arg.tag);
  CodeDef::genLong(0);
  at(start + A::value_OFFS, 5072);
  switch (arg.tag) {
    case A::TAG_INTEGER_VAL:
    case A::TAG_FLOAT_VAL:
      // Only the low 32 bits count, and the upper half is zero rather than sign-extended: an int
      // of -1 gives 0xffffffff, then 0.
      CodeDef::genLong(static_cast<int32_t>(static_cast<uint32_t>(arg.bits)));
      CodeDef::genLong(0);
      break;
    case A::TAG_LONG_VAL:
    case A::TAG_DOUBLE_VAL:
      // The low half goes first: 0x0000000500000007 is written as 7, then 5.
      CodeDef::genLong(static_cast<int32_t>(static_cast<uint32_t>(arg.bits)));
      CodeDef::genLong(static_cast<int32_t>(static_cast<uint32_t>(arg.bits >> 32)));
      break;
    case A::TAG_CLASS_VAL:
    case A::TAG_STRING_VAL:
      emitByteStringRef(arg.text);
      // A string reference is 4 bytes wide, so a zero fills the rest of the 8-byte value.
      CodeDef::genLong(0);
      break;
    case A::TAG_METHOD_HANDLE_VAL:
    case A::TAG_METHOD_TYPE_VAL:
      // The referenced record must already exist, since its address fills the whole value.
      u::Assert::check(arg.record != nullptr, kModule, 5074);
      emitAddress(arg.record, 0);
      break;
    default:
      u::Assert::failWithCode(arg.tag, kModule, 5073);
  }
  at(start + A::SIZE, 5076);
  CodeDef::popSegment();
}

fe::IRObject* JavaDesc::endInvokeDynamicCPCache(CodeSegmentDef* record, int32_t argsNum) {
  const int32_t size =
      d::InvokeDynamicCPCache::args_OFFS + d::InvokeDynamicCPCache_Arg::SIZE * argsNum;
  // Two arguments need 48 + 2 * 16 = 80 bytes. Fewer or more added arguments than `argsNum` fail
  // here, and the count has to be the one given to beginInvokeDynamicCPCache, which is already
  // written in the header.
  u::Assert::check(record != nullptr && record->length == size, kModule, 5080);
  fe::IRObject* symbol =
      opAttrs::blockSymbol(fe::NameTable::makeName("$$invokeDynamicCPCache"), size);
  CodeDef::attachCode(symbol, record);
  return symbol;
}

}  // namespace qjit::be

#include "compiler/be_386/AbsentClassDescGen.h"

#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/u/DescGenerators.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";
constexpr int32_t kTagAbsent = 8;

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The name the kernel loads the class by: the dotted binary name.
fe::Name dottedName(fe::JClass* cls) {
  std::string name = cls->className().str();
  for (char& c : name) c = c == '/' ? '.' : c;
  return fe::NameTable::makeName(name);
}

}  // namespace

int32_t AbsentClassDescGen::writeAll() {
  // Collected first: the metadata objects made while writing join the
  // module's symbols too.
  const std::vector<LocalTypeSymbol*> symbols = opAttrs::localTypeSymbols();
  for (LocalTypeSymbol* symbol : symbols) write(symbol);
  return static_cast<int32_t>(symbols.size());
}

void AbsentClassDescGen::write(LocalTypeSymbol* symbol) {
  fe::JClass* placeholder = symbol->placeholder;
  fe::JClass* referrer = symbol->referrer;
  check(placeholder != nullptr && referrer == opAttrs::currentModule(), 4765);
  CodeSegmentDef* previous = CodeDef::current();
  const std::string name = symbol->nameString().str();

  // The member metadata: the member count and the offsets, from the
  // record's start, of the three tables that follow it (the members' name
  // references, their descriptor references, their tag bytes), or three
  // zero offsets when the code names no member of the class.
  const int32_t count = symbol->memberCount();
  fe::IRObject* reflection = opAttrs::blockSymbol(fe::NameTable::makeName("reflection'" + name), 0);
  CodeDef::newSegment();
  JavaDesc::emitUInt16(count);
  if (count == 0) {
    JavaDesc::emitNullRefs(3);
  } else {
    constexpr int32_t kHeader = 8;
    const int32_t tags = kHeader + 8 * count;
    // The offsets are positive 16-bit values.
    check(tags <= 0x7fff, 4772);
    JavaDesc::emitUInt16(kHeader);
    JavaDesc::emitUInt16(kHeader + 4 * count);
    JavaDesc::emitUInt16(tags);
    std::vector<DescSizeEntry> names, descriptors;
    for (const LocalTypeSymbol::Member& m : symbol->members) {
      names.push_back({m.tag, m.name});
      descriptors.push_back({m.tag, m.descriptor});
    }
    DescSizeGen().fill(names);
    DescSizeGen().fill(descriptors);
    u::AbsentMemberTagsGenerator tagBytes;
    tagBytes.cls = placeholder;
    JavaDescEmitter emitter;
    tagBytes.generate(emitter);
    check(CodeDef::current()->length == tags + count, 4780);
  }
  CodeSegmentDef* metadata = CodeDef::closeSegment();
  CodeDef::setAlignment(metadata, 4);

  // The descriptor, in the kernel's absent-type layout.
  CodeDef::newSegment();
  JavaDesc::emitWord(0);  // class object
  JavaDesc::emitUInt16(kTagAbsent);
  CodeDef::genFixup(opAttrs::typeDescriptorSymbol(referrer), 0, 9);  // the referring class
  JavaDesc::emitByteStringRef(dottedName(placeholder));
  JavaDesc::emitWord(0);                          // resolved descriptor
  JavaDesc::emitAddress(opAttrs::segment(0), 0);  // the class being compiled
  JavaDesc::emitWord(0);                          // loading error
  CodeDef::genByte(placeholder->stateBit(24) && !placeholder->isInterface() ? 1 : 0);
  JavaDesc::emitZeroBytes(2);
  JavaDesc::emitZeroBytes(5);
  JavaDesc::emitAddress(reflection, 0);
  for (int32_t i = 0; i < count; ++i) JavaDesc::emitWord(-1);
  CodeSegmentDef* data = CodeDef::closeSegment();
  JavaDesc::padSegmentTo(data, (data->length + 7) & ~7);
  CodeDef::setAlignment(data, 8);

  fe::ObjectModelAttrs::setFixedArrayLength(symbol, data->length);
  fe::ObjectModelAttrs::setFixedArrayLength(reflection, metadata->length);
  CodeDef::attachCode(symbol, data);
  CodeDef::attachCode(reflection, metadata);
  CodeDef::setCurrent(previous);
}

}  // namespace qjit::be

// Prints the frames that the StackMapTable reader decodes for every method of
// the given class files, in javap's notation, so that a script can compare
// them with `javap -v` after summing its deltas:
//
//   == FILE
//   class NAME
//   method NAME DESCRIPTOR
//   frame OFFSET flags=F locals=[ ... ] stack=[ ... ]
//   error KIND MESSAGE            (the reader refused the table)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeStream.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/verifier/StackMapTableReader.h"
#include "compiler/verifier/VerificationType.h"
#include "compiler/verifier/VerifyError.h"
#include "tests/compiler/testing/RequestScope.h"

namespace {

using qjit::fe_jbc::JavaClassParser;
using namespace qjit::verifier;

// Decodes the StackMapTable attribute of each method in the given class files and prints one text
// line per frame. main parses a file, tells VerificationType which class is current and calls
// dumpMethod for each method. dumpMethod finds the Code attribute and its table, marks where
// instructions start, builds the frame in force at method entry and hands all three to the reader;
// items and item turn the decoded slots into text. A table the reader refuses ends that method
// with an error line and the run goes on.
std::string item(const VerificationTypeInfo* t) {
  switch (t->tag()) {
    case vtag::kTop:
      return "top";
    case vtag::kInteger:
      return "int";
    case vtag::kFloat:
      return "float";
    case vtag::kDouble:
      return "double";
    case vtag::kLong:
      return "long";
    case vtag::kNull:
      return "null";
    case vtag::kUninitialized: {
      auto* u = static_cast<const UninitializedTypeInfo*>(t);
      // Offset -1 marks the uninitialized this of a constructor, which no new instruction created,
      // so there is no offset to print.
      if (u->offset() == -1) return "this";
      return "uninitialized " + std::to_string(u->offset());
    }
    case vtag::kObject:
      return "class " + std::string(static_cast<const ReferenceTypeInfo*>(t)->classRef());
    case vtag::kArray:
      return "class \"" + std::string(static_cast<const ReferenceTypeInfo*>(t)->classRef()) + "\"";
    // An unexpected tag prints as a question mark and its number, so the dump still shows the rest
    // of the frame.
    default:
      return "?" + std::to_string(t->tag());
  }
}

// Items of a slot array: a second half is part of the item before it.
std::string items(const StackMapFrame& f, bool locals) {
  // The size counts slots, not items: an int followed by a long gives 3 here but prints as two
  // items.
  int32_t n = locals ? f.localsSize() : f.stackSize();
  std::string out = "[";
  // The first item follows a single space and later ones a comma, giving "[ int, long ]"; with no
  // items the result is "[ ]".
  const char* sep = " ";
  for (int32_t i = 0; i < n; ++i) {
    const VerificationTypeInfo* t = locals ? f.localAt(i) : f.stackAt(i);
    if (t->isSecondSlot()) continue;
    out += sep + item(t);
    sep = ", ";
  }
  return out + " ]";
}

// One byte per offset: 0 an instruction, 1 a new, 2 inside an instruction.
bool markInstructions(const std::vector<uint8_t>& code, std::vector<uint8_t>& marks) {
  // Bytes start as inside an instruction and the walk overwrites just the start offsets, so
  // operand bytes keep this mark. For bipush 5 followed by return the marks are instruction,
  // inside, instruction.
  marks.assign(code.size(), imark::kInside);
  qjit::fe_jbc::BytecodeCursor cursor(code);
  while (!cursor.atEnd()) {
    // Code that cannot be walked to its end gives false and the marks stay partial, so the caller
    // must not use them.
    if (cursor.next() == -1) return false;
    int32_t at = cursor.bci();
    if (at < 0 || static_cast<size_t>(at) >= marks.size()) return false;
    // 0xBB is the opcode of new. It gets its own mark because an Uninitialized item in the table
    // has to name the offset of a new instruction.
    marks[static_cast<size_t>(at)] = static_cast<uint8_t>(code[static_cast<size_t>(at)]) == 0xBB
                                         ? imark::kNewInstruction
                                         : imark::kInstruction;
  }
  return true;
}

void dumpMethod(const qjit::u::ClassFileRecord& r, const qjit::u::MethodInfoRecord& m,
                const std::string& className) {
  std::string name = JavaClassParser::cpUtf8(r, m.nameIndex).str();
  std::string desc = JavaClassParser::cpUtf8(r, m.descriptorIndex).str();
  std::printf("method %s %s\n", name.c_str(), desc.c_str());
  if (m.attributes == nullptr) return;
  const qjit::u::ParsedCode* code = nullptr;
  for (const qjit::u::ParsedAttribute* a : *m.attributes) {
    if (a->code != nullptr) code = a->code;
  }
  // Abstract and native methods carry no Code attribute, so they print just their method line.
  if (code == nullptr || code->code == nullptr) return;
  const qjit::u::ParsedAttribute* table = nullptr;
  if (code->attributes != nullptr) {
    for (const qjit::u::ParsedAttribute* a : *code->attributes) {
      // The table is an attribute of the Code attribute, not of the method, and is found by name.
      // If the name occurs twice, the last one is used.
      if (JavaClassParser::cpUtf8(r, a->nameIndex).str() == "StackMapTable") table = a;
    }
  }
  std::vector<uint8_t> marks;
  if (!markInstructions(*code->code, marks)) {
    std::printf("error code\n");
    return;
  }
  VerifyError::reset();
  VerifyError::setContext(className, name, desc);
  try {
    // The first frame in the table is a delta against this implicit entry frame, so a wrong slot
    // here would show up in the frames built on it.
    auto entry = StackMapFrame::newEmpty(code->maxLocals, code->maxStack);
    int32_t slot = 0;
    // 0x0008 is the static flag. An instance method has its receiver in slot 0, so its parameters
    // start at slot 1.
    if ((m.accessFlags & 0x0008) == 0) {
      // A constructor's receiver stays uninitialized until another constructor has run on it.
      // java/lang/Object has no superclass constructor to call, so its receiver counts as
      // initialized from the start.
      if (name == "<init>" && className != "java/lang/Object") {
        entry->setLocal(0, VerificationType::uninitializedThisType);
        entry->setFlags(StackMapFrame::kFlagThisUninit);
      } else {
        entry->setLocal(0, VerificationType::thisType());
      }
      slot = 1;
    }
    // Starts behind the opening parenthesis. The loop has no step of its own and relies on
    // storeDescriptorType to move pos past each parameter.
    size_t pos = 1;
    while (pos < desc.size() && desc[pos] != ')') {
      const VerificationTypeInfo* t[2] = {nullptr, nullptr};
      int32_t n = VerificationType::storeDescriptorType(desc, pos, t, 0);
      // A count of zero must stop here, since the else branch below would take it for a two-slot
      // value.
      if (n == 0) throw std::runtime_error("descriptor");
      if (n == 1) {
        entry->setLocal(slot, t[0]);
      } else {
        entry->setLocal2(slot, t[0], t[1]);
      }
      // Advances by slots: in an instance method with descriptor (IJ)V the int lands in slot 1 and
      // the long in slots 2 and 3.
      slot += n;
    }
    std::span<const uint8_t> bytes;
    if (table != nullptr && table->rawBytes != nullptr) bytes = *table->rawBytes;
    // The flag tells a missing attribute from an empty one, as the span is empty in both cases. A
    // missing table means no frames, whereas an empty one lacks even its frame count.
    StackMapTableCursor cursor(bytes, table != nullptr);
    std::span<const qjit::u::ConstantPoolEntry> pool(r.constantPool);
    VerificationTypeReader reader(cursor, marks, pool, table != nullptr);
    auto frames = StackMapTableReader::readTable(reader, *entry, code->maxLocals, code->maxStack,
                                                 code->codeLength, marks);
    for (int32_t i = 0; i < frames->frameCount(); ++i) {
      const StackMapFrame& f = *frames->frameAt(i);
      std::printf("frame %d flags=%d locals=%s stack=%s\n", f.getOffset(), f.flags(),
                  items(f, true).c_str(), items(f, false).c_str());
    }
  } catch (const qjit::u::CompilerFailure& failure) {
    // Just the verifier's own abort becomes an error line; another compiler failure is passed on.
    if (!VerifyError::isAbort(failure)) throw;
    VerifyOutcome o = VerifyError::takeOutcome();
    std::printf("error %d %s\n", static_cast<int>(VerifyError::outcomeKind()), o.message.c_str());
  }
  VerifyError::clearContext();
}

}  // namespace

int main(int argc, char** argv) {
  JavaClassParser::init();
  VerifyError::init();
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    qjit::testing::RequestScope request;
    std::printf("== %s\n", argv[i]);
    if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
      std::printf("error parse\n");
      // The exit status reflects files the parser refused. A table refused inside dumpMethod
      // prints an error line but does not count.
      ++failures;
      continue;
    }
    const qjit::u::ClassFileRecord& r = *JavaClassParser::current();
    const qjit::u::ConstantPoolEntry& self = r.constantPool[r.thisClass];
    // The name takes two steps through the constant pool: thisClass selects the class entry, whose
    // index2 selects the Utf8 entry with the text.
    std::string className = JavaClassParser::cpUtf8(r, self.index2()).str();
    // Comes before the methods are dumped, because dumpMethod asks VerificationType for thisType()
    // when it builds an instance method's entry frame.
    VerificationType::beginClass(nullptr, className, 0);
    std::printf("class %s\n", className.c_str());
    if (r.methods != nullptr) {
      for (const auto* m : *r.methods) dumpMethod(r, *m, className);
    }
    VerificationType::endClass();
  }
  return failures == 0 ? 0 : 1;
}

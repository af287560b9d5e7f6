/*
 * Runs the compiler's own class-file parser over a byte vector and converts the record it leaves
 * behind into plain values. readClassFile checks the version, makes sure a request is open,
 * parses, and then hands the parser's current record to copyRecord. The copy must be finished
 * before a request opened here ends. The constant pool is copied first, because the class names
 * are resolved through the copy, while member names are resolved through the parser's record.
 */
#include "tests/compiler/testing/ClassFileCopy.h"

#include <bit>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::testing {

namespace {

using fe_jbc::JavaClassParser;

// An index for which the parser yields no name becomes an empty string here, whereas classAt
// throws for a bad index.
std::string utf8At(u::ClassFileRecord& record, uint16_t index) {
  fe::Name text = JavaClassParser::cpUtf8(record, index);
  return text.isNone() ? std::string() : text.str();
}

std::vector<ClassFileConstant> copyPool(const u::ClassFileRecord& record) {
  // Slots that the loop does not fill keep tag 0, slot 0 among them. The loop is bounded by both
  // sizes, since the count and the record's vector are separate values.
  std::vector<ClassFileConstant> pool(record.constantPoolCount);
  for (size_t i = 1; i < pool.size() && i < record.constantPool.size(); ++i) {
    const u::ConstantPoolEntry& e = record.constantPool[i];
    ClassFileConstant& c = pool[i];
    c.tag = e.tagByte;
    switch (e.tagByte) {
      case 1:
        c.utf8 = e.textName.isNone() ? std::string() : e.textName.str();
        break;
      case 5: {
        // The low word goes through uint32_t so that its sign does not spread into the high half:
        // high 1 and low -1 give 0x1FFFFFFFF, not all ones.
        uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(e.highWord)) << 32) |
                        static_cast<uint32_t>(e.intValue);
        c.longValue = static_cast<int64_t>(bits);
        c.doubleValue = std::bit_cast<double>(bits);
        break;
      }
      case 6:
        c.doubleValue = e.doubleValue;
        // Longs and doubles fill both 64-bit fields from the same bits, so a test can compare the
        // exact pattern of a double.
        c.longValue = std::bit_cast<int64_t>(e.doubleValue);
        break;
      case 7:
        c.index1 = e.index2Value;  // the class's name, where the other entries keep index1
        break;
      default:
        c.index1 = e.index1Value;
        c.index2 = e.index2Value;
        c.intValue = e.intValue;
        c.floatValue = e.floatValue;
        c.doubleValue = e.doubleValue;
        break;
    }
  }
  return pool;
}

std::string classAt(const std::vector<ClassFileConstant>& pool, uint16_t index) {
  // The range tests come before the tag test, so the pool is not indexed out of bounds. Index 0 is
  // refused because it names no constant.
  if (index == 0 || index >= pool.size() || pool[index].tag != 7) {
    throw std::runtime_error("constant " + std::to_string(index) + " is not a class entry");
  }
  uint16_t name = pool[index].index1;
  if (name == 0 || name >= pool.size() || pool[name].tag != 1) {
    throw std::runtime_error("constant " + std::to_string(name) + " is not a UTF8 entry");
  }
  return pool[name].utf8;
}

std::optional<CodeAttribute> codeOf(const u::MemberInfoRecord& member) {
  if (member.attributes == nullptr) return std::nullopt;
  for (const u::ParsedAttribute* attribute : *member.attributes) {
    // The first attribute that carries parsed code is taken; the others are passed over. A member
    // without one, such as an abstract method, yields nullopt.
    if (attribute == nullptr || attribute->code == nullptr) continue;
    const u::ParsedCode& parsed = *attribute->code;
    CodeAttribute code;
    code.maxStack = parsed.maxStack;
    code.maxLocals = parsed.maxLocals;
    if (parsed.code != nullptr) code.code = *parsed.code;
    if (parsed.exceptionTable != nullptr) {
      for (const u::ExceptionTableEntry& e : *parsed.exceptionTable) {
        code.exceptionTable.push_back({e.startPc, e.endPc, e.handlerPc, e.catchType});
      }
    }
    return code;
  }
  return std::nullopt;
}

template <typename Member>
std::vector<ClassFileMember> copyMembers(u::ClassFileRecord& record,
                                         const std::vector<Member*>* members,
                                         std::vector<std::optional<CodeAttribute>>* codes) {
  std::vector<ClassFileMember> copies;
  if (members == nullptr) return copies;
  for (const Member* m : *members) {
    copies.push_back({static_cast<uint16_t>(m->accessFlags), utf8At(record, m->nameIndex),
                      utf8At(record, m->descriptorIndex)});
    // An entry is added even when the method has no body, so codes[i] always belongs to the member
    // at index i.
    if (codes != nullptr) codes->push_back(codeOf(*m));
  }
  return copies;
}

ClassFile copyRecord(u::ClassFileRecord& record) {
  ClassFile cf;
  cf.major = record.majorVersion;
  cf.access = static_cast<uint16_t>(record.accessFlags);
  cf.pool = copyPool(record);
  cf.name = classAt(cf.pool, record.thisClass);
  // A superclass index of 0 leaves superName empty instead of failing in classAt.
  if (record.superClass != 0) cf.superName = classAt(cf.pool, record.superClass);
  for (uint16_t i : record.interfaces) cf.interfaces.push_back(classAt(cf.pool, i));
  cf.fields = copyMembers(record, record.fields, nullptr);
  cf.methods = copyMembers(record, record.methods, &cf.methodCodes);
  return cf;
}

// Lets the reader take majors above 52 for one read and restores the default.
class NewerVersions {
 public:
  // The setting is static in the parser, so the destructor has to undo it even when the read
  // throws.
  explicit NewerVersions(bool allow) : allow_(allow) {
    if (allow_) JavaClassParser::setIgnoreClassFileVersion(true);
  }
  ~NewerVersions() {
    if (allow_) JavaClassParser::setIgnoreClassFileVersion(false);
  }
  NewerVersions(const NewerVersions&) = delete;
  NewerVersions& operator=(const NewerVersions&) = delete;

 private:
  bool allow_;
};

}  // namespace

ClassFile readClassFile(const std::vector<uint8_t>& bytes, uint16_t maxMajor) {
  if (bytes.size() >= 8) {
    // The major version is big-endian in bytes 6 and 7: 0x00 0x34 is 52. Input shorter than 8
    // bytes skips this check and goes to the parser.
    uint16_t major = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    if (major > maxMajor) {
      throw std::runtime_error("class file version above " + std::to_string(maxMajor));
    }
  }
  JavaClassParser::init();
  std::unique_ptr<RequestScope> request;
  // A request already open is reused. Otherwise the pointer keeps a new one alive until the
  // function returns.
  if (!fe::RequestArena::current().active()) request = std::make_unique<RequestScope>();
  NewerVersions newer(maxMajor > 52);
  if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
    fe::Name error = JavaClassParser::lastError();
    throw std::runtime_error("class file refused: " +
                             (error.isNone() ? std::string("(no text)") : error.str()));
  }
  // The result is built before the locals are destroyed, so the record is still there while it is
  // copied.
  return copyRecord(*JavaClassParser::current());
}

ClassFile readClassFileAt(const std::string& path, uint16_t maxMajor) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  return readClassFile(bytes, maxMajor);
}

}  // namespace qjit::testing

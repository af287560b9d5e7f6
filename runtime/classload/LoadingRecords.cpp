/*
 * Lets class definition, the class-file parser, the resolver and the class objects call one
 * another through tables of function pointers. Callers hand over 64-bit references, untyped record
 * pointers or raw object bodies, and the small functions here convert between them before passing
 * the call on. The loading record is looked up from the class object at each question, so nothing
 * about a class is cached here. install() publishes the tables; until it has run, none of these
 * functions can be reached through them.
 */
#include "runtime/classload/LoadingRecords.h"

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "shared/ClassFileFormat.h"

namespace qkrn::classload {

namespace {

using classfile::ByteText;
using classfile::ClassFileParser;
using jobject::JavaObj;
using typedesc::classobj::ClassObject;

using ::qvm::classfile::access::ACC_FINAL;
using ::qvm::classfile::access::ACC_INTERFACE;

// A body with a type descriptor counts as compiled and has no record; its class-file data is not
// even read. Null in gives null out, so callers need one test for both cases.
ClassFileParser* recordOfBody(void* body) noexcept {
  if (body == nullptr || ClassObject::typeDescOf(body) != nullptr) return nullptr;
  return reinterpret_cast<ClassFileParser*>(ClassObject::getClassFileData(body));
}

void* bodyOf(uint64_t cls) noexcept {
  return cls != 0 ? ClassObject::fromReference(cls) : nullptr;
}
uint64_t referenceOf(void* body) noexcept {
  return JavaObj::toReference(body);
}

// A NUL-terminated copy of a class-file text.
struct Text {
  // Class-file texts carry a length and no terminator, while the loading and resolving calls take
  // C strings.
  explicit Text(ByteText t) noexcept {
    buffer.append(reinterpret_cast<const char*>(t.data), t.length);
  }
  ~Text() { buffer.free(); }
  // The destructor frees the buffer, so a copied Text would free it twice.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* chars() noexcept { return buffer.chars() != nullptr ? buffer.chars() : ""; }
  util::BStringBuffer buffer;
};

// The access flags of a class: its record's, else its descriptor's.
uint16_t flagsOf(void* body) noexcept {
  // No flags for a missing class: isInterface and isFinal then both answer false.
  if (body == nullptr) return 0;
  if (ClassFileParser* p = recordOfBody(body)) return p->accessFlags();
  const typedesc::TypeDesc* td = ClassObject::typeDescOf(body);
  return td != nullptr ? static_cast<uint16_t>(ClassObject::classModifiers(td)) : 0;
}

// ---- What class definition asks of the parser ----

void* createParser(thread::ExecEnv* ee, const char* internalName, const uint8_t* bytes,
                   int32_t length, uint64_t loader, bool relaxedChecks, bool needsVerification,
                   bool trusted) noexcept {
  // A null name goes to the parser as length 0; strlen must not see it.
  const uint32_t nameLength =
      internalName != nullptr ? static_cast<uint32_t>(__builtin_strlen(internalName)) : 0;
  // A relaxed loader is the parser's trusted loader; verification asks for
  // the format checks.
  ClassFileParser* p = ClassFileParser::create(
      ee, reinterpret_cast<const uint8_t*>(internalName), nameLength, bytes,
      static_cast<uint32_t>(length < 0 ? 0 : length), loader, relaxedChecks, needsVerification);
  // The mark needs both the caller's word and the null loader: with any other loader it is set to
  // false, whatever `trusted` says.
  if (p != nullptr) p->setTrustedClass(trusted && loader == 0);
  return p;
}

uint64_t createClassObject(thread::ExecEnv*, void* parser, uint64_t loader,
                           uint64_t protectionDomain) noexcept {
  // The record travels as an integer into the new class object, from which recordOfBody later
  // reads it back as a pointer.
  void* body = ClassObject::createForDefinedClass(reinterpret_cast<uint64_t>(parser), loader,
                                                  protectionDomain);
  return referenceOf(body);
}

bool completeParse(thread::ExecEnv* ee, void* parser) noexcept {
  return static_cast<ClassFileParser*>(parser)->completeParse(ee);
}

void* noHost(void*) noexcept {
  return nullptr;
}

ByteText internalNameOf(void* body) noexcept {
  ClassFileParser* p = recordOfBody(body);
  return p != nullptr ? p->name() : ByteText{};
}

// Reports no failure: the answer is true in every case, and a hostClass of 0 is bound as a null
// body.
bool bindNamedEntries(thread::ExecEnv*, void* parser, uint64_t hostClass) noexcept {
  // The host's own host is not kept: the direct host is bound.
  static_cast<ClassFileParser*>(parser)->bindNamedEntries(bodyOf(hostClass), &noHost,
                                                          &internalNameOf);
  return true;
}

void releaseParser(void* parser) noexcept {
  ClassFileParser::destroy(static_cast<ClassFileParser*>(parser));
}

constinit ClassFileParsing parsing = {&createParser, &createClassObject, &completeParse,
                                      &bindNamedEntries, &releaseParser};

// ---- What the parser asks of the loading road ----

void* loadSuperType(thread::ExecEnv* ee, uint64_t loader, ByteText className,
                    ByteText superName) noexcept {
  // Both copies live until the end of the function, so the character pointers stay valid
  // throughout the call.
  Text cls(className), super(superName);
  return bodyOf(ClassLoading::loadSuperType(ee, loader, cls.chars(), super.chars()));
}

bool isInterface(void* body) noexcept {
  return (flagsOf(body) & ACC_INTERFACE) != 0;
}
bool isFinal(void* body) noexcept {
  return (flagsOf(body) & ACC_FINAL) != 0;
}
const char* nameOf(void* body) noexcept {
  return body != nullptr ? ClassObject::nameOf(body) : "";
}

bool isAccessible(thread::ExecEnv*, void* referring, void* referred) noexcept {
  return resolve::Resolver::isAccessible(referenceOf(referring), referenceOf(referred));
}

bool checkOverrides(thread::ExecEnv* ee, void* definedClass, void* superclass, ByteText name,
                    ByteText descriptor) noexcept {
  // A class without a superclass overrides nothing, so the check passes without asking the
  // resolver.
  if (superclass == nullptr) return true;
  Text n(name), d(descriptor);
  return resolve::Resolver::checkOverrides(ee, referenceOf(definedClass), referenceOf(superclass),
                                           n.chars(), d.chars());
}

bool checkInheritedMethodConstraints(thread::ExecEnv* ee, void* definedClass, void* interface,
                                     ByteText name, ByteText descriptor) noexcept {
  Text n(name), d(descriptor);
  return resolve::Resolver::checkInheritedMethodConstraints(
      ee, referenceOf(definedClass), referenceOf(interface), n.chars(), d.chars());
}

void* classFileDataOf(void* body) noexcept {
  return recordOfBody(body);
}

// The initializers are positional. isInterface and isFinal have the same signature, so swapping
// them would compile and silently exchange the two answers.
constinit classfile::SupertypeLoading supertypes = {&loadSuperType,
                                                    &isInterface,
                                                    &isFinal,
                                                    &nameOf,
                                                    &isAccessible,
                                                    &checkOverrides,
                                                    &checkInheritedMethodConstraints,
                                                    &classFileDataOf};

// ---- What the resolver asks of a class ----

uint16_t queryAccessFlags(uint64_t cls) noexcept {
  return flagsOf(bodyOf(cls));
}

uint64_t querySuperclass(uint64_t cls) noexcept {
  ClassFileParser* p = LoadingRecords::recordOf(cls);
  return p != nullptr ? referenceOf(p->superclass()) : 0;
}

uint64_t queryDeclaredOuterClass(uint64_t cls) noexcept {
  ClassFileParser* p = LoadingRecords::recordOf(cls);
  if (p == nullptr) return 0;
  // Looks up the class's own name in its own record; an empty text means that the record names no
  // outer class for it.
  const ByteText outer = p->outerClassOf(p->name());
  if (outer.empty()) return 0;
  Text binary(outer);
  // findLoadedClass gets the dotted form: an outer name a/Outer is looked up as a.Outer.
  binary.buffer.replaceChar('/', '.');
  // Only a class already loaded by the same loader can be the outer class:
  // the check never loads one (and asks nothing off a kernel thread).
  thread::ExecEnv* self = thread::ExecEnv::current();
  return self != nullptr ? ClassLoading::findLoadedClass(self, p->loader(), binary.chars()) : 0;
}

// The question is put to the outer class's own record, so an inner class cannot claim an outer
// class that does not list it. Either class lacking a record gives false.
bool queryListsInner(uint64_t outer, uint64_t inner) noexcept {
  ClassFileParser* o = LoadingRecords::recordOf(outer);
  ClassFileParser* i = LoadingRecords::recordOf(inner);
  return o != nullptr && i != nullptr && o->outerClassOf(i->name()).equals(o->name());
}

int32_t queryDeclaredMethod(uint64_t cls, const char* name, const char* descriptor) noexcept {
  ClassFileParser* p = LoadingRecords::recordOf(cls);
  // -1 stands for not declared; it also covers a class without a record and a record without a
  // method table, which is tested before findMethod runs.
  if (p == nullptr || p->methodTable() == nullptr) return -1;
  const classfile::ParsedMethod* m = p->findMethod(ByteText::of(name), ByteText::of(descriptor));
  return m != nullptr ? static_cast<int32_t>(m->flags) : -1;
}

// querySuperclass and queryDeclaredOuterClass share a signature, so the compiler does not notice
// if their places here are exchanged.
constinit resolve::ClassQueries queries = {&queryAccessFlags, &querySuperclass,
                                           &queryDeclaredOuterClass, &queryListsInner,
                                           &queryDeclaredMethod};

// ---- What class objects ask of a record ----

void appendDefinedClassName(uint64_t record, util::BStringBuffer* buffer) noexcept {
  // The buffer is the class object's fresh name buffer.
  const ByteText name = reinterpret_cast<ClassFileParser*>(record)->name();
  buffer->append(reinterpret_cast<const char*>(name.data), name.length);
  // replaceChar takes no start position, which is why the buffer must hold nothing but this name:
  // java/lang/Object becomes java.lang.Object.
  buffer->replaceChar('/', '.');
}

void setRecordClassObject(uint64_t record, uint64_t classObject) noexcept {
  reinterpret_cast<ClassFileParser*>(record)->setClassObject(bodyOf(classObject));
}

// Fallback when no other services are installed; static, so the pointer kept in `current` stays
// valid.
constinit typedesc::ClassLoadingServices ownServices = {};

}  // namespace

void LoadingRecords::install() noexcept {
  ClassFileParsing::current = &parsing;
  classfile::SupertypeLoading::current = &supertypes;
  resolve::ClassQueries::current = &queries;
  // Services installed earlier are kept, and just the two record operations below are replaced in
  // them.
  if (typedesc::ClassLoadingServices::current == nullptr) {
    typedesc::ClassLoadingServices::current = &ownServices;
  }
  typedesc::ClassLoadingServices::current->appendDefinedClassName = &appendDefinedClassName;
  typedesc::ClassLoadingServices::current->setRecordClassObject = &setRecordClassObject;
}

ClassFileParser* LoadingRecords::recordOf(uint64_t cls) noexcept {
  return recordOfBody(bodyOf(cls));
}

bool LoadingRecords::isTrustedClass(uint64_t cls) noexcept {
  if (ClassFileParser* p = recordOf(cls)) return p->isTrustedClass();
  // A compiled class keeps the mark its record had on its class object.
  void* body = bodyOf(cls);
  return body != nullptr && ClassObject::isTrustedMark(body);
}

}  // namespace qkrn::classload

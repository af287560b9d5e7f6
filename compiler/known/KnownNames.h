// The registry of well-known names: the 58 classes and 396 methods that the
// compiler recognises by name (class-library methods, the low-level dialect's
// operations, the kernel's runtime classes and string-concatenation helpers)
// and the compiler-interface method of every runtime procedure.
//
// The tables are immutable and built at compile time (KnownNamesTable.inc,
// which tools/gen/known-names writes into the build tree from
// KnownNames.rows). Per request, caches connect them to the request's class
// and method objects: interned names, class-table numbers and resolved method
// slots. A request starts with initFromOptions and ends with
// resetCaches; a request that was not started that way still starts from
// empty caches, because every cache is tied to the request arena's generation.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/base/Name.h"
#include "compiler/fe/ClassDropListener.h"
#include "compiler/fe/IRItem.h"

namespace qjit::fe {
class IREntity;
class JClass;
class JMethod;
}  // namespace qjit::fe

namespace qjit::known {

// The availability group of a well-known class.
enum class KnownClassGroup : uint8_t { Standard, MethodHandle, Dialect, Runtime };

struct KnownClassRow {
  std::string_view name;  // internal form, with '/'
  KnownClassGroup group;
};

// One row of the method table. A descriptor may hold '&', the dialect's
// machine word: 'J' on a 64-bit target, 'I' otherwise.
struct KnownNameEntry {
  uint8_t classNumber;
  std::string_view name;
  std::string_view descriptor;
};

// A resolved method of one request: the method's ordinal within its class
// (its entity number, 0 when unresolved) and the method object.
struct KnownMethodSlot {
  int32_t number = 0;
  fe::JMethod* method = nullptr;

  void clear() {
    number = 0;
    method = nullptr;
  }
  // Drops the method when its owner is class-table number n; the number stays.
  void forgetClass(int32_t n);
};

// The object model's listener: called whenever the model drops the method
// objects of class-table number n.
class KnownNamesListener final : public fe::ClassDropListener {
 public:
  void forgetClass(int32_t n) override;
};

// A method's cached classification: the code classifyMethod (attribute kind
// callCodeKind) or classifyIntrinsic (bodyCodeKind) gave a marked method.
class IntrinsicCodeAttr final : public fe::IRAttrExt {
 public:
  int32_t code = 0;
  const char* recordKind() const override { return "IntrinsicCodeAttr"; }
};

struct KnownNames {
  static constexpr int32_t kClassCount = 58;
  static constexpr int32_t kMethodCount = 396;
  static constexpr int32_t kProcCount = 213;
  static constexpr int32_t kConstantCount = 861;
  static constexpr int32_t kCompilerInterface = 50;
  // A class number that no request has resolved.
  static constexpr int32_t kNotResolved = INT32_MIN;

  // Once per process: the modules the registry uses, the three class tests
  // of the IR kernel and the two attribute kinds of method classification.
  // The object model's start runs it last once `install` has made it the
  // model's registry start.
  static void init();
  static void install();
  static bool initialised();
  // Starts a request: a new listener for the object model, every class and
  // slot unresolved, and the machine word's letter from "target_platform_cpu"
  // ("amd64" is 64-bit).
  static void initFromOptions();
  // Ends a request: unresolved, and every interned name forgotten.
  static void resetCaches();
  static void clearResolved();

  // The immutable tables.
  static const KnownNameEntry& entry(int32_t k);
  static const KnownClassRow& classRow(int32_t c);
  // Name constant i (0 to 860): class names, row names and descriptors, the
  // method-handle names and four option texts.
  static std::string_view constant(int32_t i);

  // Methods.
  static fe::Name methodName(int32_t k);
  static fe::Name methodDescriptor(int32_t k);
  static bool isKnownMethod(fe::JMethod* m, int32_t k);
  static fe::JMethod* runtimeProcMethod(int32_t p);

  // Classification. classifyMethod: the intrinsic-call code 0 to 63 of a
  // method carrying the special-call mark (compiler flag bit 5), else 64.
  // classifyIntrinsic: the code 0 to 102 of an intrinsic that keeps its body
  // (the Math rows for any method, the others for marked methods), else 103.
  // A marked method's answer is cached in an IntrinsicCodeAttr.
  static constexpr int32_t kNoIntrinsicCall = 64;
  static constexpr int32_t kNoBodyIntrinsic = 103;
  static int32_t classifyMethod(fe::JMethod* m);
  static int32_t classifyIntrinsic(fe::JMethod* m);
  // The method-handle kind (1 to 7) of a call to class c naming member n
  // when it is a signature-polymorphic method of MethodHandle, else 0 (and 0
  // for every call before Java 7).
  static int32_t methodHandleKind(const fe::IREntity* c, std::string_view n);

  // Classes.
  static fe::Name className(int32_t c);
  static fe::JClass* classByNumber(int32_t c);
  static bool isRuntimeClass(int32_t c);
  static bool isDialectOrRuntimeClass(int32_t c);
  static void setCompilerInterfaceClass(fe::JClass* cls);
  static bool isKnownClass(const fe::IREntity* t, int32_t c);
  static bool isObjectClass(const fe::IREntity* t) { return isKnownClass(t, 0); }
  static bool isSerializableClass(const fe::IREntity* t) { return isKnownClass(t, 1); }
  static bool isCloneableClass(const fe::IREntity* t) { return isKnownClass(t, 2); }

  // Request state, for tests and the classification.
  static bool addressIs64Bit();
  static int32_t classNumber(int32_t c);
  static const KnownMethodSlot& methodSlot(int32_t k);
  static const KnownMethodSlot& procSlot(int32_t p);
  static KnownNamesListener* listener();
  static int8_t callCodeKind();
  static int8_t bodyCodeKind();
};

}  // namespace qjit::known

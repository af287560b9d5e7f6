// Nodes and attachments that the object model offers to the rest of the
// compiler: the node constructor, the throwing body of stubs and its
// description (NodeTriple), the index attribute holding a kernel symbol
// number, the verifiers' marker, the class-file and class-pair attachments,
// class-level attributes and the length of fixed-array types.
//
// A class pair carries a message (a name); a marker holds one reference.
#pragma once

#include <cstdint>

#include "compiler/fe/JClass.h"
#include "compiler/fe/NumValue.h"

namespace qjit::u {
class ClassFileRecord;
}

namespace qjit::fe {

// The attribute kinds of the object model, allocated by pcO.init as 26 to 31.
struct ObjectModelKinds {
  int8_t classPair = 0;
  int8_t classFile = 0;
  int8_t index = 0;
  int8_t descriptorWriter = 0;
  int8_t marker = 0;
  int8_t methodBody = 0;
};

class IndexAttr final : public IRAttr {
 public:
  int32_t value = 0;
};

class MarkAttr final : public IRAttr {
 public:
  const void* reference = nullptr;
};

class ClassFileRef final : public IRAttr {
 public:
  u::ClassFileRecord* record = nullptr;
};

struct ClassPairList {
  JClass* first = nullptr;
  JClass* second = nullptr;
  Name value;  // the message of the pair
  ClassPairList* next = nullptr;
};

class ClassPairAttr final : public IRAttr {
 public:
  ClassPairList* first = nullptr;
};

struct NodeTriple {
  int8_t code = 0;
  Name message;
  IRNode* node = nullptr;
  NodeTriple build() const;
};

struct ObjectModelAttrs {
  static const ObjectModelKinds& kinds();
  static IRNodeLeaf* newNode(int8_t mode);
  static NodeTriple addThrowStdCall(int8_t exception, const Name& message);
  static NodeTriple addCallNode(IRNode* call);
  static void setIndexAttr(IRObject* object, int32_t value);
  static int32_t indexAttr(IRObject* object);
  static bool hasIndexAttr(IRObject* object);
  static void addMarkAttr(IRObject* object, const void* reference);
  static void clearVerifiedMarks(JClass* cls);
  // The class's parsed class file (at most one per class).
  static void setClassFile(JClass* cls, u::ClassFileRecord* record);
  static u::ClassFileRecord* classFileOf(JClass* cls);
  static void addClassPair(JClass* cls, JClass* first, JClass* second, const Name& value);
  static ClassPairList* classPairList(JClass* cls);
  static ClassPairList* newClassPair(JClass* first, JClass* second, const Name& value);
  static IRAttr* classAttr(JClass* cls, int8_t kind);
  static void addClassAttr(JClass* cls, IRAttr* attr, int8_t kind);
  static int32_t fixedArrayLength(IRObject* object);
  static void setFixedArrayLength(IRObject* object, int32_t length);
};

}  // namespace qjit::fe

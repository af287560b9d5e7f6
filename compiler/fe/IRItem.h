// The root records of the IR: items with attribute lists, entities (types,
// objects, nodes), back-end attachments and nodes; and AttrAPI, which hands out
// attribute kinds and manages the lists.
//
// IR records live in the request arena; their destructors are trivial (they
// own no outside memory), so the arena frees them without running any.
#pragma once

#include <cstdint>

#include "compiler/base/TextPos.h"
#include "compiler/fe/IrCodes.h"

namespace qjit::fe {

class IRAttr;
class IRType;
class IRObject;
class NumValue;

class IRItem {
 public:
  IRAttr* attrs = nullptr;

  // Record kinds are told apart by their dynamic type.
  virtual const char* recordKind() const { return "IRItem"; }

 protected:
  ~IRItem() = default;
};

class IREntity : public IRItem {
 public:
  int32_t scratch = 0;

 protected:
  ~IREntity() = default;
};

// Base of every attribute record; the records themselves belong to the
// modules that attach them.
class IRAttr {
 public:
  int8_t kind = 0;
  IRAttr* next = nullptr;

  virtual const char* recordKind() const { return "IRAttr"; }

 protected:
  ~IRAttr() = default;
};

// A member-level attribute (stripped from a class's module object by the
// front end).
class IRAttrExt : public IRAttr {
 public:
  const char* recordKind() const override { return "IRAttrExt"; }

 protected:
  ~IRAttrExt() = default;
};

class AttrFilter {
 public:
  virtual bool test(const IRAttr* attr);

 protected:
  ~AttrFilter() = default;
};

// Back-end attachment: the back end chains IRExtCells under its own tags.
class IRExt {
 public:
  virtual const char* recordKind() const { return "IRExt"; }

 protected:
  ~IRExt() = default;
};

class IRExtCell : public IRExt {
 public:
  int8_t tag = 0;
  IRExtCell* next = nullptr;
};

class IRNode : public IREntity {
 public:
  int32_t flags = 0;
  IRNode* next = nullptr;
  IRType* type = nullptr;
  IRObject* obj = nullptr;
  u::SourcePos pos;
  IRNode* l = nullptr;
  IRNode* r = nullptr;
  NumValue* val = nullptr;
  int8_t mode = 0;
  uint8_t sub = 0;

  const char* recordKind() const override { return "IRNode"; }
  void assignFrom(const IRNode& source);
};

// The node kind that the object model creates.
class IRNodeLeaf : public IRNode {
 public:
  const char* recordKind() const override { return "IRNodeLeaf"; }
};

struct AttrAPI {
  static void init();
  static void resetKinds();
  static int8_t newKind();
  static void clearList(IRItem& item) { item.attrs = nullptr; }
  static IRAttr* find(const IRItem& item, int8_t kind);
  static void add(IRItem& item, IRAttr* attr, int8_t kind);
  static void remove(IRItem& item, int8_t kind);
  static void shareList(IRItem& destination, const IRItem& source) {
    destination.attrs = source.attrs;
  }
  static void removeWhere(IRItem& item, AttrFilter& filter);
  static int8_t counter();
};

}  // namespace qjit::fe

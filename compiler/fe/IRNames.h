// Name records of IR objects (module pcNames). The kind of record decides how
// names compare and hash, and which text names the object in output names:
// plain and mangled class names, names of kernel classes (LoaderName), member
// names (name and descriptor), members the compiler adds itself, and
// generated names (identity only).
#pragma once

#include <cstdint>
#include <typeinfo>

#include "compiler/base/Name.h"

namespace qjit::u {
struct ClassHandle;
}

namespace qjit::fe {

class IRName {
 public:
  virtual Name nameString() const;
  virtual bool equals(const IRName& other) const { return this == &other; }
  virtual int32_t hashCode() const;

 protected:
  ~IRName() = default;
};

class IRSimpleName : public IRName {
 public:
  explicit IRSimpleName(Name n) : name(n) {}
  Name nameString() const override { return name; }
  virtual Name linkText() const;
  virtual bool descriptorEquals(const Name& text) const;
  virtual Name descriptor() const;
  int32_t hashCode() const override { return name.hashCode(); }

  Name name;

 protected:
  ~IRSimpleName() = default;
};

class PlainClassName final : public IRSimpleName {
 public:
  using IRSimpleName::IRSimpleName;
  Name linkText() const override { return Name(); }
  bool equals(const IRName& other) const override;
};

class MangledClassName final : public IRSimpleName {
 public:
  using IRSimpleName::IRSimpleName;
  Name linkText() const override;
  bool equals(const IRName& other) const override;
};

class LoaderName final : public IRSimpleName {
 public:
  LoaderName(Name n, const u::ClassHandle* handle) : IRSimpleName(n), type(handle) {}
  Name linkText() const override;
  bool equals(const IRName& other) const override;

  const u::ClassHandle* type;
};

class MemberName : public IRSimpleName {
 public:
  MemberName(Name n, Name d) : IRSimpleName(n), descriptorText(d) {}
  Name linkText() const override { return Name(); }
  bool descriptorEquals(const Name& text) const override { return descriptorText.equals(text); }
  Name descriptor() const override { return descriptorText; }
  int32_t hashCode() const override;
  bool equals(const IRName& other) const override;

  Name descriptorText;
};

class HiddenMemberName final : public MemberName {
 public:
  using MemberName::MemberName;
  bool equals(const IRName& other) const override;
};

class GeneratedName final : public IRSimpleName {
 public:
  using IRSimpleName::IRSimpleName;
};

// "Exactly a K": the record's dynamic kind is K itself.
template <class K>
bool isExactly(const IRName* record) {
  return record != nullptr && typeid(*record) == typeid(K);
}

struct pcNames {
  static void init();
  static PlainClassName* newPlainClassName(const Name& text);
  static MangledClassName* newMangledClassName(const Name& text);
  static LoaderName* newLoaderName(const Name& text, const u::ClassHandle* type);
  static MemberName* newMemberName(const Name& name, const Name& descriptor);
  static HiddenMemberName* newHiddenMemberName(const Name& name, const Name& descriptor);
  static GeneratedName* newGeneratedName(const Name& text);
  static bool isPlainClassName(const IRName* record) { return isExactly<PlainClassName>(record); }
  static bool isMangledClassName(const IRName* record) {
    return isExactly<MangledClassName>(record);
  }
  static Name mangleText(const Name& name);
};

}  // namespace qjit::fe

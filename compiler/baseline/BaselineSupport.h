// The baseline tier's services object: one per generator. Between the start
// and the end of a class it marks every method of the class that has
// bytecode with its index in the class file's method table, and it answers
// the generators' questions about standard objects, type kinds, link kinds
// and built-in field offsets.
//
// CPImplSupport is the native path's services object: it also makes the
// class's constant-pool context (its entries are the compiler's own objects,
// link errors are records of a kind and a text), which ModuleSetup holds as
// the current context while the class is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/baseline/AbstractBaseline.h"

namespace qjit::fe {
class IREntity;
class IRType;
class JClass;
class JMethod;
}  // namespace qjit::fe

namespace qjit::baseline {

class BaselineSupport {
 public:
  virtual ~BaselineSupport() = default;

  // The symbol under which generated code refers to an object or a type:
  // for a type the object that stands for it (a primitive type is its own);
  // otherwise the object itself, which must carry a class number.
  virtual fe::IREntity* symbolFor(fe::IREntity* object);
  // Starts the class, which must be the module being emitted: every method
  // of its class file with bytecode gets its method-table index.
  virtual void beginClass(fe::JClass* cls);
  // Ends the class, which must be the current one: the indexes are removed
  // and the current class and the cached object class are cleared.
  virtual void clearMethodAttrs(fe::JClass* cls);

  // The class-file index of a method of the current class that has
  // bytecode.
  int32_t methodIndexOf(fe::JMethod* method);
  fe::JClass* currentClass() const noexcept { return current_; }
  // java/lang/Object as seen from the current class, found once per class.
  fe::JClass* objectClass();
  // The class of that name ('/' separators) as seen from `from`, completed;
  // it must exist and must not be a special or alias class.
  fe::JClass* classByName(fe::JClass* from, std::string_view name);

  // 0 boolean, 1 byte, 2 char, 3 short, 4 int, 5 long, 6 float, 7 double,
  // 8 void: that primitive type; 9 to 16: the runtime data entries 208, 37,
  // 45, 46, 38, 39, 130 and 186.
  static fe::IREntity* standardObjectFor(int32_t code);
  // The kernel's offset of built-in field 0, 1 or 2 (METHOD_HANDLE_FORM,
  // LAMBDA_FORM_VMENTRY, MEMBER_NAME_ENTRY_POINT) from the request's
  // arguments.
  static int32_t builtInFieldOffset(int32_t code);
  // 0 void, 1 boolean, 2 byte, 3 short, 4 char, 5 int, 6 long, 7 float,
  // 8 double, 9 class, 10 interface, 11 array.
  static int32_t typeKindOf(fe::IRType* type);
  // 0 local, 1 an external reference declared in the output, 2 an object
  // of another module that the kernel reports as far.
  int32_t linkKindOf(fe::IREntity* object);

  // What a stub class (a class that failed to load, state bit 16) throws:
  // its class attribute's message (typeQuery) and the catalogue number of
  // the procedure that throws its standard exception (typeQuery2); for an
  // array type, its element class's.
  static fe::Name typeQuery(fe::IRType* type);
  static int16_t typeQuery2(fe::IRType* type);

  // The attribute kind of the method indexes (BaselineLinkage's).
  static int8_t methodIndexKind();

 private:
  fe::JClass* current_ = nullptr;
  fe::JClass* objectClass_ = nullptr;
};

// The native path's constant-pool context: resolved entries are the
// compiler's own objects (a type or a member), link errors records of a
// kind and a text, owned by the context.
class NativeCPContext final : public BaselineCPContext {
 public:
  struct LinkErrorRecord {
    int32_t cpIndex;
    int8_t kind;
    std::string text;
  };

  Entry linkError(int32_t cpIndex, int8_t kind, const std::string& text) override;
  Entry resolvedEntry(int32_t cpIndex, CPItem item) override;
  Entry classErrorEntry(int32_t cpIndex, Entry classEntry) override;
  Entry pendingEntry(CPItem item) override;
  int32_t entryState(Entry entry) override;
  fe::IRType* entryClass(Entry entry) override;
  fe::JMember* entryMember(Entry entry) override;

  bool isLinkError(Entry entry) const;
  const LinkErrorRecord* linkErrorOf(Entry entry) const;

 private:
  std::vector<std::unique_ptr<LinkErrorRecord>> errors_;
  // The entries whose class the kernel has loaded.
  std::vector<Entry> loaded_;
};

class CPImplSupport final : public BaselineSupport {
 public:
  // A link-error entry of the native path has no symbol.
  fe::IREntity* symbolFor(fe::IREntity* object) override;
  // Then the class's context becomes the current one and the method
  // numbering starts again.
  void beginClass(fe::JClass* cls) override;
  // The numbering is dropped and the current context cleared first.
  void clearMethodAttrs(fe::JClass* cls) override;
};

// The native path's module state: its services object and, while a class is
// open, the class's constant-pool context.
struct ModuleSetup {
  static CPImplSupport& support();
  static NativeCPContext* currentContext() noexcept;
  static bool isLinkError(BaselineCPContext::Entry entry);
  // For CPImplSupport.
  static void setCurrentContext(std::unique_ptr<NativeCPContext> context) noexcept;
};

}  // namespace qjit::baseline

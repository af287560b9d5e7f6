// Members and classes reached by constant-pool index: the meta-access
// emitter's link-cache sequences for classes known only by name, the
// bytecode operations and invokes dispatching on the reference's state
// (resolved, failed, linked at run time), each compared with GNU as on the
// expected text; link caches on the processor (the resolving entry runs once
// per cell, later executions read the cell); the method descriptor's
// concrete operations and the per-method record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Name.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/u/BytecodeLabels.h"
#include "tests/compiler/be_386/EmitterRig.h"

namespace qjit::be386::testing::link {
namespace {

using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::Number;
using qkrn::assembler::md::Register32;

const std::string kStart = "mov r14, rsp\nand rsp, -16\n";
// The end of every placement: the scratch register callees save is cleared.
const std::string kClear = "xor ebx, ebx\n";

std::string call(const std::string& entry) {
  return kStart + kClear + "call rt_" + entry + "\nmov rsp, r14\n";
}

std::string nullCheck(const std::string& reg) {
  return "cmp " + reg + ", 0\n{disp32} jnz ok_" + reg + "\n" +
         call("VR_ThrowNullPointerException") + "ok_" + reg + ":\n";
}

// The code emitter's check of a reference just pushed.
const std::string kReferenceTop =
    "test qword ptr [rsp], 1\n{disp32} jnz top\nsar qword ptr [rsp], 16\ntop:\n";

const std::string kFence =
    "cmp qword ptr [rip+multi], 0\n{disp32} jz fence\nlock add qword ptr [rsp], 0\nfence:\n";

std::string entriesText(Rig& rig) {
  std::string s;
  for (RuntimeEntry e : rig.entriesUsed()) s += "rt_" + std::string(nameOf(e)) + ": ret\n";
  return s;
}

// A class: resolved (its symbol) or known only by name (its link symbol).
class LinkClass final : public CodeGenClass {
 public:
  LinkClass(K kind, const CallTarget* symbol, const CallTarget* link)
      : kind_(kind), symbol_(symbol), link_(link) {}
  K typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return symbol_; }
  const CallTarget* linkSymbol() const override { return link_; }
  std::string name() const override { return "demo.Far"; }
  int32_t dimensions() const override { return dims; }
  const CodeGenClass* innermostElement() const override { return inner; }
  int32_t dims = 0;
  const CodeGenClass* inner = nullptr;

 private:
  K kind_;
  const CallTarget* symbol_;
  const CallTarget* link_;
};

// A field with its link-cache slots: kind k takes slot base + k.
class LinkField final : public CodeGenField {
 public:
  LinkField(const CodeGenClass& owner, K kind) : owner_(owner), kind_(kind) {}
  const CodeGenClass& declaringClass() const override { return owner_; }
  K kind() const override { return kind_; }
  int32_t offset() const override { return 24; }
  const CallTarget* symbol() const override { return staticSymbol; }
  bool holdsLongInterface() const override { return longInterface; }
  std::string description() const override { return "demo.Far.f"; }
  int32_t slot(int32_t kind) const override { return base + kind; }
  int32_t base = 0;
  bool longInterface = false;
  const CallTarget* staticSymbol = nullptr;

 private:
  const CodeGenClass& owner_;
  K kind_;
};

// A callee with its link-cache slot (the index, for the tests to see it).
class LinkMethod final : public CodeGenMethod {
 public:
  std::vector<K> kinds;
  K result = K::VOID;
  bool staticMethod = true;
  const CodeGenClass* owner = nullptr;
  const CallTarget* target = nullptr;
  CallKind kindOfCall = CallKind::NORMAL;
  CC convention = CC::MANAGED;
  bool gcPoint = false;
  bool forcedShort = false;
  bool longInterfaces = false;
  std::vector<const CodeGenClass*> classes;
  bool constructor = false;
  bool tableSlot = false;
  int32_t offset = -1;
  const CodeGenMethod* delegate = nullptr;
  const CodeGenMethod* real = nullptr;
  const CodeGenMethod* constructorOf = nullptr;
  MethodHandleKind handle = MethodHandleKind::NONE;
  bool variadic = false;

  CC callingConvention() const override { return convention; }
  K parameterKind(int32_t i) const override {
    return classes.empty() ? kinds.at(static_cast<size_t>(i)) : CodeGenMethod::parameterKind(i);
  }
  int32_t parameterCount() const override {
    return static_cast<int32_t>(classes.empty() ? kinds.size() : classes.size());
  }
  const CodeGenClass* parameterClass(int32_t i) const override {
    return classes.at(static_cast<size_t>(i));
  }
  K resultKind() const override { return result; }
  CallKind callKind() const override { return kindOfCall; }
  bool isStatic() const override { return staticMethod; }
  bool isConstructor() const override { return constructor; }
  bool isVariadic() const override { return variadic; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  Symbol* codeSegmentSymbol() const override { return nullptr; }
  const CodeGenClass* declaringClass() const override { return owner; }
  const CallTarget* symbol() const override { return target; }
  bool hasTableSlot() const override { return tableSlot; }
  int32_t tableOffset() const override { return offset; }
  const CodeGenMethod* delegateTarget() const override { return delegate; }
  const CodeGenMethod* realTarget() const override { return real; }
  const CodeGenMethod* constructorTarget() const override { return constructorOf; }
  MethodHandleKind methodHandleKind() const override { return handle; }
  bool isGcPoint() const override { return gcPoint; }
  bool forcedShortInterfaces() const override { return forcedShort; }
  bool passesLongInterfaces() const override { return longInterfaces; }
  std::string qualifiedName() const override { return "demo.Far.m"; }
  int32_t slot(int32_t kind, int32_t index) const override { return 10 * kind + index; }
};

// A reference of the test pool.
class Ref final : public ConstantPoolReference {
 public:
  int32_t state_ = MethodRefState::RESOLVED;
  const CodeGenField* field_ = nullptr;
  const CodeGenMethod* method_ = nullptr;
  const CodeGenClass* class_ = nullptr;
  ResolutionError error{RuntimeEntry::VR_ThrowNoSuchFieldError, "f"};
  int32_t state() const override { return state_; }
  BackendMethod* targetMethod() const override { return nullptr; }
  const CodeGenField* field() const override { return field_; }
  const CodeGenMethod* method() const override { return method_; }
  const CodeGenClass* referencedClass() const override { return class_; }
  const ResolutionError* failure() const override {
    return state_ == MethodRefState::FAILED ? &error : nullptr;
  }
};

// A constant pool of references by index; every field is of `fieldKind`.
// Queries the by-index operations do not make fail the test.
class RefPool final : public fe_jbc::ConstantPoolView {
 public:
  std::map<int32_t, Ref> refs;
  K fieldKind = K::INT;
  std::vector<std::string> asked;
  // Method descriptors by index (a METHODREF naming itself as its
  // NameAndType and descriptor), and the call-site cells.
  std::map<int32_t, std::string> descriptors;
  const CallTarget* cell = nullptr;

  Ref* at(int32_t index, const std::string& what) {
    asked.push_back(what + "#" + std::to_string(index));
    auto it = refs.find(index);
    if (it == refs.end()) throw std::out_of_range("no reference " + std::to_string(index));
    return &it->second;
  }
  be386::ConstantPoolReference* classRef(int32_t index) override { return at(index, "class"); }
  be386::ConstantPoolReference* fieldRef(int32_t index, fe_jbc::FieldAccessKind) override {
    return at(index, "field");
  }
  be386::ConstantPoolReference* methodRef(int32_t index, fe_jbc::InvokeKind kind) override {
    return at(index, std::string(fe_jbc::kInvokeKindNames.name(kind)));
  }
  TypeKind fieldType(int32_t) override { return fieldKind; }
  double doubleValue(int32_t) override { return unused(); }
  float floatValue(int32_t) override { return unused(); }
  int32_t intValue(int32_t) override { return unused(); }
  int64_t longValue(int32_t) override { return unused(); }
  fe_jbc::ConstantPoolTag tag(int32_t) override { return fe_jbc::ConstantPoolTag::METHODREF; }
  int32_t nameAndTypeIndex(int32_t index) override { return index; }
  int32_t descriptorIndex(int32_t index) override { return index; }
  fe::Name text(int32_t index) override { return fe::ProcessNames::copy(descriptors.at(index)); }
  const CallTarget* callSiteCell(int32_t) override { return cell; }
  const CallTarget* methodHandleCallCell(int32_t) override { return cell; }
  const be386::StringValue* stringValue(int32_t) override { unused(); }
  // The signature-polymorphic kind of a reference's method, as the tier's
  // pool answers it from the member's class and name (0 for none).
  int32_t specialMethodKind(int32_t index) override {
    auto it = refs.find(index);
    if (it == refs.end() || it->second.method_ == nullptr) return 0;
    return static_cast<int32_t>(it->second.method_->methodHandleKind());
  }
  be386::SymbolObject* fieldOwnerSymbol(int32_t) override { unused(); }
  int32_t classIndex(int32_t) override { return unused(); }
  be386::SymbolObject* methodSymbol(int32_t) override { unused(); }
  int32_t stringIndex(int32_t) override { return unused(); }

 private:
  [[noreturn]] static int32_t unused() { throw std::logic_error("pool query not expected"); }
};

RigOptions realOptions() {
  RigOptions o;
  o.realCallLowering = true;
  return o;
}

// What a template works on: the rig's "slot" label as the link symbol of a
// class known only by name and as the symbol of a resolved one, a field of
// each, a pool the method reads, and a callee label.
struct World {
  Rig& rig;
  RefPool pool;
  Target callee;
  LinkClass far;
  LinkClass near;
  LinkField farField;
  LinkField nearField;
  LinkMethod method;
  explicit World(Rig& r, K fieldKind = K::INT)
      : rig(r),
        callee(r.e().newLabel("callee"), CallTargetKind::DIRECT, "callee"),
        far(K::CLASS, nullptr, &r.slotTarget()),
        near(K::CLASS, &r.slotTarget(), nullptr),
        farField(far, fieldKind),
        nearField(near, fieldKind) {
    r.method().pool = &pool;
    pool.fieldKind = fieldKind;
    method.owner = &far;
    method.target = &callee;
  }
  Ref& ref(int32_t index, int32_t state) {
    Ref& r = pool.refs[index];
    r.state_ = state;
    return r;
  }
  void bindCallee() {
    rig.e().bind(static_cast<qkrn::assembler::Label*>(callee.asmSymbol()));
    rig.e().ret(0);
  }
};

struct Template {
  const char* name;
  std::function<void(World&)> emit;
  std::string expected;
  K fieldKind = K::INT;
};

void PrintTo(const Template& t, std::ostream* os) {
  *os << t.name;
}

// The link-cache load of cell `cell` (byte offset from the link symbol)
// into `dst` through `entry` with `slot`.
std::string cellLoad(const std::string& dst, int32_t cell, const std::string& entry, int slot) {
  std::string text = "mov " + dst + ", qword ptr [rip+slot+" + std::to_string(cell) + "]\ncmp " +
                     dst + ", -1\n{disp32} jnz cell\n" + kStart + "lea rcx, [rip+slot]\nmov edx, " +
                     std::to_string(slot) + "\n" + kClear + "call rt_" + entry + "\nmov rsp, r14\n";
  if (dst != "rax") text += "mov " + dst + ", rax\n";
  return text + "cell:\n";
}

constexpr int32_t kRun = MethodRefState::LINKED_AT_RUN_TIME;
constexpr int32_t kFailed = MethodRefState::FAILED;
constexpr int32_t kResolved = MethodRefState::RESOLVED;

std::vector<Template> templates() {
  std::vector<Template> t;
  // The cell of slot s is at 0x38 + 8s; the entry by member kind.
  t.push_back({"LinkCellOfAMethodIntoR12",
               [](World& w) { w.rig.meta().loadLinkCell(w.method, 1, 2, GPR::R12); },
               cellLoad("r12", 0x38 + 8 * 12, "VR_MetaGetMethodAddr", 12)});
  t.push_back({"LinkCellIntoRaxNeedsNoMove",
               [](World& w) { w.rig.meta().loadLinkCell(w.farField, 5, 1, GPR::RAX); },
               cellLoad("rax", 0x38 + 8 * 5, "VR_MetaGetInstanceFieldOffset", 5)});
  // getstatic: the address from the cell, an atomic load through it.
  t.push_back({"GetStaticInt", [](World& w) { w.rig.meta().getStatic(w.farField, K::INT); },
               cellLoad("rbx", 0x38 + 8 * 8, "VR_MetaGetStaticFieldAddr", 8) +
                   "mov ecx, dword ptr [rbx]\npush rcx\n"});
  t.push_back({"GetStaticLongTakesTwoSlots",
               [](World& w) { w.rig.meta().getStatic(w.farField, K::LONG); },
               cellLoad("rbx", 0x38 + 8 * 8, "VR_MetaGetStaticFieldAddr", 8) +
                   "push r11\npush qword ptr [rbx]\n"});
  // getfield: the offset from the cell, the object popped and checked.
  t.push_back(
      {"GetFieldThroughTheOffset", [](World& w) { w.rig.meta().getField(w.farField, K::CLASS); },
       cellLoad("rbx", 0x38 + 8 * 6, "VR_MetaGetInstanceFieldOffset", 6) + "pop rax\n" +
           nullCheck("rax") + "lea rbx, [rax+rbx-1]\npush qword ptr [rbx]\n" + kReferenceTop});
  // putfield: the object under the value, a volatile store, the object
  // popped after.
  t.push_back(
      {"PutFieldStoresWithTheFence", [](World& w) { w.rig.meta().putField(w.farField, K::INT); },
       cellLoad("rbx", 0x38 + 8 * 5, "VR_MetaGetInstanceFieldOffset", 5) +
           "mov rax, qword ptr [rsp+8]\n" + nullCheck("rax") +
           "lea rbx, [rax+rbx-1]\npop rax\nmov dword ptr [rbx], eax\n" + kFence + "pop rax\n"});
  t.push_back({"PutStaticLong", [](World& w) { w.rig.meta().putStatic(w.farField, K::LONG); },
               cellLoad("rbx", 0x38 + 8 * 7, "VR_MetaGetStaticFieldAddr", 7) +
                   "pop rax\npop rcx\nmov qword ptr [rbx], rax\n" + kFence});
  // A field that may hold long interfaces: the flag from the word after the
  // cell selects the report that x86-64 has no such form.
  t.push_back({"PutFieldOfALongInterfaceFieldReportsOnX64",
               [](World& w) {
                 w.farField.longInterface = true;
                 w.rig.meta().putStatic(w.farField, K::CLASS);
               },
               cellLoad("rbx", 0x38 + 8 * 7, "VR_MetaGetStaticFieldAddr", 7) +
                   "mov rdx, qword ptr [rip+slot+0x78]\ncmp rdx, 1\n{disp32} jz long\n"
                   "pop rax\nmov qword ptr [rbx], rax\n" +
                   kFence + "{disp32} jmp done\nlong:\n" + kStart + "lea rcx, [rip-4]\n" + kClear +
                   "call rt_VR_FatalError\nmov rsp, r14\ndone:\n"});
  // A `new` linked at run time: VR_NEW with the link's resolved descriptor
  // once it names an initialised, instantiable class and the first `new`
  // has cleared the log byte, VR_MetaNEW otherwise.
  const std::string metaNew =
      "cmp byte ptr [rip+slot+0x2a], 0\n{disp32} jnz slow\n"
      "mov rcx, qword ptr [rip+slot+0x10]\ntest rcx, rcx\n{disp32} jz slow\n"
      "cmp word ptr [rcx+8], 3\n{disp32} jnz slow\n"
      "test word ptr [rcx+0x8c], 0x400\n{disp32} jnz slow\n"
      "cmp qword ptr [rcx+0x50], 0\n{disp32} jz slow\n" +
      kStart + kClear + "call rt_VR_NEW\nmov rsp, r14\n{disp32} jmp done\nslow:\n" + kStart +
      "lea rcx, [rip+slot]\n" + kClear + "call rt_VR_MetaNEW\nmov rsp, r14\ndone:\npush rax\n";
  t.push_back({"NewObject", [](World& w) { w.rig.meta().newObject(w.far); }, metaNew});
  t.push_back({"NewReferenceArrayOfAClass", [](World& w) { w.rig.meta().newReferenceArray(w.far); },
               kStart + "lea rcx, [rip+slot]\nmov edx, 1\nmov r8d, 1\nlea r9, [r14]\nadd r14, 8\n" +
                   kClear + "call rt_VR_MetaNEW_OPENV_REVERSE\nmov rsp, r14\npush rax\n"});
  t.push_back({"NewReferenceArrayOfArrays",
               [](World& w) {
                 static LinkClass arrays(K::ARRAY, nullptr, nullptr);
                 arrays = LinkClass(K::ARRAY, nullptr, nullptr);
                 arrays.dims = 2;
                 arrays.inner = &w.far;
                 w.rig.meta().newReferenceArray(arrays);
               },
               kStart + "lea rcx, [rip+slot]\nmov edx, 3\nmov r8d, 1\nlea r9, [r14]\nadd r14, 8\n" +
                   kClear + "call rt_VR_MetaNEW_OPENV_REVERSE\nmov rsp, r14\npush rax\n"});
  t.push_back({"NewMultiArrayTwoOfThree",
               [](World& w) {
                 static LinkClass arrays(K::ARRAY, nullptr, nullptr);
                 arrays = LinkClass(K::ARRAY, nullptr, nullptr);
                 arrays.dims = 3;
                 arrays.inner = &w.far;
                 w.rig.meta().newMultiArray(arrays, 2);
               },
               kStart +
                   "lea rcx, [rip+slot]\nmov edx, 3\nmov r8d, 2\nlea r9, [r14]\nadd r14, 16\n" +
                   kClear + "call rt_VR_MetaNEW_OPENV_REVERSE\nmov rsp, r14\npush rax\n"});
  t.push_back({"ClassObject", [](World& w) { w.rig.meta().classObject(w.far, 3); },
               kStart + "lea rcx, [rip+slot]\nmov edx, 3\n" + kClear +
                   "call rt_VR_GetClassObject\n"
                   "mov rsp, r14\npush rax\n"});
  t.push_back({"InstanceOfAClass", [](World& w) { w.rig.meta().instanceOf(w.far); },
               "pop rax\n" + kStart + "mov rcx, rax\nlea rdx, [rip+slot]\n" + kClear +
                   "call rt_VR_GenericInstanceof\n"
                   "mov rsp, r14\nmovzx eax, al\npush rax\n"});
  t.push_back({"CheckCastToAnArrayKeepsTheReference",
               [](World& w) {
                 static LinkClass arrays(K::ARRAY, nullptr, nullptr);
                 arrays = LinkClass(K::ARRAY, nullptr, nullptr);
                 arrays.dims = 2;
                 arrays.inner = &w.far;
                 w.rig.meta().checkCast(arrays);
               },
               "mov rax, qword ptr [rsp]\n" + kStart +
                   "mov rcx, rax\nmov edx, 2\nlea r8, [rip+slot]\n" + kClear +
                   "call rt_VR_MetaArrayCast\n"
                   "mov rsp, r14\n"});
  // The bytecodes by index: a resolved field takes the resolved access, one
  // linked at run time the link cache, a failed one its throw.
  t.push_back({"GetFieldByIndexResolved",
               [](World& w) {
                 w.ref(4, kResolved).field_ = &w.nearField;
                 w.rig.checks().getField(4);
               },
               "pop rbx\n" + nullCheck("rbx") + "mov ecx, dword ptr [rbx+23]\npush rcx\n"});
  t.push_back({"GetStaticByIndexLinkedAtRunTime",
               [](World& w) {
                 w.ref(4, kRun).field_ = &w.farField;
                 w.rig.checks().getStatic(4);
               },
               cellLoad("rbx", 0x38 + 8 * 8, "VR_MetaGetStaticFieldAddr", 8) +
                   "mov ecx, dword ptr [rbx]\npush rcx\n"});
  t.push_back({"PutFieldByIndexFailed",
               [](World& w) {
                 w.ref(4, kFailed);
                 w.rig.checks().putField(4);
               },
               kStart + "lea rcx, [rip-4]\n" + kClear +
                   "call rt_VR_ThrowNoSuchFieldError\nmov rsp, r14\n"});
  t.push_back({"NewByIndexLinkedAtRunTime",
               [](World& w) {
                 w.ref(2, kRun).class_ = &w.far;
                 w.rig.checks().newObject(2);
               },
               metaNew});
  t.push_back(
      {"NewByIndexResolved",
       [](World& w) {
         w.ref(2, kResolved).class_ = &w.near;
         w.rig.checks().newObject(2);
       },
       kStart + "lea rcx, [rip+slot]\n" + kClear + "call rt_VR_NEW\nmov rsp, r14\npush rax\n"});
  t.push_back({"InstanceOfByIndexLinkedAtRunTime",
               [](World& w) {
                 w.ref(2, kRun).class_ = &w.far;
                 w.rig.checks().instanceOf(2);
               },
               "pop rax\n" + kStart + "mov rcx, rax\nlea rdx, [rip+slot]\n" + kClear +
                   "call rt_VR_GenericInstanceof\n"
                   "mov rsp, r14\nmovzx eax, al\npush rax\n"});
  t.push_back({"CheckCastByIndexLinkedAtRunTime",
               [](World& w) {
                 w.ref(2, kRun).class_ = &w.far;
                 w.rig.checks().checkCast(2);
               },
               "mov rax, qword ptr [rsp]\n" + kStart + "mov rcx, rax\nlea rdx, [rip+slot]\n" +
                   kClear + "call rt_VR_GenericCast\nmov rsp, r14\n"});
  t.push_back({"AnewarrayByIndexLinkedAtRunTime",
               [](World& w) {
                 w.ref(2, kRun).class_ = &w.far;
                 w.rig.checks().newReferenceArray(2);
               },
               kStart + "lea rcx, [rip+slot]\nmov edx, 1\nmov r8d, 1\nlea r9, [r14]\nadd r14, 8\n" +
                   kClear + "call rt_VR_MetaNEW_OPENV_REVERSE\nmov rsp, r14\npush rax\n"});
  t.push_back({"MultianewarrayByIndexFailed",
               [](World& w) {
                 w.ref(2, kFailed).error = {RuntimeEntry::VR_ThrowNoClassDefFoundError, "x"};
                 w.rig.checks().newMultiArray(2, 2);
               },
               kStart + "lea rcx, [rip-4]\n" + kClear +
                   "call rt_VR_ThrowNoClassDefFoundError\nmov rsp, r14\n"});
  // Class constants by index: a resolved class's object through its
  // symbol, an array's through its innermost element and dimension count
  // (at run time through the element's link symbol), a failed one's throw.
  t.push_back({"ClassConstantByIndexResolved",
               [](World& w) {
                 w.ref(2, kResolved).class_ = &w.near;
                 w.rig.checks().classConstant(2);
               },
               kStart + "lea rcx, [rip+slot]\nmov edx, 0\n" + kClear +
                   "call rt_VR_GetClassObject\n"
                   "mov rsp, r14\npush rax\n"});
  t.push_back({"ClassConstantOfAnArrayByIndexLinkedAtRunTime",
               [](World& w) {
                 static LinkClass arrays(K::ARRAY, nullptr, nullptr);
                 arrays = LinkClass(K::ARRAY, nullptr, nullptr);
                 arrays.dims = 2;
                 arrays.inner = &w.far;
                 w.ref(2, kRun).class_ = &arrays;
                 w.rig.checks().classConstant(2);
               },
               kStart + "lea rcx, [rip+slot]\nmov edx, 2\n" + kClear +
                   "call rt_VR_GetClassObject\n"
                   "mov rsp, r14\npush rax\n"});
  t.push_back({"ClassConstantByIndexFailed",
               [](World& w) {
                 w.ref(2, kFailed).error = {RuntimeEntry::VR_ThrowNoClassDefFoundError, "x"};
                 w.rig.checks().classConstant(2);
               },
               kStart + "lea rcx, [rip-4]\n" + kClear +
                   "call rt_VR_ThrowNoClassDefFoundError\nmov rsp, r14\n"});
  // Invokes by index: resolved, through the link cache (the target in R12,
  // the receiver checked), failed.
  t.push_back({"InvokeStaticByIndexResolved",
               [](World& w) {
                 w.method.kinds = {K::INT};
                 w.method.result = K::INT;
                 Ref& r = w.ref(9, kResolved);
                 r.method_ = &w.method;
                 r.class_ = &w.near;
                 w.rig.callLowering().invokeStaticByIndex(9);
                 w.bindCallee();
               },
               kStart + "mov ecx, dword ptr [r14]\nadd r14, 8\n" + kClear +
                   "call callee\nmov rsp, r14\n"
                   "push rax\ncallee: ret\n"});
  t.push_back({"InvokeVirtualByIndexThroughTheLinkCache",
               [](World& w) {
                 w.method.kinds = {K::CLASS, K::LONG};
                 w.method.staticMethod = false;
                 w.ref(9, kRun).method_ = &w.method;
                 w.rig.callLowering().invokeVirtualByIndex(9);
               },
               cellLoad("r12", 0x38 + 8 * 19, "VR_MetaGetMethodAddr", 19) + kStart +
                   "mov rcx, qword ptr [r14+16]\nmov rdx, qword ptr [r14]\nadd r14, 24\n" + kClear +
                   nullCheck("rcx") + "call r12\nmov rsp, r14\n"});
  t.push_back({"InvokeStaticByIndexThroughTheLinkCacheHasNoReceiver",
               [](World& w) {
                 w.method.result = K::DOUBLE;
                 w.ref(9, kRun).method_ = &w.method;
                 w.rig.callLowering().invokeStaticByIndex(9);
               },
               cellLoad("r12", 0x38 + 8 * 39, "VR_MetaGetMethodAddr", 39) + kStart + kClear +
                   "call r12\nmov rsp, r14\npush rax\npush rax\nmovsd qword ptr [rsp], xmm0\n"});
  t.push_back({"InvokeInterfaceByIndexFailed",
               [](World& w) {
                 w.ref(9, kFailed).error = {RuntimeEntry::VR_ThrowAbstractMethodError, "m"};
                 w.rig.callLowering().invokeInterfaceByIndex(9);
               },
               kStart + "lea rcx, [rip-4]\n" + kClear +
                   "call rt_VR_ThrowAbstractMethodError\nmov rsp, r14\n"});
  // Call sites: the cell's entry address (resolved on first use), the
  // appendix as a trailing argument when there is one.
  t.push_back(
      {"InvokeDynamicWithAndWithoutAppendix",
       [](World& w) {
         w.pool.descriptors[6] = "(IJ)I";
         w.pool.cell = &w.rig.slotTarget();
         w.rig.callLowering().invokeDynamicByIndex(6);
       },
       "mov r12, qword ptr [rip+slot+8]\ntest r12, r12\n{disp32} jnz resolved\n" + kStart +
           "lea rcx, [rip+slot]\n" + kClear +
           "call rt_VR_ResolveInvokeDynamic\nmov rsp, r14\nmov r12, rax\n"
           "resolved:\nmov rcx, qword ptr [rip+slot+16]\ntest rcx, rcx\n{disp32} jz plain\n"
           "push rcx\n" +
           kStart +
           "mov ecx, dword ptr [r14+24]\nmov rdx, qword ptr [r14+8]\nmov r8, qword ptr [r14]\n"
           "add r14, 32\n" +
           kClear + "{disp32} jmp go\nplain:\n" + kStart +
           "mov ecx, dword ptr [r14+16]\nmov rdx, qword ptr [r14]\nadd r14, 24\n" + kClear +
           "go:\ncall r12\nmov rsp, r14\npush rax\n"});
  // invoke/invokeExact: a call site of the handle cell, the handle first.
  t.push_back({"InvokeExactThroughTheHandleCell",
               [](World& w) {
                 w.pool.descriptors[6] = "()V";
                 w.pool.cell = &w.rig.slotTarget();
                 w.method.handle = MethodHandleKind::INVOKE_EXACT;
                 w.method.staticMethod = false;
                 w.ref(6, kResolved).method_ = &w.method;
                 w.rig.callLowering().invokeVirtualByIndex(6);
               },
               "mov r12, qword ptr [rip+slot+8]\ntest r12, r12\n{disp32} jnz resolved\n" + kStart +
                   "lea rcx, [rip+slot]\n" + kClear +
                   "call rt_VR_ResolveInvokeHandle\nmov rsp, r14\nmov r12, rax\n"
                   "resolved:\nmov rcx, qword ptr [rip+slot+16]\ntest rcx, rcx\n{disp32} jz plain\n"
                   "push rcx\n" +
                   kStart + "mov rcx, qword ptr [r14+8]\nmov rdx, qword ptr [r14]\nadd r14, 16\n" +
                   kClear + "{disp32} jmp go\nplain:\n" + kStart +
                   "mov rcx, qword ptr [r14]\nadd r14, 8\n" + kClear +
                   "go:\ncall r12\nmov rsp, r14\n"});
  // invokeBasic: through the handle's form and its entry's member name (the
  // rig's built-in field n is at 0x40 + 8n, addressed as fields are).
  t.push_back({"InvokeBasicThroughTheForm",
               [](World& w) {
                 w.pool.descriptors[6] = "(I)F";
                 w.method.handle = MethodHandleKind::INVOKE_BASIC;
                 w.method.staticMethod = false;
                 w.ref(6, kResolved).method_ = &w.method;
                 w.rig.callLowering().invokeVirtualByIndex(6);
               },
               kStart + "mov rcx, qword ptr [r14+8]\nmov edx, dword ptr [r14]\nadd r14, 16\n" +
                   kClear +
                   "mov rax, qword ptr [rcx+0x3f]\nmov rax, qword ptr [rax+0x47]\n"
                   "call qword ptr [rax+0x4f]\nmov rsp, r14\npush rax\n"
                   "movss dword ptr [rsp], xmm0\n"});
  // linkToVirtual: the member name (last argument) popped into R12, the
  // receiver checked.
  t.push_back({"LinkToVirtualPopsTheMemberName",
               [](World& w) {
                 w.pool.descriptors[6] = "(Ljava/lang/Object;ILjava/lang/invoke/MemberName;)J";
                 w.method.handle = MethodHandleKind::LINK_TO_VIRTUAL;
                 w.ref(6, kResolved).method_ = &w.method;
                 w.rig.callLowering().invokeStaticByIndex(6);
               },
               "pop r12\n" + kStart +
                   "mov rcx, qword ptr [r14+8]\nmov edx, dword ptr [r14]\nadd r14, 16\n" + kClear +
                   nullCheck("rcx") +
                   "call qword ptr [r12+0x4f]\nmov rsp, r14\npush rax\npush rax\n"});
  t.push_back({"LinkToStaticChecksNoReceiver",
               [](World& w) {
                 w.pool.descriptors[6] = "(JLjava/lang/invoke/MemberName;)V";
                 w.method.handle = MethodHandleKind::LINK_TO_STATIC;
                 w.ref(6, kResolved).method_ = &w.method;
                 w.rig.callLowering().invokeStaticByIndex(6);
               },
               "pop r12\n" + kStart + "mov rcx, qword ptr [r14]\nadd r14, 16\n" + kClear +
                   "call qword ptr [r12+0x4f]\n"
                   "mov rsp, r14\n"});
  // A variadic C callee: the kinds the record holds pending become the
  // call's variadic arguments (taken by the call), AL counts the XMM ones.
  t.push_back({"VariadicCallTakesThePendingKinds",
               [](World& w) {
                 w.method.kinds = {K::INT, K::LONG};
                 w.method.convention = CC::C;
                 w.method.variadic = true;
                 w.rig.record().setPendingVariadicKinds({K::DOUBLE, K::FLOAT});
                 w.rig.callLowering().invokeStatic(w.method, w.near);
                 if (w.rig.record().hasPendingVariadicKinds()) throw std::logic_error("not taken");
                 w.bindCallee();
               },
               kStart +
                   "mov edi, dword ptr [r14+24]\nmovsd xmm0, qword ptr [r14+8]\n"
                   "cvtss2sd xmm1, dword ptr [r14]\nadd r14, 32\nmov al, 2\n" +
                   kClear +
                   "call callee\n"
                   "mov rsp, r14\ncallee: ret\n"});
  return t;
}

class LinkTemplates : public ::testing::TestWithParam<Template> {};

// A message is a string constant of the method (a data table placed apart
// from the code): its displacement holds the fixup's addend, -4, until
// placement ("[rip-4]"), and the one fixup left in the code names that
// table.
TEST_P(LinkTemplates, EqualGnuAs) {
  const Template& c = GetParam();
  Rig rig(realOptions());
  World w(rig, c.fieldKind);
  c.emit(w);
  std::vector<uint8_t> ours = rig.bytes();
  std::string source = c.expected + Rig::dataText() + entriesText(rig);
  EXPECT_EQ(hexBytes(ours), hexBytes(gasAmd64().assemble(source).bytes)) << source;
  const bool message = c.expected.find("[rip-4]") != std::string::npos;
  ASSERT_EQ(rig.record().dataTables().size(), message ? 1u : 0u);
  if (message) {
    int unresolved = 0;
    auto* bytes = dynamic_cast<qkrn::assembler::bytes::ByteEmitter*>(rig.e().getEmitter());
    ASSERT_NE(bytes, nullptr);
    for (auto* f : bytes->getSegment()->getFixups()) {
      unresolved += f->target() == rig.record().dataTables()[0]->symbol.get() ? 1 : 0;
    }
    EXPECT_EQ(unresolved, 1);
  }
}

// A link cache in a method data table (writable when run): kCells cells of
// -1, then a value word and a call counter. Its target is the class's link
// symbol.
struct LinkCache {
  static constexpr int32_t kCells = 40;
  static constexpr int32_t kValue = MetaAccessEmitter::kLinkCellBase + 8 * kCells;
  static constexpr int32_t kCount = kValue + 8;
  Target target;
  // `preset`: cells (by slot) that hold a value from the start.
  explicit LinkCache(Rig& rig, int64_t value, const std::map<int32_t, int64_t>& preset = {})
      : target(nullptr, CallTargetKind::DIRECT, "link") {
    MethodDataTable& t = rig.record().newDataTable(kCount + 8, "link");
    for (int32_t i = 0; i < MetaAccessEmitter::kLinkCellBase / 8; ++i) t.segment->addQWord(0);
    for (int32_t i = 0; i < kCells; ++i) {
      auto p = preset.find(i);
      t.segment->addQWord(p == preset.end() ? -1 : p->second);
    }
    t.segment->addQWord(value);
    t.segment->addQWord(0);
    target.set(t.symbol.get(), CallTargetKind::DIRECT);
  }
  // Pushes the call counter.
  void pushCount(CodeEmitter& a) {
    a.push(a.symbolOperand(target, GPR::RAX).disposed(kCount).as(Width::QWORD));
  }
};

// The body of a resolving entry: the cell of slot RDX of the link cache at
// RCX receives `answer` (computed into RAX by `load`), the counter counts
// the call, RAX answers the cell.
void resolvingBody(CodeEmitter& a, const std::function<void(CodeEmitter&)>& load) {
  load(a);
  a.mov(AddrMode::M(Width::QWORD, GPR::RCX, AddrMode::Scaled(Width::QWORD, GPR::RDX),
                    MetaAccessEmitter::kLinkCellBase),
        GPR::RAX);
  a.add(AddrMode::M(Width::QWORD, GPR::RCX, LinkCache::kCount), 1);
  a.ret(0);
}

// Loops `local 0` times around `body`, which leaves one slot that is added
// to local 1.
void loop(CodeEmitter& a, const std::function<void()>& body) {
  auto* top = a.newLabel("top");
  a.bind(top);
  body();
  a.pop(GPR::RAX);
  a.add(AddrMode::M(Width::QWORD, GPR::RBP, 8), GPR::RAX);
  a.sub(AddrMode::M(Width::QWORD, GPR::RBP, 0), 1);
  a.jcc(qkrn::assembler::md::CC::NZ, top);
}

// A getstatic site of a class known only by name, run five times: the
// resolving entry runs once (it answers the address of the cache's value
// word), later executions read the address from the cell.
TEST(RunLinkCache, GetStaticResolvesOnceThenReadsTheCell) {
  RigOptions o = realOptions();
  o.entryBody = [](RuntimeEntry entry, CodeEmitter& a) {
    if (entry != RuntimeEntry::VR_MetaGetStaticFieldAddr) return a.ret(0);
    resolvingBody(
        a, [](CodeEmitter& b) { b.lea(GPR::RAX, AddrMode::M(GPR::RCX, LinkCache::kValue)); });
  };
  Rig rig(o);
  LinkCache cache(rig, 0x123456789a);
  LinkClass far(K::CLASS, nullptr, &cache.target);
  LinkField field(far, K::LONG);
  CodeEmitter& a = rig.e();
  loop(a, [&] {
    rig.meta().getStatic(field, K::LONG);
    a.pop(GPR::RAX);
    a.pop(GPR::RCX);  // the filler
    a.push(GPR::RAX);
  });
  cache.pushCount(a);
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 8));
  a.xor_(Register32::R14D, Register32::R14D);  // no exit code
  RunResult r = rig.run({}, 2, {5, 0});
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], 5 * 0x123456789aULL);
  EXPECT_EQ(r.out[1], 1u);
  EXPECT_EQ(r.leftoverBytes, 0);
}

// putfield then getfield through the cache on an object in the locals: one
// resolving call per cell (store and load are separate cells), whatever the
// number of executions; the offset answered is used for both.
TEST(RunLinkCache, InstanceFieldsThroughTheirOffsetCells) {
  RigOptions o = realOptions();
  o.entryBody = [](RuntimeEntry entry, CodeEmitter& a) {
    if (entry != RuntimeEntry::VR_MetaGetInstanceFieldOffset) return a.ret(0);
    resolvingBody(a, [](CodeEmitter& b) { b.mov(GPR::RAX, Number(static_cast<int64_t>(16))); });
  };
  Rig rig(o);
  LinkCache cache(rig, 0);
  LinkClass far(K::CLASS, nullptr, &cache.target);
  LinkField field(far, K::INT);
  CodeEmitter& a = rig.e();
  // The object: locals 2 to 4, its reference the address + 1 (fields at
  // [ref + offset - 1]); the field at offset 16 is local 4.
  a.lea(GPR::RBX, AddrMode::M(GPR::RBP, 16 + 1));
  loop(a, [&] {
    a.push(GPR::RBX);
    a.push(AddrMode::M(Width::QWORD, GPR::RBP, 0));  // the value: the count
    rig.meta().putField(field, K::INT);
    a.lea(GPR::RBX, AddrMode::M(GPR::RBP, 16 + 1));
    a.push(GPR::RBX);
    rig.meta().getField(field, K::INT);
    a.lea(GPR::RBX, AddrMode::M(GPR::RBP, 16 + 1));
  });
  cache.pushCount(a);
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 8));
  a.xor_(Register32::R14D, Register32::R14D);  // no exit code
  RunResult r = rig.run({}, 2, {4, 0, 0, 0, 0});
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], 4u + 3 + 2 + 1);
  EXPECT_EQ(r.out[1], 2u);
  EXPECT_EQ(r.locals[4], 1u);  // the last value stored
  EXPECT_EQ(r.leftoverBytes, 0);
}

// invokestatic of a method of a class known only by name, through the link
// cache: the method-address entry runs once; every call passes its int and
// long arguments and pushes its result.
TEST(RunLinkCache, StaticCallResolvesItsAddressOnce) {
  RigOptions o = realOptions();
  Target* methodTarget = nullptr;
  o.entryBody = [&](RuntimeEntry entry, CodeEmitter& a) {
    if (entry != RuntimeEntry::VR_MetaGetMethodAddr) return a.ret(0);
    resolvingBody(a,
                  [&](CodeEmitter& b) { b.lea(GPR::RAX, AddrMode::M(methodTarget->asmSymbol())); });
  };
  Rig rig(o);
  CodeEmitter& a = rig.e();
  LinkCache cache(rig, 0);
  LinkClass far(K::CLASS, nullptr, &cache.target);
  Target method(a.newLabel("method"), CallTargetKind::DIRECT, "method");
  methodTarget = &method;
  auto* done = a.newLabel("done");
  LinkMethod m;
  m.kinds = {K::INT, K::LONG};
  m.result = K::INT;
  m.owner = &far;
  RefPool pool;
  pool.refs[1].state_ = kRun;
  pool.refs[1].method_ = &m;
  rig.method().pool = &pool;
  // R12 is the rig's exit and the link-call target: keep it in local 2.
  a.mov(AddrMode::M(Width::QWORD, GPR::RBP, 16), GPR::R12);
  loop(a, [&] {
    a.push(AddrMode::M(Width::QWORD, GPR::RBP, 0));  // int: the count
    a.push(0);                                       // filler
    a.push(1000);                                    // long
    rig.callLowering().invokeStaticByIndex(1);
  });
  cache.pushCount(a);
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 8));
  a.jmp(done);
  // The method (VEX): rax = ecx + 2 * rdx.
  a.bind(static_cast<qkrn::assembler::Label*>(method.asmSymbol()));
  a.lea(GPR::RAX, AddrMode::M(Width::QWORD, GPR::RCX, AddrMode::Scaled(Width::WORD, GPR::RDX)));
  a.ret(0);
  a.bind(done);
  a.mov(GPR::R12, AddrMode::M(Width::QWORD, GPR::RBP, 16));
  a.xor_(Register32::R14D, Register32::R14D);  // no exit code
  RunResult r = rig.run({}, 2, {6, 0, 0});
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], (6u + 5 + 4 + 3 + 2 + 1) + 6 * 2000u);
  EXPECT_EQ(r.out[1], 1u);
  EXPECT_EQ(r.leftoverBytes, 0);
}

// putstatic of a reference into a field that may hold long interfaces,
// with the cell resolved: the run-time flag (the word after the cell)
// decides. Flag 0 stores through the cell's address; flag 1 reaches the
// report that x86-64 has no long form (the rig's VR_FatalError leaves with
// the first 8 bytes of its message as the exit code).
TEST(RunLinkCache, LongInterfaceFlagSelectsTheReport) {
  for (int64_t flag : {0, 1}) {
    RigOptions o = realOptions();
    o.entryBody = [](RuntimeEntry entry, CodeEmitter& a) {
      if (entry != RuntimeEntry::VR_FatalError) return a.ret(0);
      a.mov(GPR::R14, AddrMode::M(Width::QWORD, GPR::RCX));
      a.jmp(GPR::R12);
    };
    Rig rig(o);
    // Slot 7 (a static store) answers the address of local 3; the word
    // after it, slot 8, is the flag.
    LinkCache cache(rig, 0, {{7, 0}, {8, flag}});
    LinkClass far(K::CLASS, nullptr, &cache.target);
    LinkField field(far, K::CLASS);
    field.longInterface = true;
    CodeEmitter& a = rig.e();
    // The cell's address, written now that the locals are known: local 3.
    a.lea(GPR::RAX, AddrMode::M(GPR::RBP, 24));
    a.mov(a.symbolOperand(cache.target, GPR::RBX).disposed(0x38 + 8 * 7).as(Width::QWORD),
          GPR::RAX);
    a.push(0x5a5a);
    rig.meta().putStatic(field, K::CLASS);
    a.xor_(Register32::R14D, Register32::R14D);  // no exit code
    RunResult r = rig.run({}, 0, {0, 0, 0, 0});
    if (flag == 0) {
      EXPECT_EQ(r.exitCode, 0u);
      EXPECT_EQ(r.locals[3], 0x5a5au);
      EXPECT_EQ(r.leftoverBytes, 0);
    } else {
      uint64_t text;
      std::memcpy(&text, "Long int", 8);
      EXPECT_EQ(r.exitCode, text);
      EXPECT_EQ(r.locals[3], 0u);
    }
  }
}

// Type tests of a class known only by name on the processor: the generic
// entries answer from the reference (odd: an instance) and see the link
// symbol; instanceof replaces the reference with 0 or 1, checkcast leaves it
// on the operand stack (its entry would throw, here it returns).
TEST(RunLinkCache, InstanceOfReplacesCheckCastKeeps) {
  RigOptions o = realOptions();
  Target* link = nullptr;
  o.entryBody = [&link](RuntimeEntry entry, CodeEmitter& a) {
    if (entry != RuntimeEntry::VR_GenericInstanceof && entry != RuntimeEntry::VR_GenericCast) {
      return a.ret(0);
    }
    // RAX = (reference & 1) | 2 * (RDX is the link symbol), dirtied above
    // the byte for instanceof.
    a.mov(GPR::RAX, GPR::RCX);
    a.and_(GPR::RAX, 1);
    a.lea(GPR::R10, AddrMode::M(link->asmSymbol()));
    a.cmp(GPR::RDX, GPR::R10);
    auto* same = a.newLabel();
    a.jcc(qkrn::assembler::md::CC::NZ, same);
    a.or_(GPR::RAX, 2);
    a.bind(same);
    if (entry == RuntimeEntry::VR_GenericInstanceof) a.or_(GPR::RAX, 0x7f00);
    a.ret(0);
  };
  Rig rig(o);
  LinkCache cache(rig, 0);
  link = &cache.target;
  LinkClass far(K::CLASS, nullptr, &cache.target);
  CodeEmitter& a = rig.e();
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 0));
  rig.meta().instanceOf(far);
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 8));
  rig.meta().instanceOf(far);
  a.push(AddrMode::M(Width::QWORD, GPR::RBP, 8));
  rig.meta().checkCast(far);
  a.xor_(Register32::R14D, Register32::R14D);  // no exit code
  RunResult r = rig.run({}, 3, {0x1235, 0x1234});
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out[0], 0x1234u);  // checkcast: the reference stays
  EXPECT_EQ(r.out[1], 2u);       // even reference: not an instance (2: the link symbol seen)
  EXPECT_EQ(r.out[2], 3u);       // odd reference: an instance
  EXPECT_EQ(r.leftoverBytes, 0);
}

// Every refusal of the link-cache and by-index operations, with its text.
TEST(LinkRefusals, EachFailsWithItsText) {
  struct Case {
    const char* name;
    std::function<void(World&)> emit;
    std::string text;
  };
  std::vector<Case> cases{
      {"member kind 0", [](World& w) { w.rig.meta().loadLinkCell(w.farField, 0, 1, GPR::RBX); },
       "should not reach here (extra information: link-cache member kind 0)"},
      {"member kind 9", [](World& w) { w.rig.meta().loadLinkCell(w.farField, 9, 1, GPR::RBX); },
       "should not reach here (extra information: link-cache member kind 9)"},
      {"unknown state",
       [](World& w) {
         w.ref(3, 7).field_ = &w.farField;
         w.rig.checks().getField(3);
       },
       "should not reach here (extra information: constant-pool reference state 7)"},
      {"unknown invoke state",
       [](World& w) {
         w.ref(3, 0).method_ = &w.method;
         w.rig.callLowering().invokeSpecialByIndex(3);
       },
       "should not reach here (extra information: constant-pool reference state 0)"},
      {"indirect call of a managed callee with forced short interfaces",
       [](World& w) {
         w.method.kindOfCall = CallKind::INDIRECT_CALL;
         w.method.forcedShort = true;
         w.rig.callLowering().invokeStatic(w.method, w.near);
       },
       "QX fatal error: invoke managed method with forced short interfaces: demo.Far.m"},
      {"indirect call of an unmanaged callee passing long interfaces",
       [](World& w) {
         w.method.kindOfCall = CallKind::INDIRECT_CALL;
         w.method.convention = CC::C;
         w.method.longInterfaces = true;
         w.rig.callLowering().invokeStatic(w.method, w.near);
       },
       "QX fatal error: invoke unmanaged method with interface/absent arguments: demo.Far.m"},
      {"signature-polymorphic kind",
       [](World& w) {
         auto& lowering = dynamic_cast<Amd64CallLowering&>(w.rig.callLowering());
         lowering.invokeSignaturePolymorphic(6, MethodHandleKind::NONE);
       },
       "Unexpected signature polymorphic intrinsic NONE"},
      {"unsupported throw",
       [](World& w) {
         w.ref(3, kFailed).error = {RuntimeEntry::VR_NEW, "x"};
         w.rig.checks().getStatic(3);
       },
       "Unsupported throw proc: VR_NEW"},
      {"class without a link symbol",
       [](World& w) {
         w.ref(3, kRun).field_ = &w.nearField;
         w.rig.checks().getStatic(3);
       },
       "assert at src/be_386/MetaAccessEmitter:"},
  };
  for (const Case& c : cases) {
    Rig rig(realOptions());
    World w(rig);
    std::string message = "(none)";
    try {
      c.emit(w);
    } catch (const u::CompilerException& e) {
      message = e.what();
    }
    EXPECT_EQ(message.substr(0, c.text.size()), c.text) << c.name;
  }
}

// checkcast of a class the compiler cannot use, in unmanaged code: the
// report of the inaccessible class, for both states.
TEST(LinkRefusals, UnmanagedCastToAnInaccessibleClassIsReported) {
  for (int32_t state : {kRun, kFailed}) {
    RigOptions o = realOptions();
    o.convention = CC::UNMANAGED;
    Rig rig(o);
    World w(rig);
    w.ref(2, state).class_ = &w.far;
    rig.checks().checkCast(2);
    ASSERT_EQ(rig.record().dataTables().size(), 1u) << state;
    auto bytes = rig.record().dataTables()[0]->segment->bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              std::string("QX Fatal Error: unmanaged cast to inaccessible class (method "
                          "demo.Sample.run)") +
                  '\0');
    EXPECT_EQ(rig.entriesUsed(), std::vector<RuntimeEntry>{RuntimeEntry::VR_FatalError});
  }
}

// The method descriptor's concrete operations over its queries.
TEST(MethodDescriptor, ConcreteOperations) {
  LinkClass intClass(K::INT, nullptr, nullptr);
  LinkClass refClass(K::CLASS, nullptr, nullptr);
  LinkMethod m;
  m.classes = {&refClass, &intClass};
  EXPECT_EQ(m.parameterKind(0), K::CLASS);
  EXPECT_EQ(m.parameterKind(1), K::INT);
  EXPECT_EQ(m.argumentWords(), 2);

  // A GC transition: a GC-aware caller and a callee that is a GC point.
  struct Gc {
    CC caller;
    bool gcPoint;
    bool expected;
  };
  for (Gc g : std::vector<Gc>{{CC::GCAWARE, true, true},
                              {CC::GCAWARE, false, false},
                              {CC::MANAGED, true, true},
                              {CC::RTCALL, false, false},
                              {CC::UNMANAGED, true, false},
                              {CC::C, true, false}}) {
    LinkMethod caller;
    caller.convention = g.caller;
    LinkMethod callee;
    callee.gcPoint = g.gcPoint;
    EXPECT_EQ(caller.needsGcTransition(callee), g.expected) << nameOf(g.caller);
  }

  for (auto [kind, indirect, toManaged, callToManaged] :
       std::vector<std::tuple<CallKind, bool, bool, bool>>{
           {CallKind::NORMAL, false, false, false},
           {CallKind::INDIRECT_CALL, true, false, false},
           {CallKind::INDIRECT_CALL_TO_MANAGED, false, true, false},
           {CallKind::CALL_TO_MANAGED, false, false, true}}) {
    LinkMethod c;
    c.kindOfCall = kind;
    EXPECT_EQ(c.isIndirectCall(), indirect) << nameOf(kind);
    EXPECT_EQ(c.isIndirectCallToManaged(), toManaged) << nameOf(kind);
    EXPECT_EQ(c.isCallToManaged(), callToManaged) << nameOf(kind);
  }
}

// The long-interface parameter test (never the receiver) and the words of
// a signature from a first parameter on.
TEST(MethodDescriptor, LongInterfaceParametersAndSignatureWords) {
  LinkMethod m;
  m.kinds = {K::INTERFACE, K::INTERFACE, K::LONG, K::INT, K::DOUBLE};
  m.staticMethod = false;
  m.longInterfaces = true;
  EXPECT_FALSE(CallLowering::isLongInterfaceParameter(m, 0));  // the receiver
  EXPECT_TRUE(CallLowering::isLongInterfaceParameter(m, 1));
  EXPECT_FALSE(CallLowering::isLongInterfaceParameter(m, 2));
  m.staticMethod = true;
  EXPECT_TRUE(CallLowering::isLongInterfaceParameter(m, 0));
  m.longInterfaces = false;
  EXPECT_FALSE(CallLowering::isLongInterfaceParameter(m, 1));

  EXPECT_EQ(CallLowering::signatureWords(m), 7);
  EXPECT_EQ(CallLowering::signatureWords(m, 2), 5);
  EXPECT_EQ(CallLowering::signatureWords(m, 5), 0);
}

// The dialect check of an indirect call's callee: the two refusals with
// their texts (not assertions: always raised), and the forms that pass.
TEST(MethodDescriptor, DialectCheck) {
  struct Case {
    CC convention;
    bool forcedShort;
    bool longInterfaces;
    std::string text;  // empty: passes
  };
  std::vector<Case> cases{
      {CC::MANAGED, true, false,
       "QX fatal error: invoke managed method with forced short interfaces: demo.Far.m"},
      {CC::MANAGED, false, true, ""},
      {CC::MANAGED, false, false, ""},
      {CC::C, false, true,
       "QX fatal error: invoke unmanaged method with interface/absent arguments: demo.Far.m"},
      {CC::UNMANAGED, true, false,
       "QX fatal error: invoke unmanaged method with interface/absent arguments: demo.Far.m"},
      {CC::UNMANAGED, false, false, ""},
  };
  for (const Case& c : cases) {
    LinkMethod m;
    m.convention = c.convention;
    m.forcedShort = c.forcedShort;
    m.longInterfaces = c.longInterfaces;
    std::string text;
    try {
      m.checkDialectArguments("invoke");
    } catch (const u::InternalError& e) {
      text = e.what();
    }
    EXPECT_EQ(text, c.text) << nameOf(c.convention);
  }
}

// The per-method record: segments in creation order, the one-time label
// map, the pending variadic kinds taken once; the operand-count's text.
TEST(MethodRecord, SegmentsLabelsAndPendingKinds) {
  LinkMethod m;
  MethodCompilationRecord record(m);
  EXPECT_TRUE(record.segments().empty());
  auto& first = record.newSegment(16);
  auto& second = record.newSegment(0);
  ASSERT_EQ(record.segments().size(), 2u);
  EXPECT_EQ(record.segments()[0].get(), &first);
  EXPECT_EQ(record.segments()[1].get(), &second);

  EXPECT_THROW(record.labelMap(), u::InternalError);
  qkrn::assembler::bytes::ByteEmitter emitter(
      fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  record.setLabels(std::make_unique<u::BytecodeLabels>(&emitter, 8));
  EXPECT_EQ(&record.labelMap(), record.labels());
  EXPECT_THROW(record.setLabels(std::make_unique<u::BytecodeLabels>(&emitter, 8)),
               u::InternalError);

  EXPECT_FALSE(record.hasPendingVariadicKinds());
  record.setPendingVariadicKinds({K::DOUBLE, K::FLOAT});
  EXPECT_TRUE(record.hasPendingVariadicKinds());
  EXPECT_THROW(record.setPendingVariadicKinds({K::INT}), u::InternalError);
  auto taken = record.takePendingVariadicKinds();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, (std::vector<K>{K::DOUBLE, K::FLOAT}));
  EXPECT_FALSE(record.takePendingVariadicKinds().has_value());
  EXPECT_FALSE(record.hasPendingVariadicKinds());

  EXPECT_EQ(u::VarArgCount(3).toString(), "varargs<3>");
  EXPECT_EQ(u::VarArgCount(3).count(), 3);
}

// The managed transition around a call-list record at rbp + k.
std::string enterManaged(int32_t k) {
  auto at = [k](int32_t i) { return "[rbp" + std::to_string(k + i) + "]"; };
  return "mov rcx, qword ptr [r15+0x60]\nmov qword ptr " + at(0) +
         ", rcx\nmov rcx, qword ptr [r15+0x68]\nmov qword ptr " + at(8) +
         ", rcx\nmov rcx, qword ptr [r15+0x70]\nmov qword ptr " + at(16) +
         ", rcx\nmov qword ptr [r15+0x60], 0\nlea rcx, " + at(0) +
         "\nmov qword ptr [r15+0x70], rcx\nmov r13, rbp\nxor rbp, rbp\n";
}

std::string leaveManaged(int32_t k) {
  auto at = [k](int32_t i) { return "[rbp" + std::to_string(k + i) + "]"; };
  return "mov rbp, r13\nmov rcx, qword ptr " + at(0) + "\nmov qword ptr [r15+0x60], rcx\n" +
         "mov rcx, qword ptr " + at(8) + "\nmov qword ptr [r15+0x68], rcx\n" +
         "mov rcx, qword ptr " + at(16) + "\nmov qword ptr [r15+0x70], rcx\n";
}

// Compares what `emit` adds after a prologue with GNU as on `expected`
// placed after as many filler bytes.
void expectAfterPrologue(Rig& rig, const std::function<std::string(World&, int32_t)>& emit) {
  World w(rig);
  rig.frame().prologue(true, false, true);
  const auto start = static_cast<size_t>(rig.e().getCurrentPosition());
  const std::string expected = emit(w, rig.frame().callListRecordOffset());
  std::vector<uint8_t> ours = rig.bytes();
  std::string source = ".fill " + std::to_string(start) + ", 1, 0x90\n" + expected +
                       Rig::dataText() + entriesText(rig);
  std::vector<uint8_t> theirs = gasAmd64().assemble(source).bytes;
  ASSERT_GE(theirs.size(), start);
  EXPECT_EQ(hexBytes({ours.begin() + static_cast<int64_t>(start), ours.end()}),
            hexBytes({theirs.begin() + static_cast<int64_t>(start), theirs.end()}))
      << source;
}

// A managed method called from unmanaged code: the thread record above the
// arguments goes to R15, the transition is made, the delegate's class is
// prepared unless its modifiers say so (RCX kept across the entry), a
// pending exception skips the call and drops the arguments and the two
// words above them; R15 is cleared after.
TEST(ManagedCalls, CallToManagedPreparesTheDelegatesClass) {
  RigOptions o = realOptions();
  o.convention = CC::UNMANAGED;
  Rig rig(o);
  expectAfterPrologue(rig, [](World& w, int32_t k) {
    static LinkMethod target;
    target = LinkMethod();
    target.kinds = {K::INT};
    target.result = K::INT;
    target.owner = &w.near;
    target.target = &w.callee;
    LinkMethod m;
    m.kinds = {K::INT};
    m.result = K::INT;
    m.kindOfCall = CallKind::CALL_TO_MANAGED;
    m.delegate = &target;
    w.rig.callLowering().invokeStatic(m, w.near);
    w.bindCallee();
    return "mov r15, qword ptr [rsp+8]\n" + enterManaged(k) +
           "lea rcx, [rip+slot]\ntest dword ptr [rcx+0x70], 0x20000000\n{disp32} jnz ready\n"
           "push rcx\n" +
           call("VR_PrepareType") +
           "pop rcx\ncmp qword ptr [r15+8], 0\n{disp32} jz ready\nadd rsp, 24\npush rax\n"
           "{disp32} jmp done\nready:\n" +
           kStart + "mov ecx, dword ptr [r14]\nadd r14, 8\n" + kClear +
           "call callee\nadd r14, 16\nmov rsp, r14\n"
           "push rax\ndone:\n" +
           leaveManaged(k) + "mov r15, 0\ncallee: ret\n";
  });
}

// A managed method called from unmanaged code through an address: the
// target and the thread record lie under the arguments (both two-slot
// words); the call consumes all of them, the target is read from under the
// new top.
TEST(ManagedCalls, IndirectCallToManagedReadsTargetAndThreadUnderTheArguments) {
  RigOptions o = realOptions();
  o.convention = CC::UNMANAGED;
  Rig rig(o);
  expectAfterPrologue(rig, [](World& w, int32_t k) {
    LinkMethod m;
    m.kinds = {K::LONG, K::LONG, K::INT};
    m.kindOfCall = CallKind::INDIRECT_CALL_TO_MANAGED;
    w.rig.callLowering().invokeStatic(m, w.near);
    return "mov r15, qword ptr [rsp+8]\n" + enterManaged(k) + kStart +
           "mov ecx, dword ptr [r14]\nadd r14, 40\nmov r11, qword ptr [r14-16]\n" + kClear +
           "call r11\nmov rsp, r14\n" + leaveManaged(k) + "mov r15, 0\n";
  });
}

// The managed-transition, indirect and unchecked calls, in the table of
// templates.
std::vector<Template> uncheckedTemplates() {
  std::vector<Template> t;
  // An indirect call: the target address (a long under the arguments) is
  // consumed with them and called through R11.
  t.push_back({"IndirectCallConsumesTheTarget",
               [](World& w) {
                 LinkMethod m;
                 m.kinds = {K::LONG, K::INT, K::DOUBLE};
                 m.result = K::INT;
                 m.kindOfCall = CallKind::INDIRECT_CALL;
                 w.rig.callLowering().invokeStatic(m, w.near);
               },
               kStart +
                   "mov ecx, dword ptr [r14+16]\nmovsd xmm0, qword ptr [r14]\nadd r14, 40\n"
                   "mov r11, qword ptr [r14-16]\n" +
                   kClear + "call r11\nmov rsp, r14\npush rax\n"});
  // A static real target is called directly.
  t.push_back({"StaticTargetDirectly",
               [](World& w) {
                 static LinkMethod target;
                 target = LinkMethod();
                 target.kinds = {K::INT};
                 target.result = K::INT;
                 target.target = &w.callee;
                 LinkMethod m;
                 m.kindOfCall = CallKind::UNCHECKED_CALL;
                 m.real = &target;
                 w.rig.callLowering().invokeStatic(m, w.near);
                 w.bindCallee();
               },
               kStart + "mov ecx, dword ptr [r14]\nadd r14, 8\n" + kClear +
                   "call callee\nmov rsp, r14\n"
                   "push rax\ncallee: ret\n"});
  // A table-dispatched instance target of a class: the vtable call.
  t.push_back({"VirtualTargetThroughTheTable",
               [](World& w) {
                 static LinkMethod target;
                 target = LinkMethod();
                 target.kinds = {K::CLASS};
                 target.staticMethod = false;
                 target.tableSlot = true;
                 target.offset = 0x140;
                 target.owner = &w.near;
                 LinkMethod m;
                 m.kindOfCall = CallKind::UNCHECKED_CALL;
                 m.real = &target;
                 w.rig.callLowering().invokeVirtual(m, w.near);
               },
               kStart + "mov rcx, qword ptr [r14]\nadd r14, 8\n" + kClear + nullCheck("rcx") +
                   "mov r11, qword ptr [rcx-9]\ncall qword ptr [r11+0x140]\nmov rsp, r14\n"});
  // An unchecked constructor call: the new reference twice under the
  // moved arguments (receiver and value), then the constructor's call.
  t.push_back({"NewMovesTheArgumentsOverTheReference",
               [](World& w) {
                 static LinkMethod constructor;
                 constructor = LinkMethod();
                 constructor.kinds = {K::CLASS, K::INT, K::LONG};
                 constructor.staticMethod = false;
                 constructor.constructor = true;
                 constructor.owner = &w.near;
                 constructor.target = &w.callee;
                 LinkMethod m;
                 m.kinds = {K::INT, K::LONG};
                 m.kindOfCall = CallKind::UNCHECKED_NEW;
                 m.constructorOf = &constructor;
                 w.rig.callLowering().invokeStatic(m, w.near);
                 w.bindCallee();
               },
               kStart + "lea rcx, [rip+slot]\n" + kClear +
                   "call rt_VR_NEW\nmov rsp, r14\npush rax\n"
                   "mov rax, qword ptr [rsp]\npush rax\n"
                   "mov rbx, qword ptr [rsp+16]\nmov qword ptr [rsp], rbx\n"
                   "mov rbx, qword ptr [rsp+24]\nmov qword ptr [rsp+8], rbx\n"
                   "mov rbx, qword ptr [rsp+32]\nmov qword ptr [rsp+16], rbx\n"
                   "mov qword ptr [rsp+24], rax\nmov qword ptr [rsp+32], rax\n" +
                   kStart +
                   "mov rcx, qword ptr [r14+24]\nmov edx, dword ptr [r14+16]\n"
                   "mov r8, qword ptr [r14]\nadd r14, 32\n" +
                   kClear + nullCheck("rcx") + "call callee\nmov rsp, r14\ncallee: ret\n"});
  // Without arguments the reference is duplicated.
  t.push_back({"NewWithoutArgumentsDuplicatesTheReference",
               [](World& w) {
                 static LinkMethod constructor;
                 constructor = LinkMethod();
                 constructor.kinds = {K::CLASS};
                 constructor.staticMethod = false;
                 constructor.constructor = true;
                 constructor.owner = &w.near;
                 constructor.target = &w.callee;
                 LinkMethod m;
                 m.kindOfCall = CallKind::UNCHECKED_NEW;
                 m.constructorOf = &constructor;
                 w.rig.callLowering().invokeStatic(m, w.near);
                 w.bindCallee();
               },
               kStart + "lea rcx, [rip+slot]\n" + kClear +
                   "call rt_VR_NEW\nmov rsp, r14\npush rax\n"
                   "push qword ptr [rsp]\n" +
                   kStart + "mov rcx, qword ptr [r14]\nadd r14, 8\n" + kClear + nullCheck("rcx") +
                   "call callee\nmov rsp, r14\ncallee: ret\n"});
  return t;
}

std::vector<Template> allTemplates() {
  std::vector<Template> t = templates();
  for (Template& u : uncheckedTemplates()) t.push_back(std::move(u));
  return t;
}

INSTANTIATE_TEST_SUITE_P(Link, LinkTemplates, ::testing::ValuesIn(allTemplates()),
                         [](const ::testing::TestParamInfo<Template>& i) {
                           return std::string(i.param.name) + "_" + std::to_string(i.index);
                         });

// A constructor target that does not take the receiver besides the
// method's parameters is refused with its text.
TEST(ManagedCalls, UncheckedNewNeedsTheExtraReceiver) {
  Rig rig(realOptions());
  World w(rig);
  LinkMethod constructor;
  constructor.kinds = {K::CLASS, K::INT};
  constructor.staticMethod = false;
  constructor.constructor = true;
  constructor.owner = &w.near;
  LinkMethod m;
  m.kinds = {K::INT, K::INT};
  m.kindOfCall = CallKind::UNCHECKED_NEW;
  m.constructorOf = &constructor;
  std::string message;
  try {
    rig.callLowering().invokeStatic(m, w.near);
  } catch (const u::InternalError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "target method should have one extra param - this");
}
}  // namespace
}  // namespace qjit::be386::testing::link

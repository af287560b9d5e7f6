#include "tests/compiler/testing/ModelFixture.h"

#include <filesystem>
#include <stdexcept>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/known/KnownNames.h"
#include "compiler/u/JitRtIntfModule.h"

namespace qjit::testing {

using fe::NameTable;

ClassBuilder::ClassBuilder(ModelFixture& fixture, std::string name) : fixture_(fixture) {
  file_.name = std::move(name);
  file_.access = 0x21;  // public super
  // The root class is the one class built without a superclass; an empty name makes the later step
  // skip it.
  file_.superName = file_.name == "java/lang/Object" ? "" : "java/lang/Object";
}

ClassBuilder& ClassBuilder::extends(std::string superName) {
  file_.superName = std::move(superName);
  return *this;
}
ClassBuilder& ClassBuilder::implements(std::string interfaceName) {
  file_.interfaces.push_back(std::move(interfaceName));
  return *this;
}
ClassBuilder& ClassBuilder::access(uint16_t flags) {
  file_.access = flags;
  return *this;
}
ClassBuilder& ClassBuilder::field(std::string name, std::string descriptor, uint16_t access) {
  file_.fields.push_back({access, std::move(name), std::move(descriptor)});
  return *this;
}
ClassBuilder& ClassBuilder::method(std::string name, std::string descriptor, uint16_t access) {
  file_.methods.push_back({access, std::move(name), std::move(descriptor)});
  return *this;
}
ClassBuilder& ClassBuilder::loader(int32_t id) {
  loader_ = id;
  return *this;
}
// The definition reaches the fixture only here, so a builder kept in a named variable defines
// nothing until its scope ends. An unnamed one does so at the end of its full expression.
ClassBuilder::~ClassBuilder() {
  fixture_.define(file_, loader_);
}

// Handles one group per call, the first that matches in the order members, objects, name and
// header, host class. A mask with both members and host class runs just the members step and
// leaves the host class pending.
void PartCompleter::complete(fe::JClass* cls, uint32_t mask) {
  uint32_t group;
  if ((mask & kMembers) != 0) {
    group = kMembers;
  } else if ((mask & kObjects) != 0) {
    group = kObjects;
  } else if ((mask & kNameAndHeader) != 0) {
    group = kNameAndHeader;
  } else if ((mask & kHostClass) != 0) {
    group = kHostClass;
  } else {
    u::Assert::failAt("src/u/qcJIT", 515);
  }
  // The depth is logged before it is raised, so a completion started inside another one is logged
  // one deeper than its parent.
  calls_.push_back({cls->className().str(), group, depth_});
  // Cleared before the step runs, so that code inside the step does not find this group still
  // pending.
  cls->removePending(group);
  ++depth_;
  // A destructor lowers the depth again even when the step throws.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  if (group == kHostClass) {
    if (steps_.resolveHostClass) steps_.resolveHostClass(cls);
  } else {
    steps_.completeClass(cls, group == kMembers);
  }
}

ModelFixture::ModelFixture(bool readOptions)
    : completer_(PartCompleter::Steps{[this](fe::JClass* cls, bool) { make(cls); }, {}}) {
  // The object model's start ends with the well-known names registry's, as
  // in the compiler's entry.
  known::KnownNames::install();
  // The class-file reader, through which the fixture reads its classes, sets
  // itself up before the request's name table.
  fe_jbc::JavaClassParser::init();
  // The arena begins before the name table is created and is released after that table is dropped,
  // as the last act of the destructor.
  fe::RequestArena::current().begin();
  NameTable::init();
  NameTable::loadWellKnown();
  options_ = u::qmConfig::newStore();
  fe::pcNum::init();
  fe::pcO::init();
  fe::pcK::setHooks(&hooks_);
  fe::pcNum::setUp();
  fe::pcK::initStdTypes();
  fe::pcO::resetTables();
  fe::pcO::prepareCompilation(this);
  fe::pcK::newEpoch();
  fe::pcO::setResolver(this);
  // The fixture itself is the provider, so questions about a class handle come back to
  // getClassloaderID and getID below.
  u::JIT_RT_intfModule::setRequest(this, nullptr, 0);
  u::CompilerEnv::init();
  u::CompilerEnv::setSink(this);
  if (readOptions) fe::pcO::readOptions();
  known::KnownNames::initFromOptions();
}

// The environment, sink and request are detached first, since the last two point at this object.
ModelFixture::~ModelFixture() {
  fe::pcO::switchEnvironment(nullptr);
  u::CompilerEnv::setSink(nullptr);
  u::JIT_RT_intfModule::setRequest(nullptr, nullptr, 0);
  // The driver's end-of-request order.
  fe::pcK::clearExts();
  fe::pcO::resetFormClassTable();
  fe::pcO::reset();
  known::KnownNames::resetCaches();
  fe::pcK::dropObjectTable();
  fe::pcK::dropStdTypes();
  fe::pcK::setHooks(nullptr);
  NameTable::dropTable();
  fe::RequestArena::current().release();
}

// A second definition of a name replaces the first, but has no effect on a class already declared,
// because get looks there first.
void ModelFixture::define(const ClassFile& file, int32_t loader) {
  definitions_[file.name] = {file, loader};
}

// The requested level is ignored; whether a class is made at once depends on the fixture's own
// level_.
fe::JClass* ModelFixture::resolve(const fe::Name& className, int32_t) {
  return get(className.str());
}

fe::JClass* ModelFixture::get(const std::string& name) {
  auto found = declared_.find(name);
  if (found != declared_.end()) return found->second;
  auto def = definitions_.find(name);
  if (def != definitions_.end()) return declare(def->second.first, def->second.second);
  for (const std::string& dir : classDirs_) {
    std::filesystem::path path = std::filesystem::path(dir) / (name + ".class");
    if (std::filesystem::exists(path)) return declare(readClassFileAt(path.string()), 2);
  }
  ClassFile standIn;
  standIn.name = name;
  standIn.access = 0x21;
  if (name == "java/lang/Object") {
    // The flags add up as in a class file: 0x111 is public, final and native (0x1 + 0x10 + 0x100),
    // and 0x10A is private, static and native (0x2 + 0x8 + 0x100).
    standIn.methods = {{0x1, "<init>", "()V"},
                       {0x111, "getClass", "()Ljava/lang/Class;"},
                       {0x111, "notify", "()V"},
                       {0x111, "notifyAll", "()V"},
                       {0x111, "wait", "(J)V"},
                       {0x11, "wait", "()V"},
                       {0x11, "wait", "(JI)V"},
                       {0x101, "hashCode", "()I"},
                       {0x1, "equals", "(Ljava/lang/Object;)Z"},
                       {0x1, "toString", "()Ljava/lang/String;"},
                       {0x104, "clone", "()Ljava/lang/Object;"},
                       {0x4, "finalize", "()V"},
                       {0x10A, "registerNatives", "()V"}};
  } else {
    standIn.superName = "java/lang/Object";
  }
  // The slash matters: java/util/List gets loader 0, while javax/a/B gets 2.
  return declare(standIn, name.rfind("java/", 0) == 0 ? 0 : 2);
}

fe::IRSimpleName* ModelFixture::loaderName(const std::string& name, int32_t loader) {
  // Ids start at 1, as the size is read before the new handle is added. Each handle is allocated
  // on its own so its address stays valid when the vector grows. A repeated call for one name
  // gives a new handle and id.
  handles_.push_back(
      std::make_unique<Handle>(Handle{loader, static_cast<int32_t>(handles_.size()) + 1}));
  auto* handle = reinterpret_cast<const u::ClassHandle*>(handles_.back().get());
  return fe::pcNames::newLoaderName(NameTable::intern(name), handle);
}

fe::JClass* ModelFixture::declare(const ClassFile& file, int32_t loader) {
  int32_t saved = fe::pcK::currentNumber();
  // The mask drops the super bit 0x20 among others, and bit 20 is then set: access 0x21 becomes
  // 0x100001. The unmasked access is passed separately.
  uint32_t flags2 = (file.access & 0x761Fu) | (1u << 20);
  fe::JClass* cls = fe::pcO::newClass(loaderName(file.name, loader), flags2, file.access, 0);
  // Both tables are filled before make, which looks the class up in unmade_ and may come back to
  // this name through a superclass or interface.
  declared_[file.name] = cls;
  unmade_[cls] = file;
  if (level_ >= 2) {
    cls->setCompleter(&completer_);
    cls->addPending(PartCompleter::kDeclaredOnly);
  } else {
    make(cls);
  }
  fe::pcK::setCurrentNumber(saved);
  return cls;
}

void ModelFixture::make(fe::JClass* cls) {
  auto it = unmade_.find(cls);
  if (it == unmade_.end()) return;
  // The description is moved out and its entry erased before other classes are resolved, so a
  // nested call for this class finds nothing left to do.
  const ClassFile file = std::move(it->second);
  unmade_.erase(it);
  int32_t saved = fe::pcK::currentNumber();
  int32_t n = cls->number;
  // An interface has no superclass in the object model.
  if (!file.superName.empty() && (file.access & 0x200) == 0) {
    fe::JClass* super = get(file.superName);
    // As a class loader does, check that the superclass is a class: this
    // reads its header, which at level 2 makes it, inside this step.
    if (super->isInterface()) {
      throw std::runtime_error(file.name + ": superclass " + file.superName + " is an interface");
    }
    cls->addRef41(super);
  }
  std::vector<fe::JClass*> interfaces;
  for (const std::string& i : file.interfaces) interfaces.push_back(get(i));
  cls->addRefs(interfaces);
  // Resolving the superclass and interfaces may have made other classes, so this class's number is
  // set only now, just before its members are added.
  fe::pcK::setCurrentNumber(n);
  for (const ClassFileMember& f : file.fields) {
    cls->addField(NameTable::intern(f.name), NameTable::intern(f.descriptor), f.access);
  }
  for (const ClassFileMember& m : file.methods) {
    cls->addMethod(NameTable::intern(m.name), NameTable::intern(m.descriptor), m.access);
  }
  fe::Numerate::completeMembers(cls);
  fe::pcK::setCurrentNumber(saved);
}

// Numbering is a separate step that get does not perform.
fe::JClass* ModelFixture::numbered(const std::string& name) {
  fe::JClass* cls = get(name);
  fe::Numerate::numberClass(cls);
  return cls;
}

fe::JMethod* ModelFixture::method(const std::string& cls, const std::string& name,
                                  const std::string& desc) {
  return get(cls)->findMethod(NameTable::intern(name), NameTable::intern(desc));
}

fe::JVarMember* ModelFixture::field(const std::string& cls, const std::string& name,
                                    const std::string& desc) {
  return get(cls)->findField(NameTable::intern(name), NameTable::intern(desc));
}

int32_t ModelFixture::getClassloaderID(ClassRef cls) {
  // Undoes the cast in loaderName, so the reference must be a handle made there.
  return reinterpret_cast<const Handle*>(cls)->loader;
}

int32_t ModelFixture::getID(ClassRef cls) {
  return reinterpret_cast<const Handle*>(cls)->id;
}

// Writes the kind and number, then the arguments separated by spaces: kind e, number 12, name a/B
// and integer 3 give "e12 a/B 3". An argument of another type adds just its space.
void ModelFixture::report(const u::SourcePos&, char kind, const std::string&,
                          std::span<const u::FormatArg> args, int32_t number) {
  std::string text = std::string(1, kind) + std::to_string(number);
  for (const u::FormatArg& a : args) {
    text += " ";
    if (a.value.index() == 0) text += std::get<fe::Name>(a.value).str();
    if (a.value.index() == 1) text += std::to_string(std::get<int32_t>(a.value));
  }
  reports_.push_back(text);
}

}  // namespace qjit::testing

namespace qjit::testing {

// Reuses report with kind a, then widens that first letter, so number 515 is kept as "abort515".
// It never returns: the exception ends the compilation after the text is stored.
void ModelFixture::fault(const u::SourcePos& pos, int32_t number,
                         std::span<const u::FormatArg> args) {
  report(pos, 'a', "", args, number);
  reports_.back().replace(0, 1, "abort");
  throw u::CompilerFailure(nullptr, "compilation aborted");
}

}  // namespace qjit::testing

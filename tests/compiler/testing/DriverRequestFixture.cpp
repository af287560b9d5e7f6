/*
 * Runs one compile request through the driver on top of the fake kernel. Construction installs the
 * back end, passes the kernel's side to the driver through static setters and initialises it. The
 * first lookup then compiles a tiny class built in memory, whose number becomes the context of
 * later lookups by get. All of this state lives outside the object, so the destructor undoes it in
 * a fixed order: finish, then the request, then the back end.
 */
#include "tests/compiler/testing/DriverRequestFixture.h"

#include <stdexcept>

#include "compiler/base/CompilerErrors.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/TypeInfoCalls.h"

namespace qjit::testing {

namespace {

// The fixture's own first class: public, extending java/lang/Object, with
// no members.
std::vector<uint8_t> contextClassFile() {
  std::vector<uint8_t> b;
  auto u1 = [&b](uint32_t v) { b.push_back(static_cast<uint8_t>(v)); };
  // Class files are big-endian, so the high byte goes first: 52 is written as 00 34.
  auto u2 = [&](uint32_t v) {
    u1(v >> 8);
    u1(v & 0xff);
  };
  auto utf8 = [&](const std::string& text) {
    u1(1);
    u2(static_cast<uint32_t>(text.size()));
    for (char c : text) u1(static_cast<uint8_t>(c));
  };
  for (uint32_t v : {0xCAu, 0xFEu, 0xBAu, 0xBEu}) u1(v);
  u2(0);
  u2(52);
  // The count is one more than the highest slot, because slot 0 is never stored: four entries give
  // 5.
  u2(5);  // pool: 1 this name, 2 this, 3 super name, 4 super
  utf8(DriverRequestFixture::kContextClass);
  u1(7);
  u2(1);
  utf8("java/lang/Object");
  u1(7);
  u2(3);
  // 0x21 is public (0x01) plus super (0x20). The two values after it are the slots of the Class
  // entries, not of their names.
  u2(0x21);
  u2(2);
  u2(4);
  for (int i = 0; i < 4; ++i) u2(0);  // interfaces, fields, methods, attributes
  return b;
}

}  // namespace

DriverRequestFixture::DriverRequestFixture() {
  u::qcJIT::setBackEnd(&backEnd_);
  u::JIT_RT_intfModule::init();
  u::JIT_RT_intfModule::setRequest(&request_.provider, &request_.output,
                                   request_.heap.arguments(request_.arguments));
  u::LastFailure::clear();
  u::qcJIT::setUp();
  if (!u::qcJIT::Initialize("fixture-request")) {
    // No destructor runs for an object whose constructor throws, so the request is finished here.
    u::qcJIT::finish();
    throw std::runtime_error("qcJIT.Initialize failed: " + u::qcJIT::errorText());
  }
  initialised_ = true;
  request_.provider.addClass(kContextClass, contextClassFile());
}

DriverRequestFixture::~DriverRequestFixture() {
  if (initialised_) u::qcJIT::finish();
  u::JIT_RT_intfModule::setRequest(nullptr, nullptr, 0);
  u::qcJIT::setBackEnd(nullptr);
}

u::OptionStore& DriverRequestFixture::options() {
  u::OptionStore* store = u::CompilerEnv::store();
  if (store == nullptr) throw std::logic_error("no request open");
  return *store;
}

u::DriverDiagnostics& DriverRequestFixture::diagnostics() {
  u::DriverDiagnostics* sink = u::qcJIT::diagnostics();
  if (sink == nullptr) throw std::logic_error("no request open");
  return *sink;
}

void DriverRequestFixture::open() {
  if (context_ != nullptr) return;
  // The kernel passes its compiler-interface class with the request, when
  // the class path has one.
  request_.arguments.compilerInterfaceClass = request_.provider.classRef(kCompilerInterface);
  // The constructor passed the arguments before the interface class was set in them, so they are
  // passed again ahead of Compile.
  u::JIT_RT_intfModule::setRequest(&request_.provider, &request_.output,
                                   request_.heap.arguments(request_.arguments));
  const auto* handle = u::TypeInfoCalls::handle(request_.provider.classRef(kContextClass));
  if (!u::qcJIT::Compile(handle)) {
    throw std::runtime_error("qcJIT.Compile of the fixture's class failed: " +
                             u::qcJIT::errorText());
  }
  // The context is set last, so an open that threw earlier is tried again by the next lookup. The
  // name is built with the same handle that Compile received.
  context_ =
      fe::pcO::findClass(fe::pcNames::newLoaderName(fe::NameTable::intern(kContextClass), handle));
  if (context_ == nullptr) throw std::logic_error("the fixture's class was not declared");
}

fe::JClass* DriverRequestFixture::get(const std::string& name) {
  open();
  fe::pcK::setCurrentNumber(context_->number);
  return u::JitCompiler::makeObjects(fe::NameTable::intern(name), 0, false);
}

fe::JClass* DriverRequestFixture::find(const std::string& name) {
  open();
  return fe::pcO::findClass(loaderName(name));
}

// Searches the provider's call log for the exact text, so a/B does not match a logged a/BC. It
// does not open the request.
bool DriverRequestFixture::isDeclared(const std::string& name) const {
  for (const std::string& call : request_.provider.calls) {
    if (call == "getBytecode " + name) return true;
  }
  return false;
}

const u::ClassFileRecord* DriverRequestFixture::recordOf(fe::JClass* cls) {
  return static_cast<const u::ClassFileRecord*>(fe::ObjectModelAttrs::classFileOf(cls));
}

fe::IRSimpleName* DriverRequestFixture::loaderName(const std::string& name) {
  return fe::pcNames::newLoaderName(fe::NameTable::intern(name),
                                    u::TypeInfoCalls::handle(request_.provider.classRef(name)));
}

}  // namespace qjit::testing

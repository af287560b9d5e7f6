/*
 * Resolves class names by parsing class files and passing the records to the front end, over a
 * model fixture that owns the rest of the request. A lookup goes from the table of declared
 * classes to the bytes, then the parser, then a declaration; the objects are made at once or left
 * to the completer. Both routes end in make, which takes the class out of the unmade table so that
 * its objects are made once.
 */
#include "tests/compiler/testing/FrontEndFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "compiler/fe/NameTable.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"

namespace qjit::testing {

using fe_jbc::JavaClassParser;
using fe_jbc::jbcFront;

detail::FrontEndInit::FrontEndInit() {
  jbcFront::init();
}

// The model fixture's constructor registers itself as the resolver, so this one must register
// after it to take its place. The completer's single step makes the objects at level 2; no host
// class step is given.
FrontEndFixture::FrontEndFixture(bool readOptions)
    : model_(readOptions),
      completer_(PartCompleter::Steps{[this](fe::JClass* cls, bool) { make(cls, 2); }, {}}) {
  fe::pcO::setResolver(this);
  fe::ClassTrustQuery::install(this);
  jbcFront::declareOptions();
  jbcFront::readOptions();
}

// This body runs before the members are destroyed, so the front end and the parser are reset while
// the model's name table still exists.
FrontEndFixture::~FrontEndFixture() {
  fe::ClassTrustQuery::install(nullptr);
  jbcFront::resetRequest();
  JavaClassParser::resetRequest();
}

void FrontEndFixture::addClass(const std::string& name, std::vector<uint8_t> bytes) {
  classes_[name] = std::move(bytes);
}

bool FrontEndFixture::isTrustedClass(const fe::IRSimpleName* name) {
  return trusted_.count(name->nameString().str()) != 0;
}

fe::JClass* FrontEndFixture::get(const std::string& name) {
  return resolve(fe::NameTable::intern(name), 0);
}

const u::ClassFileRecord* FrontEndFixture::recordOf(fe::JClass* cls) const {
  auto it = records_.find(cls);
  return it == records_.end() ? nullptr : it->second;
}

// Bytes given by the test win over directories, which are tried in the order added; a file that
// can't be opened is passed over. Name a/B in directory d is d/a/B.class.
bool FrontEndFixture::findBytes(const std::string& name, std::vector<uint8_t>& bytes) const {
  auto given = classes_.find(name);
  if (given != classes_.end()) {
    bytes = given->second;
    return true;
  }
  for (const std::string& dir : classDirs_) {
    std::filesystem::path path = std::filesystem::path(dir) / (name + ".class");
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
  return false;
}

fe::JClass* FrontEndFixture::resolve(const fe::Name& className, int32_t level) {
  std::string name = className.str();
  auto found = declared_.find(name);
  // A repeated lookup ignores its level: a class left pending at level 2 is not made by a later
  // lookup at level 0.
  if (found != declared_.end()) return found->second;
  int32_t loader = name.rfind("java/", 0) == 0 ? 0 : 2;
  fe::IRSimpleName* loaderName = model_.loaderName(name, loader);
  std::vector<uint8_t> bytes;
  bool parsed = findBytes(name, bytes) &&
                JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()));
  order_.push_back(name);
  if (!parsed) {
    // No file clears the reader's last error, so the stub's message is the
    // class's name.
    if (bytes.empty()) JavaClassParser::clearLastError();
    fe::JClass* stub = jbcFront::declareClassStub(loaderName, false);
    declared_[name] = stub;
    return stub;
  }
  // The record is taken before any objects are made, since making them can resolve and parse
  // further classes.
  u::ClassFileRecord* record = JavaClassParser::current();
  fe::JClass* cls = jbcFront::declareClass(
      loaderName, jbcFront::innerClassFlags(*record, className), record->accessFlags, true);
  fe::ObjectModelAttrs::setClassFile(cls, record);
  cls->setObjFlag(0);
  // The class is entered before make runs, so a class file that refers back to its own class finds
  // this entry instead of declaring it twice.
  declared_[name] = cls;
  records_[cls] = record;
  unmade_[cls] = record;
  if (level <= 1 || eager_) {
    make(cls, level);
  } else {
    cls->setCompleter(&completer_);
    cls->addPending(PartCompleter::kDeclaredOnly);
  }
  return cls;
}

void FrontEndFixture::make(fe::JClass* cls, int32_t level) {
  auto it = unmade_.find(cls);
  if (it == unmade_.end()) return;
  const u::ClassFileRecord* record = it->second;
  // Erased before the objects are made, so a nested call for the same class returns at once.
  unmade_.erase(it);
  jbcFront::makeClassObjects(cls, *record, *this, level);
}

}  // namespace qjit::testing

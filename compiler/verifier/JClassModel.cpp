/*
 * Hands the verifier small integer ids for classes and answers its questions about them from the
 * compiler's class records. An id is an index into classes_: idOf enters a record on first use,
 * and loadClass resolves a name through the verified class, which the constructor enters first. A
 * name without a usable record still gets an id, with a null slot and its text kept in the absent
 * maps, so queries test for null before they touch a record.
 */
#include "compiler/verifier/JClassModel.h"

#include "compiler/base/NameTable.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/verifier/VerifyError.h"

namespace qjit::verifier {

namespace {

// Longer superclass chains than this are a cycle the loader let through.
constexpr int32_t kMaxChain = 1 << 16;

bool isPlaceholderRecord(fe::JClass* cls) {
  return cls->stateBits18or19();
}

}  // namespace

JClassModel::JClassModel(fe::JClass* cls) {
  // Must be the first entry: self() is the constant 0 and loadClass resolves through
  // classes_.front(), so cls must not be null.
  idOf(cls);
}

ClassId JClassModel::idOf(fe::JClass* cls) {
  if (cls == nullptr) return kNoClass;
  auto found = ids_.find(cls);
  if (found != ids_.end()) return found->second;
  // The id is the size before the push: 0 for the first class, 1 for the next. One record keeps
  // one id however often it is asked for.
  ClassId id = static_cast<ClassId>(classes_.size());
  classes_.push_back(cls);
  ids_.emplace(cls, id);
  return id;
}

fe::JClass* JClassModel::classOf(ClassId id) const {
  if (id < 0 || static_cast<size_t>(id) >= classes_.size()) return nullptr;
  return classes_[static_cast<size_t>(id)];
}

bool JClassModel::hasHeader(fe::JClass* cls) {
  // 0xD0000 covers state bits 16, 18 and 19. Bit 17, a failed verification, is left out, so such a
  // class still answers for its supertypes.
  return cls != nullptr && (cls->stateFlags() & 0xD0000u) == 0;
}

ClassId JClassModel::loadClass(std::string_view name) {
  if (name.empty() || name[0] == '[') return kNoClass;
  auto absent = absentIds_.find(std::string(name));
  if (absent != absentIds_.end()) return absent->second;
  fe::JClass* self = classes_.front();
  fe::JClass* cls = self->lookupNestedOrNone(fe::NameTable::intern(name), false);
  const fe::NodeTriple* body = cls != nullptr && cls->stateBit16() ? cls->classAttrBody() : nullptr;
  if (body != nullptr && body->code != fe::stdexc_NoClassDefFoundError) {
    VerifyError::classLoadFailed({body->code, body->message.str()});
  }
  if (cls == nullptr || cls->stateBit16()) {
    // No loader supplies the name: its checks wait for run time, where the
    // code that uses the class meets the missing class itself.
    ClassId id = static_cast<ClassId>(classes_.size());
    // The null slot keeps ids and vector indices in step; without it the next class entered would
    // get this same id.
    classes_.push_back(nullptr);
    absentNames_.emplace(id, std::string(name));
    absentIds_.emplace(std::string(name), id);
    return id;
  }
  return idOf(cls);
}

bool JClassModel::isInterface(ClassId id) {
  fe::JClass* cls = classOf(id);
  return hasHeader(cls) && cls->isInterface();
}

ClassId JClassModel::superclass(ClassId id) {
  fe::JClass* cls = classOf(id);
  if (!hasHeader(cls)) return kNoClass;
  return idOf(cls->superclass());
}

bool JClassModel::isPlaceholder(ClassId id) {
  fe::JClass* cls = classOf(id);
  return cls != nullptr ? isPlaceholderRecord(cls) : absentNames_.count(id) != 0;
}

bool JClassModel::isSubclassLoaded(ClassId id) {
  if (absentNames_.count(id) != 0) return true;
  fe::JClass* cls = classOf(id);
  for (int32_t steps = 0; cls != nullptr && steps < kMaxChain; ++steps) {
    // Tested before isOrdinary, so a placeholder that is not ordinary still gives true.
    if (isPlaceholderRecord(cls)) return true;
    if (!cls->isOrdinary()) return false;
    cls = cls->superclass();
  }
  return false;
}

std::string_view JClassModel::nameOf(ClassId id) {
  auto absent = absentNames_.find(id);
  // The view points into the map's own string, which stays put when later names are added, so it
  // lasts as long as the model.
  if (absent != absentNames_.end()) return absent->second;
  fe::JClass* cls = classOf(id);
  return cls == nullptr ? std::string_view() : cls->className().view();
}

std::vector<ClassId> JClassModel::interfacesOf(ClassId id) {
  std::vector<ClassId> out;
  fe::JClass* cls = classOf(id);
  if (!hasHeader(cls)) return out;
  for (fe::JClass* i : cls->superinterfaces()) out.push_back(idOf(i));
  return out;
}

VerifierClassModel::MemberInfo JClassModel::findMemberInSupers(ClassId id, std::string_view name,
                                                               std::string_view descriptor,
                                                               bool isMethod) {
  fe::Name n = fe::NameTable::intern(name);
  fe::Name d = fe::NameTable::intern(descriptor);
  fe::JClass* cls = classOf(id);
  for (int32_t steps = 0; cls != nullptr && steps < kMaxChain; ++steps) {
    if (!cls->isOrdinary()) return {};
    fe::JMember* m = nullptr;
    if (isMethod) {
      m = cls->findMethod(n, d);
    } else {
      m = cls->findField(n, d);
    }
    // The search starts at the class itself and the nearest declaration wins; the id returned is
    // the declaring class, not the one asked about.
    if (m != nullptr) return MemberInfo{true, m->isProtected(), idOf(cls)};
    cls = cls->superclass();
  }
  return {};
}

bool JClassModel::samePackage(ClassId a, ClassId b) {
  fe::JClass* x = classOf(a);
  fe::JClass* y = classOf(b);
  return x != nullptr && y != nullptr && x->samePackage(y);
}

ClassId JClassModel::hostClass(ClassId id) {
  fe::JClass* cls = classOf(id);
  if (cls == nullptr || !cls->isOrdinary()) return kNoClass;
  return idOf(cls->linkedClassB());
}

}  // namespace qjit::verifier

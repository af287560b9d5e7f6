// The verifier's class model over the compiler's class records: the class
// being verified and every class its code names, as the class sees them
// (looked up through the class's own resolver, so its loader decides). A
// class whose loading failed with an error of its own (a ClassFormatError,
// say) ends the verification with that error; a name no loader supplies is
// a placeholder whose checks are deferred to run time, where the code that
// uses the class meets the missing class itself.
//
// Looking a class up loads its header only; no class is verified from here,
// so the lookup never re-enters the driver.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiler/verifier/VerificationType.h"

namespace qjit::fe {
class JClass;
}

namespace qjit::verifier {

class JClassModel final : public VerifierClassModel {
 public:
  // A model seen from cls, whose record is self().
  explicit JClassModel(fe::JClass* cls);

  ClassId self() const { return 0; }
  // The record of a class (entered on first use).
  ClassId idOf(fe::JClass* cls);
  fe::JClass* classOf(ClassId id) const;

  ClassId loadClass(std::string_view name) override;
  bool isInterface(ClassId cls) override;
  ClassId superclass(ClassId cls) override;
  bool isPlaceholder(ClassId cls) override;
  // Whether the superclass chain meets a placeholder before it meets a class
  // that is not ordinary or ends: its subclass tests are decided at run time.
  bool isSubclassLoaded(ClassId cls) override;
  std::string_view nameOf(ClassId cls) override;
  std::vector<ClassId> interfacesOf(ClassId cls) override;
  MemberInfo findMemberInSupers(ClassId cls, std::string_view name, std::string_view descriptor,
                                bool isMethod) override;
  bool samePackage(ClassId a, ClassId b) override;
  ClassId hostClass(ClassId cls) override;

 private:
  // Whether the record's header may be asked (superclass, interfaces).
  static bool hasHeader(fe::JClass* cls);

  std::vector<fe::JClass*> classes_;
  std::unordered_map<fe::JClass*, ClassId> ids_;
  // Names no loader supplies: placeholders with no record (null in classes_).
  std::unordered_map<ClassId, std::string> absentNames_;
  std::unordered_map<std::string, ClassId> absentIds_;
};

}  // namespace qjit::verifier

// A class model over class files in directories, for the verifier's tools
// and tests: a class is found as NAME.class under one of the directories, in
// order, and only its header is read (flags, superclass, interfaces, the
// names, descriptors and flags of its members). A name no directory holds
// is not a class (kNoClass).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/verifier/VerificationType.h"

namespace qjit::verifier::testing {

class ClassPathModel final : public VerifierClassModel {
 public:
  explicit ClassPathModel(std::vector<std::string> directories)
      : directories_(std::move(directories)) {}

  // Enters a class from its bytes (the class being verified); its record, or
  // kNoClass when the header cannot be read.
  ClassId define(std::span<const uint8_t> bytes);

  ClassId loadClass(std::string_view name) override;
  bool isInterface(ClassId cls) override;
  ClassId superclass(ClassId cls) override;
  bool isPlaceholder(ClassId) override { return false; }
  // Subclass tests against the named class are decided at run time.
  void deferSubclassTests(std::string name) { deferred_.insert(std::move(name)); }
  bool isSubclassLoaded(ClassId cls) override {
    return deferred_.count(std::string(nameOf(cls))) != 0;
  }
  std::string_view nameOf(ClassId cls) override;
  std::vector<ClassId> interfacesOf(ClassId cls) override;
  MemberInfo findMemberInSupers(ClassId cls, std::string_view name, std::string_view descriptor,
                                bool isMethod) override;
  bool samePackage(ClassId a, ClassId b) override;
  ClassId hostClass(ClassId) override { return kNoClass; }

 private:
  struct Member {
    int32_t flags;
    std::string name;
    std::string descriptor;
    bool isMethod;
  };
  struct Header {
    std::string name;
    int32_t flags = 0;
    std::string superName;
    std::vector<std::string> interfaceNames;
    std::vector<Member> members;
    bool superLoaded = false;
    ClassId super = kNoClass;
  };
  bool valid(ClassId cls) const { return cls >= 0 && static_cast<size_t>(cls) < classes_.size(); }
  static bool readHeader(std::span<const uint8_t> bytes, Header& out);
  ClassId enter(Header header);

  std::vector<std::string> directories_;
  std::deque<Header> classes_;  // stable: nameOf answers views of the names
  std::unordered_map<std::string, ClassId> byName_;
  std::unordered_set<std::string> deferred_;
};

}  // namespace qjit::verifier::testing

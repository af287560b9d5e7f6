// Runs the class-file parser in tests: a thread record that can hold the real
// exception objects the parser raises (over the test heap), and a
// supertype loader whose classes are described by a classifier (class,
// interface or final class by internal name).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/excepts/StandardExceptions.h"
#include "tests/runtime/excepts/testing/ExceptionHeap.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace classfile_testing {

using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::classload::classfile::ParsedMethod;
using qkrn::classload::classfile::SupertypeLoading;
using qkrn::excepts::StandardExceptions;

enum class Shape { Missing, Class, Interface, FinalClass };

// A loaded supertype as the fake loader hands it out.
struct FakeClass {
  std::string internalName;
  std::string binaryName;
  Shape shape;
};

inline std::string text(ByteText t) {
  return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

class ParserHarness {
 public:
  using Classifier = std::function<Shape(const std::string&)>;

  // The JDK supertypes the hand-made class files use.
  static Shape jdkShape(const std::string& name) {
    static const std::map<std::string, Shape> known = {
        {"java/lang/Object", Shape::Class},        {"java/lang/Number", Shape::Class},
        {"java/lang/Enum", Shape::Class},          {"java/lang/Thread", Shape::Class},
        {"java/lang/Runnable", Shape::Interface},  {"java/io/Serializable", Shape::Interface},
        {"java/lang/Cloneable", Shape::Interface}, {"java/lang/String", Shape::FinalClass},
        {"java/lang/Integer", Shape::FinalClass},
    };
    auto it = known.find(name);
    return it == known.end() ? Shape::Missing : it->second;
  }

  explicit ParserHarness(Classifier classifier = jdkShape) : classifier_(std::move(classifier)) {
    // Without a collector every raised exception stays: the prefix and
    // mutation runs raise about a million.
    qvm::testing::exceptionHeapRecord(uint64_t{1} << 31);
    hooks_.loadSuperType = &loadSuperType;
    hooks_.isInterface = [](void* c) noexcept {
      return static_cast<FakeClass*>(c)->shape == Shape::Interface;
    };
    hooks_.isFinal = [](void* c) noexcept {
      return static_cast<FakeClass*>(c)->shape == Shape::FinalClass;
    };
    hooks_.nameOf = [](void* c) noexcept { return static_cast<FakeClass*>(c)->binaryName.c_str(); };
    previous_ = SupertypeLoading::current;
    SupertypeLoading::current = &hooks_;
    current() = this;
  }
  ~ParserHarness() {
    for (ClassFileParser* p : parsers_) ClassFileParser::destroy(p);
    SupertypeLoading::current = previous_;
    current() = nullptr;
  }
  ParserHarness(const ParserHarness&) = delete;
  ParserHarness& operator=(const ParserHarness&) = delete;

  qkrn::thread::ExecEnv* ee() { return ee_; }
  // The installed hooks, for tests that add the resolver's.
  SupertypeLoading& hooks() { return hooks_; }

  struct Result {
    ClassFileParser* parser = nullptr;
    std::string error;  // "class: message", empty when parsed
  };

  // Parses; the parser (if any) is destroyed with the harness.
  Result parse(const std::vector<uint8_t>& bytes, bool formatChecks, const char* name = nullptr,
               bool trusted = false) {
    Result r;
    r.parser = ClassFileParser::create(
        ee_, reinterpret_cast<const uint8_t*>(name), name ? static_cast<uint32_t>(strlen(name)) : 0,
        bytes.data(), static_cast<uint32_t>(bytes.size()), 0, trusted, formatChecks);
    if (r.parser == nullptr) {
      r.error = takePending();
    } else {
      EXPECT_EQ(StandardExceptions::pending(ee_), 0u);
      parsers_.push_back(r.parser);
    }
    return r;
  }

  // The pending exception as "class: message"; clears it.
  std::string takePending() {
    if (StandardExceptions::pending(ee_) == 0) return "";
    std::string r = StandardExceptions::lastClassName ? StandardExceptions::lastClassName : "?";
    r += ": ";
    if (StandardExceptions::lastMessage != nullptr) r += StandardExceptions::lastMessage;
    StandardExceptions::clearPending(ee_);
    return r;
  }

  // Destroys a parser that parse() answered, before the harness goes.
  void drop(ClassFileParser* p) {
    for (auto& kept : parsers_)
      if (kept == p) kept = nullptr;
    ClassFileParser::destroy(p);
  }

  // Names the loader was asked for, in order.
  const std::vector<std::string>& requested() const { return requested_; }
  FakeClass* classNamed(const std::string& name) {
    for (FakeClass& c : classes_)
      if (c.internalName == name) return &c;
    return nullptr;
  }

 private:
  static ParserHarness*& current() {
    static ParserHarness* h = nullptr;
    return h;
  }

  static void* loadSuperType(qkrn::thread::ExecEnv* ee, uint64_t, ByteText,
                             ByteText superName) noexcept {
    ParserHarness* h = current();
    const std::string name = text(superName);
    h->requested_.push_back(name);
    if (FakeClass* c = h->classNamed(name)) return c;
    const Shape shape = h->classifier_(name);
    std::string binary = name;
    for (char& ch : binary)
      if (ch == '/') ch = '.';
    if (shape == Shape::Missing) {
      h->missingMessage_ = binary;
      StandardExceptions::raiseNamed(ee, "java.lang.NoClassDefFoundError",
                                     h->missingMessage_.c_str());
      return nullptr;
    }
    h->classes_.push_back({name, binary, shape});
    return &h->classes_.back();
  }

  qvm::testing::ThreadRecord record_;
  qkrn::thread::ExecEnv* ee_ = record_.ee();
  Classifier classifier_;
  SupertypeLoading hooks_;
  SupertypeLoading* previous_ = nullptr;
  std::deque<FakeClass> classes_;
  std::vector<std::string> requested_;
  std::string missingMessage_;
  std::vector<ClassFileParser*> parsers_;
};

}  // namespace classfile_testing

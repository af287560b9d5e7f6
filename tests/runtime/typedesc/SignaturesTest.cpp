// Member metadata built from what javap reports of a javac-compiled class:
// every signature the kernel builds from types-table indices must equal
// javap's descriptor, and every member must be found by name and descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

using fixture::ComponentImage;
using namespace qkrn::typedesc;

struct Member {
  std::string name;
  std::string descriptor;
  bool isMethod;
};

// Members in javap's order, from "javap -s -p" output.
std::vector<Member> readJavap(const char* path, const std::string& className) {
  std::ifstream in(path);
  std::vector<Member> out;
  std::string line, previous;
  while (std::getline(in, line)) {
    const auto at = line.find("descriptor: ");
    if (at != std::string::npos) {
      Member m;
      m.descriptor = line.substr(at + 12);
      const auto paren = previous.find('(');
      m.isMethod = m.descriptor[0] == '(';
      if (previous.find("static {}") != std::string::npos) {
        m.name = "<clinit>";
      } else if (m.isMethod) {
        auto start = previous.rfind(' ', paren);
        m.name = previous.substr(start + 1, paren - start - 1);
        if (m.name == className) m.name = "<init>";
      } else {
        auto end = previous.find(';');
        auto start = previous.rfind(' ', end);
        m.name = previous.substr(start + 1, end - start - 1);
      }
      out.push_back(m);
    }
    if (!line.empty()) previous = line;
  }
  return out;
}

// Splits a method descriptor into its parameter and return type descriptors.
std::vector<std::string> splitTypes(const std::string& d) {
  std::vector<std::string> out;
  size_t i = d[0] == '(' ? 1 : 0;
  while (i < d.size()) {
    if (d[i] == ')') {
      ++i;
      continue;
    }
    size_t j = i;
    while (d[j] == '[') ++j;
    if (d[j] == 'L') j = d.find(';', j);
    out.push_back(d.substr(i, j - i + 1));
    i = j + 1;
  }
  return out;
}

struct Fixture {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  ComponentImage image{0x5a};  // a masked member-name pool
  ClassTypeDesc* cls;
  std::vector<Member> fields, methods;
  std::map<std::string, uint16_t> indexOfType;

  Fixture() {
    std::vector<Member> all = readJavap(JAVAP_MEMBERS, "sig.Members");
    for (auto& m : all) (m.isMethod ? methods : fields).push_back(m);
    // Methods sorted by name, unsigned bytes; overloads keep javap's order.
    std::stable_sort(methods.begin(), methods.end(),
                     [](const Member& a, const Member& b) { return a.name < b.name; });
    cls = image.newClass("sig.Members");
    cls->level = 1;

    // The types the members use.
    std::vector<std::string> types;
    for (const auto& m : all) {
      for (auto& t : splitTypes(m.descriptor)) {
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
      }
    }
    ComponentImage::TableSpec spec;
    spec.exported = {cls};
    ClassTypeDesc* map = image.newClass("java.util.Map");
    spec.exported.push_back(map);
    uint64_t* stringSlot = image.importSlot(reinterpret_cast<uint64_t>(k.string));
    uint64_t* objectSlot = image.importSlot(reinterpret_cast<uint64_t>(k.object));
    spec.imported = {stringSlot, objectSlot};
    AbsentTypeDesc* list = image.newAbsent("java.util.List", cls);
    spec.absent = {list};
    auto elementWord = [&](const std::string& cname) -> uint64_t {
      if (cname == "java/lang/String") return reinterpret_cast<uint64_t>(stringSlot);
      if (cname == "java/lang/Object") return reinterpret_cast<uint64_t>(objectSlot);
      if (cname == "sig/Members") return reinterpret_cast<uint64_t>(cls);
      ADD_FAILURE() << cname;
      return 0;
    };
    std::vector<std::pair<std::string, uint64_t>> arrays;
    for (const auto& t : types) {
      if (t[0] != '[') continue;
      const auto dims = static_cast<uint8_t>(t.find_first_not_of('['));
      const std::string elem = t.substr(dims);
      const uint64_t word =
          elem[0] == 'L'
              ? elementWord(elem.substr(1, elem.size() - 2))
              : reinterpret_cast<uint64_t>(builtin::PrimTypeCode::typeDescForLetter(elem[0]));
      arrays.emplace_back(t, reinterpret_cast<uint64_t>(image.newArray(word, dims)));
      spec.arrays.push_back(arrays.back().second);
    }
    for (const char* letters = "VBZCSIJFD"; *letters; ++letters) {
      spec.other.push_back(
          reinterpret_cast<uint64_t>(builtin::PrimTypeCode::typeDescForLetter(*letters)));
    }
    auto table = image.build(spec);
    image.chain(table);
    for (const auto& t : types) {
      uint16_t index;
      if (t.size() == 1) {
        index = table.indexOf(builtin::PrimTypeCode::typeDescForLetter(t[0]));
      } else if (t[0] == '[') {
        auto it = std::find_if(arrays.begin(), arrays.end(), [&](auto& a) { return a.first == t; });
        index = table.indexOf(reinterpret_cast<void*>(it->second));
      } else if (t == "Ljava/lang/String;") {
        index = static_cast<uint16_t>(table.header->importedBase);
      } else if (t == "Ljava/lang/Object;") {
        index = static_cast<uint16_t>(table.header->importedBase + 1);
      } else if (t == "Ljava/util/List;") {
        index = static_cast<uint16_t>(table.header->absentBase);
      } else if (t == "Ljava/util/Map;") {
        index = table.indexOf(map);
      } else {
        index = table.indexOf(cls);
      }
      indexOfType[t] = index;
    }
    TypesTable::prepare(table.entries, image.cd);
    buildMetaInfo();
  }

  // Places an array after the record; answers the relative offset.
  int16_t place(MetaInfo* m, const void* data, size_t bytes, bool odd = false) {
    auto* at = static_cast<uint8_t*>(image.raw(bytes + 8, 8));
    std::memcpy(at, data, bytes);
    return static_cast<int16_t>(at - reinterpret_cast<uint8_t*>(m) + (odd ? 1 : 0));
  }

  void buildMetaInfo() {
    // An s32 in front of the record serves a negative relative offset.
    auto* indirect = static_cast<int32_t*>(image.raw(8, 8));
    auto* m = image.make<ClassMetaInfo>(64);
    cls->metaInfo = reinterpret_cast<uint64_t>(m);
    m->fieldNum = static_cast<uint16_t>(fields.size());
    std::vector<uint32_t> names;
    std::vector<uint16_t> types, offsets;
    for (size_t i = 0; i < fields.size(); ++i) {
      names.push_back(image.name(fields[i].name));
      types.push_back(indexOfType[fields[i].descriptor]);
      offsets.push_back(static_cast<uint16_t>(4 + 8 * i));
    }
    m->fieldNames = place(m, names.data(), 4 * names.size());
    m->fieldOffs = place(m, offsets.data(), 2 * offsets.size());
    const int16_t typesAt = place(m, types.data(), 2 * types.size());
    *indirect = typesAt;
    m->fieldTypes =
        static_cast<int16_t>(reinterpret_cast<uint8_t*>(indirect) - reinterpret_cast<uint8_t*>(m));
    m->methodNum = static_cast<uint16_t>(methods.size());
    std::vector<uint32_t> mnames, virt;
    std::vector<uint16_t> counts, rets, paramOffsets;
    for (size_t i = 0; i < methods.size(); ++i) {
      mnames.push_back(image.name(methods[i].name));
      auto ts = splitTypes(methods[i].descriptor);
      rets.push_back(indexOfType[ts.back()]);
      ts.pop_back();
      counts.push_back(static_cast<uint16_t>(ts.size()));
      std::vector<uint16_t> params;
      for (auto& t : ts) params.push_back(indexOfType[t]);
      paramOffsets.push_back(
          static_cast<uint16_t>(params.empty() ? 0 : place(m, params.data(), 2 * params.size())));
      virt.push_back(i % 3 == 0 ? 0 : static_cast<uint32_t>(i + 70000));  // wide values
    }
    m->methodNames = place(m, mnames.data(), 4 * mnames.size());
    m->methodParamNums = place(m, counts.data(), 2 * counts.size());
    m->methodRetTypes = place(m, rets.data(), 2 * rets.size());
    m->methodParamTypes = place(m, paramOffsets.data(), 2 * paramOffsets.size());
    m->methodRawVirtNums = place(m, virt.data(), 4 * virt.size(), /*odd=*/true);
  }
};

std::string text(void (*fn)(const ClassOrInterfTypeDesc*, uint32_t, qkrn::util::BStringBuffer*),
                 const ClassOrInterfTypeDesc* td, uint32_t i) {
  qkrn::util::BStringBuffer b;
  fn(td, i, &b);
  std::string s = b.chars();
  b.free();
  return s;
}

TEST(Signatures, MethodAndFieldSignaturesEqualJavapDescriptors) {
  Fixture f;
  ASSERT_GE(f.methods.size(), 14u);
  ASSERT_EQ(f.fields.size(), 7u);
  for (uint32_t i = 0; i < f.methods.size(); ++i) {
    SCOPED_TRACE(f.methods[i].name + f.methods[i].descriptor);
    EXPECT_EQ(text(Members::appendMethodSignature, f.cls, i), f.methods[i].descriptor);
    EXPECT_EQ(Members::findDeclaredMethod(f.cls, f.methods[i].name.c_str(),
                                          f.methods[i].descriptor.c_str()),
              static_cast<int32_t>(i));
    EXPECT_TRUE(
        StringRef::equals(f.image.cd, Members::methodName(f.cls, i), f.methods[i].name.c_str()));
    // Wide array of raw virtual numbers.
    EXPECT_EQ(Members::isVirtualMethod(f.cls, i), i % 3 != 0);
    if (i % 3 != 0) {
      EXPECT_EQ(Members::getMethodVirtNum(f.cls, i), static_cast<int32_t>(i + 70000 - 1));
    }
  }
  for (uint32_t i = 0; i < f.fields.size(); ++i) {
    SCOPED_TRACE(f.fields[i].name);
    EXPECT_EQ(text(Members::appendFieldSignature, f.cls, i), f.fields[i].descriptor);
    EXPECT_EQ(Members::findField(f.cls, f.fields[i].name.c_str(), f.fields[i].descriptor.c_str()),
              static_cast<int32_t>(i));
    EXPECT_EQ(Members::fieldOffset(f.cls, i), static_cast<int32_t>(4 + 8 * i));
  }
  EXPECT_EQ(Members::findField(f.cls, "grid", "[[I"), -1);
  EXPECT_EQ(Members::findDeclaredMethod(f.cls, "run", "(J)V"), -1);
  EXPECT_EQ(Members::findDeclaredMethod(f.cls, "walk", "()V"), -1);
  EXPECT_EQ(Members::builtInFieldOffset(f.cls, "name", "Ljava/lang/String;"),
            Members::fieldOffset(f.cls, 2));
}

TEST(Signatures, LongNamesUseTheLongNameTableAndCompareUnmasked) {
  Fixture f;
  const std::string longName = "m" + std::string(130, 'x');
  const int32_t i = Members::findDeclaredMethod(f.cls, longName.c_str(), "(Z)V");
  ASSERT_GE(i, 0);
  const uint32_t ref = Members::methodName(f.cls, static_cast<uint32_t>(i));
  EXPECT_NE(ref & StringRef::LONG_FORM, 0u);
  EXPECT_EQ(StringRef::length(f.image.cd, ref), 131u);
  char buffer[200];
  ASSERT_TRUE(StringRef::copyTo(f.image.cd, ref, buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), longName);
  EXPECT_FALSE(StringRef::copyTo(f.image.cd, ref, buffer, 131));  // no room for the NUL
  EXPECT_EQ(StringRef::countChars(f.image.cd, ref), 131);
  char* copy = StringRef::toCString(f.image.cd, ref);
  EXPECT_STREQ(copy, longName.c_str());
  qkrn::memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(copy);
  // Three-way comparison over unmasked bytes.
  const uint32_t run = f.image.name("run");
  EXPECT_EQ(StringRef::compare(f.image.cd, run, "run"), 0);
  EXPECT_LT(StringRef::compare(f.image.cd, run, "runs"), 0);
  EXPECT_GT(StringRef::compare(f.image.cd, run, "ru"), 0);
  EXPECT_LT(StringRef::compare(f.image.cd, run, "s"), 0);
  EXPECT_EQ(StringRef::length(f.image.cd, StringRef::EMPTY), 0u);
}

TEST(Signatures, TypeSignaturesOfEveryKind) {
  fixture::CoreKernel& k = fixture::CoreKernel::get();
  struct Case {
    TypeDesc* td;
    const char* expected;
  };
  TypeDesc* intTD = builtin::PrimTypeCode::typeDescOf(ETC_INT)->asTypeDesc();
  const Case cases[] = {
      {ArrayTypeRegistry::getArrayTypeDesc(intTD, 2)->elemTypeDesc(), "I"},
      {reinterpret_cast<TypeDesc*>(ArrayTypeRegistry::getArrayTypeDesc(intTD, 2)), "[[I"},
      {k.string->asTypeDesc(), "Ljava/lang/String;"},
      {reinterpret_cast<TypeDesc*>(ArrayTypeRegistry::getArrayTypeDesc(k.string->asTypeDesc(), 1)),
       "[Ljava/lang/String;"},
      {k.cloneable->asTypeDesc(), "Ljava/lang/Cloneable;"},
  };
  for (const Case& c : cases) {
    qkrn::util::BStringBuffer b;
    Signatures::appendSignature(c.td, &b);
    EXPECT_STREQ(b.chars(), c.expected);
    b.free();
  }
  auto r = qvm::testing::runInChild([] {
    TypeDesc odd{};
    odd.tag = 5;
    qkrn::util::BStringBuffer b;
    Signatures::appendSignature(&odd, &b);
  });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nUnknown type descriptor tag 5\n"), std::string::npos) << r.err;
}

TEST(Signatures, UnreflectedFieldsAndMissingBuiltInFieldsAreFatal) {
  Fixture f;
  auto* m = const_cast<MetaInfo*>(Members::metaOf(f.cls));
  const int32_t unreflected = MetaInfo::UNREFLECTED_FIELD_OFFS;
  // A wide offset array holding the unreflected mark for field 1.
  const int32_t wide[7] = {4, unreflected, 20, 28, 36, 44, 52};
  m->fieldOffs = f.place(m, wide, sizeof wide, /*odd=*/true);
  EXPECT_FALSE(Members::isReflected(f.cls, 1));
  EXPECT_TRUE(Members::isReflected(f.cls, 2));
  EXPECT_EQ(Members::fieldOffset(f.cls, 2), 20);
  auto r = qvm::testing::runInChild([&] { Members::fieldOffset(f.cls, 1); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nReflection access to unreflected field in sig.Members with index 1\n"),
            std::string::npos)
      << r.err;
  r = qvm::testing::runInChild([&] { Members::builtInFieldOffset(f.cls, "nope", "I"); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nUnable to find built-in field sig.Members.nope I\n"), std::string::npos)
      << r.err;
}

// Static fields, their names by slot address, their literal initialisers,
// and instance-field names by offset along the superclass chain.
struct FieldFixture : Fixture {
  // Field 0 (counter) is static at 16, slot 2; field 5 (c) static at 24,
  // slot 3, with no initialiser; the others are instance fields.
  static constexpr int32_t kOffsets[7] = {16, 12, 20, 28, 36, 24, 52};
  alignas(8) uint64_t statics[8] = {};
  uint64_t localPool[4] = {};
  StaticFieldInitializer inits[2] = {{7, 0}, {2, 3}};
  ClassTypeDesc* sub;

  FieldFixture() {
    auto* m = const_cast<MetaInfo*>(Members::metaOf(cls));
    m->fieldOffs = place(m, kOffsets, sizeof kOffsets, /*odd=*/true);
    const uint16_t modifiers[7] = {0x0008, 0x0002, 0x0004, 0x0001, 0, 0x0008, 0};
    m->fieldModifiers = place(m, modifiers, sizeof modifiers);
    cls->sfBundle = reinterpret_cast<uint64_t>(statics);
    cls->size = 60;
    auto* info = image.make<TDInitInfo>();
    info->localStringPool = reinterpret_cast<uint64_t>(localPool);
    info->localStringNum = 4;
    info->staticFieldInitializers = reinterpret_cast<uint64_t>(inits);
    info->staticFieldInitNum = 2;
    cls->initInfo = reinterpret_cast<uint64_t>(info);

    // A subclass with fields from offset 60 on: one unreflected, names of
    // 1023 and 1024 bytes (the buffer holds 1024 with the NUL).
    sub = image.newClass("sig.Sub");
    sub->level = 2;
    sub->base[0] = reinterpret_cast<uint64_t>(cls);
    sub->size = 80;
    auto* sm = image.make<ClassMetaInfo>(64);
    sub->metaInfo = reinterpret_cast<uint64_t>(sm);
    sm->fieldNum = 4;
    const uint32_t names[4] = {image.name("extra"), image.name("hidden"),
                               image.name(std::string(1023, 'f')),
                               image.name(std::string(1024, 'g'))};
    const int32_t offsets[4] = {60, 64, 68, 72};
    const int32_t wide[4] = {offsets[0], MetaInfo::UNREFLECTED_FIELD_OFFS, offsets[2], offsets[3]};
    sm->fieldNames = place(sm, names, sizeof names);
    sm->fieldOffs = place(sm, wide, sizeof wide, /*odd=*/true);
  }
};

TEST(FieldMetadata, InstanceFieldNamesByOffsetAlongTheSuperclassChain) {
  FieldFixture f;
  struct Case {
    const ClassTypeDesc* td;
    int32_t offset;
    const char* expected;  // null: no name
  };
  const std::string fits(1023, 'f');
  const Case cases[] =
      {
          {f.cls, 12, "grid"},  {f.cls, 28, "index"}, {f.sub, 12, "grid"},
          {f.sub, 52, "flag"},  {f.sub, 60, "extra"}, {f.sub, 68, fits.c_str()},
          {f.sub, 72, nullptr},  // 1024 bytes and the NUL do not fit
          {f.sub, 64, nullptr},  // unreflected
          {f.sub, 16, nullptr},  // the static counter's offset is no instance field
          {f.sub, 24, nullptr},  // so is c's
          {f.cls, 13, nullptr}, {f.sub, 2, nullptr},  // inside java.lang.Object's own size
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.td->nameText()) + " @" + std::to_string(c.offset));
    char buffer[Members::kFieldNameBufferSize + 16];
    std::memset(buffer, '#', sizeof buffer);
    const bool found = Members::instanceFieldNameAt(c.td, c.offset, buffer);
    EXPECT_EQ(found, c.expected != nullptr);
    if (found && c.expected != nullptr) {
      EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(buffer[Members::kFieldNameBufferSize], '#') << "wrote past the buffer";
  }
}

TEST(FieldMetadata, StaticFieldNamesBySlotAddress) {
  FieldFixture f;
  const auto at = [&](uint32_t offset) { return reinterpret_cast<uint64_t>(f.statics) + offset; };
  EXPECT_TRUE(StringRef::equals(f.image.cd, Members::staticFieldNameAt(f.cls, at(16)), "counter"));
  EXPECT_TRUE(StringRef::equals(f.image.cd, Members::staticFieldNameAt(f.cls, at(24)), "c"));
  // An instance field's offset taken as a static slot, and a slot of no field.
  EXPECT_EQ(Members::staticFieldNameAt(f.cls, at(12)), 0u);
  EXPECT_EQ(Members::staticFieldNameAt(f.cls, at(32)), 0u);
}

TEST(FieldMetadata, LocalStringIndexOfAStaticFieldAndItsFatalAbsence) {
  FieldFixture f;
  EXPECT_EQ(Members::staticFieldStringIndex(f.cls, 0), 3u);
  auto r = qvm::testing::runInChild([&] { Members::staticFieldStringIndex(f.cls, 5); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nUnable to find local string index for field 5\n"), std::string::npos)
      << r.err;
  // A class without initialisation data has no initialiser for any field.
  f.cls->initInfo = 0;
  r = qvm::testing::runInChild([&] { Members::staticFieldStringIndex(f.cls, 0); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nUnable to find local string index for field 0\n"), std::string::npos)
      << r.err;
}

TEST(FieldMetadata, StringConstantOfAStaticFieldBeforeAndAfterPreparation) {
  FieldFixture f;
  // Objects in the heap's layout: a header (TSWord, type descriptor) and a
  // reference 0x11 past it.
  alignas(16) uint64_t stringObject[6] = {0x28, reinterpret_cast<uint64_t>(f.k.string)};
  alignas(16) uint64_t plainObject[4] = {0x18, reinterpret_cast<uint64_t>(f.k.object)};
  const uint64_t string = reinterpret_cast<uint64_t>(stringObject) + 0x11;
  const uint64_t plain = reinterpret_cast<uint64_t>(plainObject) + 0x11;
  // The component's literal 5 is that String already.
  uint64_t literals[8] = {};
  literals[5] = string;
  f.image.cd->globalJavaStringsPool.strings = reinterpret_cast<uint64_t>(literals);
  alignas(16) unsigned char ee[qkrn::jobject::ExportedDeclarations::ExecEnv::SIZE] = {};
  using qkrn::excepts::StandardExceptions;

  // Not prepared: the slot's low half is the literal number.
  f.localPool[3] = 0xabcd'0000'0000'0005ULL;
  EXPECT_EQ(
      Members::staticFieldStringConstant(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), f.cls, 0),
      string);
  EXPECT_EQ(StandardExceptions::pending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee)), 0u);
  struct Case {
    const char* name;
    uint32_t modifiers;
    uint64_t entry;
    uint64_t expected;
    bool classCast;
  };
  const Case cases[] = {
      {"prepared, a String", mods::PREPARED, string, string, false},
      {"compiled to memory, a String", mods::JIT_TO_MEM, string, string, false},
      {"prepared, null", mods::PREPARED, 0, 0, false},
      {"prepared, no String", mods::PREPARED, plain, 0, true},
      {"compiled to memory, no String", mods::JIT_TO_MEM, plain, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.cls->clearModifier(mods::PREPARED | mods::JIT_TO_MEM);
    f.cls->setModifier(c.modifiers);
    f.localPool[3] = c.entry;
    StandardExceptions::lastClassName = nullptr;
    EXPECT_EQ(
        Members::staticFieldStringConstant(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), f.cls, 0),
        c.expected);
    EXPECT_EQ(StandardExceptions::pending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee)) != 0,
              c.classCast);
    if (c.classCast) {
      EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.ClassCastException");
    }
    StandardExceptions::clearPending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
  }
}

}  // namespace

// The kernel's subtype, instance and array-store answers against the Java
// runtime's over the same class shapes (java/t/Shapes.java, run at build
// time): every pair of 21 base types as themselves and as arrays of one and
// two dimensions.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "runtime/typechecks/TypeChecks.h"
#include "tests/runtime/typechecks/TypeWorld.h"

namespace {

using namespace qkrn::typechecks;
using typeworld::TypeWorld;

// Declares the Java shapes again in a TypeWorld, then replays the answers file line by line,
// putting each pair of types to the kernel's checks.
TEST(JavaAgreement, SubtypesInstancesAndStoresMatchTheJavaRuntime) {
  TypeWorld w;
  std::map<std::string, int> ids = {{"java.lang.Object", TypeWorld::OBJECT},
                                    {"java.lang.Cloneable", TypeWorld::CLONEABLE},
                                    {"java.io.Serializable", TypeWorld::SERIALIZABLE}};
  // Declare supertypes first: an unknown name in ids[...] silently inserts 0, whereas ids.at in
  // cls throws.
  auto iface = [&](const char* n, std::vector<int> supers) { ids[n] = w.addInterface(n, supers); };
  auto cls = [&](const char* n, const char* super, std::vector<int> impl) {
    ids[n] = w.addClass(n, super == nullptr ? -1 : ids.at(super), impl);
  };
  iface("t.A", {});
  iface("t.B", {ids["t.A"]});
  iface("t.C", {});
  iface("t.D", {});
  iface("t.E", {ids["t.B"], ids["t.D"]});
  cls("t.P", nullptr, {ids["t.B"]});
  cls("t.Q", "t.P", {ids["t.D"]});
  cls("t.R", "t.Q", {ids["t.C"]});
  cls("t.S", nullptr, {ids["t.E"]});
  cls("t.N", nullptr, {});
  cls("t.K", nullptr, {TypeWorld::SERIALIZABLE});
  // A chain eight classes deep, with interfaces joining late: t.L7 has t.C only through t.L6, and
  // t.L8 adds t.A.
  cls("t.L1", nullptr, {});
  cls("t.L2", "t.L1", {});
  cls("t.L3", "t.L2", {});
  cls("t.L4", "t.L3", {});
  cls("t.L5", "t.L4", {});
  cls("t.L6", "t.L5", {ids["t.C"]});
  cls("t.L7", "t.L6", {});
  cls("t.L8", "t.L7", {ids["t.A"]});
  w.build();
  w.registerCore();
  // The primitives have no entry in ids, so they are answered before the lookup, which would
  // throw.
  auto elem = [&](const std::string& name) -> TypeDesc* {
    if (name == "int") return w.primitive(qkrn::typedesc::ETC_INT);
    if (name == "long") return w.primitive(qkrn::typedesc::ETC_LONG);
    return w.typeOf(ids.at(name));
  };
  auto type = [&](const std::string& name, int dims) -> TypeDesc* {
    if (dims == 0) return elem(name);
    return reinterpret_cast<TypeDesc*>(w.newArrayType(elem(name), static_cast<uint8_t>(dims)));
  };
  // With zero dimensions the name must be in ids, so a primitive can be a source only as an array.
  auto instance = [&](const std::string& name, int dims) {
    return dims == 0 ? w.newObject(ids.at(name))
                     : w.newArray(elem(name), static_cast<uint8_t>(dims));
  };

  std::ifstream in(SHAPES_ANSWERS);
  ASSERT_TRUE(in) << SHAPES_ANSWERS;
  std::string line;
  int lines = 0, stores = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string s, t, store;
    int ds, dt, subtype, inst;
    // For example, "t.Q 1 t.P 1 1 1 1" asks about t.Q[] against t.P[]: subtype, instance and store
    // all hold.
    ASSERT_TRUE(f >> s >> ds >> t >> dt >> subtype >> inst >> store) << line;
    SCOPED_TRACE(line);
    EXPECT_EQ(TypeChecks::isSubtype(type(s, ds), type(t, dt)), subtype == 1);
    const uint64_t obj = instance(s, ds);
    EXPECT_EQ(TypeChecks::isNullOrInstance(obj, type(t, dt)), inst == 1);
    // This form takes the target as dimensions plus element, so it needs at least one dimension.
    if (dt > 0) {
      EXPECT_EQ(ArrayTypeChecks::isArrayInstance(obj, dt, elem(t)), inst == 1);
    }
    // A dash means no store answer. Otherwise the array has one dimension more than the target,
    // making the target its component type: t.P[] is stored into t.P[][].
    if (store != "-") {
      const uint64_t array = w.newArray(elem(t), static_cast<uint8_t>(dt + 1));
      EXPECT_EQ(ArrayTypeChecks::canStore(array, obj), store == "1");
      ++stores;
    }
    ++lines;
  }
  // Without these counts an empty or truncated answers file would pass.
  EXPECT_EQ(lines, 3402);
  EXPECT_GT(stores, 3000);
}

}  // namespace

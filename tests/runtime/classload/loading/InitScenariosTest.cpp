// Initialisation scenarios (InitScenarios.h) on hand-built descriptors
// against the generated program on java 17.
#include "tests/runtime/classload/loading/InitScenarios.h"

namespace classloadtest {
namespace {

using namespace initscenarios;

class InitScenariosTest : public LoadingTest {
 protected:
  void SetUp() override {
    qvm::testing::ExceptionObjects::get();
    LoadingTest::SetUp();
  }
};

// The lambda builds each scenario's descriptors when replay asks for them. Both outputs must match
// line by line, including the scenario titles.
TEST_F(InitScenariosTest, EveryScenarioPrintsWhatJava17Prints) {
  const std::vector<Scenario> all = scenarios();
  const std::vector<std::string> java = runOnJava(all);
  ASSERT_FALSE(java.empty());
  const std::vector<std::string> ours = replay(
      self.get(), all,
      [](size_t s, const Scenario& scenario,
         const std::map<std::string, void (*)() noexcept>& functions, TypeMap& types) {
        // List order matters here: types.at throws for a supertype that has not been made yet.
        for (const TypeSpec& t : scenario.types) {
          const std::string n = typeName(s, t.name);
          auto f = functions.find(t.name);
          // Null marks a type without an initialiser. Otherwise this is the slot function replay
          // has already filled for the type.
          void (*function)() noexcept = f == functions.end() ? nullptr : f->second;
          std::vector<ClassOrInterfTypeDesc*> supers;
          for (const std::string& i : t.interfaces) supers.push_back(types.at(i));
          if (t.isInterface) {
            types[t.name] = makePreparedInterface(n.c_str(), t.defaults, supers, function);
          } else {
            // The cast holds only if the scenario's super names a class and not an interface.
            auto* super =
                t.super.empty() ? nullptr : reinterpret_cast<ClassTypeDesc*>(types.at(t.super));
            types[t.name] = makePreparedClass(n.c_str(), super, supers, function);
          }
        }
        return true;
      });
  EXPECT_EQ(ours, java) << firstDifference(ours, java);
}

}  // namespace
}  // namespace classloadtest

// Writes the initialisation scenarios' Java program (InitScenarioData.h) to
// the file named by its argument, for the build to compile against our class
// library.
#include <fstream>
#include <iostream>

#include "tests/runtime/classload/loading/InitScenarioData.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: init_scenario_program <Gen.java>\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << classloadtest::initscenarios::javaProgram(classloadtest::initscenarios::scenarios());
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

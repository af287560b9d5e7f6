// A kit executable that holds the kernel and enters it as qrun does, for the
// start-up tests: its arguments up to "--" are the start-up option vector,
// then the main class and the program arguments. With QVM_START_TRACE set
// it prints every start-up step before it runs. Unless QVM_START_JAVA is
// set, it stops where the core classes would be compiled: it prints the
// properties named in QVM_START_PRINT (comma-separated) as name=value lines
// and ends through termination with status 0. With it, it stops with status
// 0 before the "java" library is loaded (see onStep).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/StartEntry.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/vmopts/VMOptions.h"

namespace {

bool printProperties() noexcept;

constinit bool printSteps = false;
constinit bool runJava = false;

void onStep(int number, const char* name) noexcept {
  if (printSteps) {
    std::printf("step %d %s\n", number, name);
    std::fflush(stdout);
  }
  if (!runJava && number == 0 && std::strcmp(name, "class road") == 0) {
    printProperties();
    qkrn::bootstrap::Term::terminate(0);
  }
  // The "java" library needs libqkrn.so: in this executable, which holds
  // the kernel itself, it brings in a second kernel (step 56 only looks up
  // its strict math entries there), whose natives would run on
  // uninitialised state. The core-class bootstrap ends before they could;
  // the Java-level start is run by the staged qrun.
  if (number == 0 && std::strcmp(name, "java library") == 0) {
    qkrn::bootstrap::Term::terminate(0);
  }
}

bool printProperties() noexcept {
  const char* names = std::getenv("QVM_START_PRINT");
  std::string list = names != nullptr ? names : "";
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    const char* value = qkrn::vmopts::VMOptions::getProperty(name.c_str());
    std::printf("%s=%s\n", name.c_str(), value != nullptr ? value : "(none)");
    start = end + 1;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  printSteps = std::getenv("QVM_START_TRACE") != nullptr;
  runJava = std::getenv("QVM_START_JAVA") != nullptr;
  qkrn::bootstrap::Init::setStepTrace(&onStep);
  static std::vector<const char*> options;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) options.push_back(argv[i]);
  options.push_back(nullptr);
  const char* mainClass = nullptr;
  static std::vector<char*> arguments{argv[0]};
  if (i < argc) ++i;
  if (i < argc) mainClass = argv[i++];
  for (; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  qkrn_VRS_SetStartupOptions(options.data(), mainClass, false, false, nullptr);
  qkrn_VR_EntryPoint(2, static_cast<int>(arguments.size() - 1), arguments.data());
}

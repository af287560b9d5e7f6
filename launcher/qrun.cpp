// qrun: runs a Java application on the staged runtime. It translates its
// command line into the kernel's start-up options, hands them over through
// the runtime entry VRS_SetStartupOptions and enters the runtime through
// VR_EntryPoint (entry kind 2, an executable), which never returns.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/ArgumentTranslation.h"
#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bincomps/ThisComponent.h"

extern "C" void qrun_callEntry(std::uint64_t entry, std::uint64_t a, std::uint64_t b,
                               std::uint64_t c, std::uint64_t d, std::uint64_t e);

namespace {

using qkrn::bincomps::RuntimeEntrySlot;
using qvm::launcher::Translation;

constexpr std::uint32_t kEntryKindExecutable = 2;

std::uint64_t address(const void* pointer) {
  return reinterpret_cast<std::uint64_t>(pointer);
}

}  // namespace

int main(int argc, char** argv) {
  const Translation t = qvm::launcher::translateArguments(argc, argv, std::getenv("CLASSPATH"));
  switch (t.outcome) {
    case Translation::Outcome::kUnrecognized:
      std::fprintf(stderr, "%s\n", t.message.c_str());
      return 1;
    case Translation::Outcome::kUsage:
      if (!t.message.empty()) std::fprintf(stderr, "%s\n", t.message.c_str());
      std::fputs(qvm::launcher::usageText(), stderr);
      return 1;
    case Translation::Outcome::kRun:
      break;
  }
  // The vectors live until the process ends: the kernel keeps pointers.
  static std::vector<const char*> options;
  for (const std::string& option : t.options) options.push_back(option.c_str());
  options.push_back(nullptr);
  static std::vector<char*> arguments;
  arguments.push_back(argv[0]);
  for (const std::string& argument : t.programArguments) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  const char* mainClass = t.mainClass.empty() ? nullptr : t.mainClass.c_str();

  const auto& entries = VR_RTMethodTable.entries;
  qrun_callEntry(entries[RuntimeEntrySlot::VRS_SetStartupOptions], address(options.data()),
                 address(mainClass), 0, 0, 0);
  qrun_callEntry(entries[RuntimeEntrySlot::VR_EntryPoint], kEntryKindExecutable,
                 static_cast<std::uint64_t>(arguments.size() - 1), address(arguments.data()), 0, 0);
  // VR_EntryPoint ends the process; coming back is a broken runtime.
  std::fputs("qrun: the runtime returned from its start entry\n", stderr);
  return 9;
}

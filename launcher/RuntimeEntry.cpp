/*
 * Turns the translation into null-terminated pointer arrays and calls two runtime entries in turn,
 * the start-up options before the entry point.
 */
#include "launcher/RuntimeEntry.h"

#include <string>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bincomps/ThisComponent.h"

extern "C" void qrun_callEntry(std::uint64_t entry, std::uint64_t a, std::uint64_t b,
                               std::uint64_t c, std::uint64_t d, std::uint64_t e);

namespace qvm::launcher {

namespace {

std::uint64_t address(const void* pointer) {
  return reinterpret_cast<std::uint64_t>(pointer);
}

}  // namespace

void enterRuntime(const Translation& t, char* programName, std::uint64_t entryKind) {
  using qkrn::bincomps::RuntimeEntrySlot;
  // Only the pointer arrays are static: the strings they point to belong to t, which the caller
  // must keep alive and unchanged while the runtime runs.
  static std::vector<const char*> options;
  for (const std::string& option : t.options) options.push_back(option.c_str());
  options.push_back(nullptr);
  static std::vector<char*> arguments;
  arguments.push_back(programName);
  for (const std::string& argument : t.programArguments) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  const char* mainClass = t.mainClass.empty() ? nullptr : t.mainClass.c_str();

  const auto& entries = VR_RTMethodTable.entries;
  qrun_callEntry(entries[RuntimeEntrySlot::VRS_SetStartupOptions], address(options.data()),
                 address(mainClass), 0, 0, 0);
  // The count includes the program name but not the closing null: two program arguments give four
  // array elements and a count of 3.
  qrun_callEntry(entries[RuntimeEntrySlot::VR_EntryPoint], entryKind,
                 static_cast<std::uint64_t>(arguments.size() - 1), address(arguments.data()), 0, 0);
}

}  // namespace qvm::launcher

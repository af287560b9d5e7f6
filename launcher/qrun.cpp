// qrun: runs a Java application on the staged runtime. It translates its
// command line into the kernel's start-up options, hands them over through
// the runtime entry VRS_SetStartupOptions and enters the runtime through
// VR_EntryPoint (entry kind 2, an executable), which never returns.
#include <cstdio>
#include <cstdlib>

#include "launcher/ArgumentTranslation.h"
#include "launcher/RuntimeEntry.h"

namespace {

using qvm::launcher::Translation;

constexpr std::uint32_t kEntryKindExecutable = 2;

}  // namespace

int main(int argc, char** argv) {
  Translation t = qvm::launcher::translateArguments(argc, argv, std::getenv("CLASSPATH"));
  if (t.outcome == Translation::Outcome::kRun) qvm::launcher::resolveJarMainClass(t);
  switch (t.outcome) {
    case Translation::Outcome::kJarError:
      std::fprintf(stderr, "%s\n", t.message.c_str());
      return 1;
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
  qvm::launcher::enterRuntime(t, argv[0], kEntryKindExecutable);
  // VR_EntryPoint ends the process; coming back is a broken runtime.
  std::fputs("qrun: the runtime returned from its start entry\n", stderr);
  return 9;
}

// Entering the runtime from a launcher: the translated start-up options go to
// the kernel through the runtime entry VRS_SetStartupOptions, then the
// launcher enters it through VR_EntryPoint, which never returns.
#pragma once

#include <cstdint>

#include "launcher/ArgumentTranslation.h"

namespace qvm::launcher {

// Hands over the options and main class of the translation and enters the
// runtime with the entry kind, the program name and the program's arguments.
// The vectors handed over live until the process ends: the kernel keeps
// pointers into them. Returns only when the runtime came back from its start
// entry, which is a broken runtime.
void enterRuntime(const Translation& t, char* programName, std::uint64_t entryKind);

}  // namespace qvm::launcher

// The C++ bodies of the start entries an executable calls through its copy
// of the runtime entry table (generated thunks adapt the compiled
// convention).
#pragma once

#include <cstdint>

extern "C" {
// VR_EntryPoint (slot 19): the entry kind, argc and argv of the executable.
// Never returns: every path ends the process through Term.
[[noreturn]] void qkrn_VR_EntryPoint(std::int32_t kind, std::int32_t argc, char** argv) noexcept;
// VRS_SetStartupOptions (slot 101): the null-terminated option vector, the
// main class, the multi-application flag and, with it, the service flag and
// name.
void qkrn_VRS_SetStartupOptions(const char* const* vector, const char* mainClass,
                                bool multiApplication, bool service,
                                const char* serviceName) noexcept;
}

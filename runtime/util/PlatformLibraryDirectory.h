// The platform's library subdirectory below a Java runtime directory.
#pragma once

namespace qkrn::util {

inline constexpr char kPlatformLibraryDirectory[] = "lib/amd64";

}  // namespace qkrn::util

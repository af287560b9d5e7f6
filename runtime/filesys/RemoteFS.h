// The remote bundle file system: files of the application that are
// downloaded on first use and mounted into the virtual tree.
//
// Temporary: the remote bundle file system is not built yet, so no
// application is configured for one.
#pragma once

namespace qkrn::filesys {

struct RemoteFS {
  static bool isConfigured() noexcept { return false; }
};

}  // namespace qkrn::filesys

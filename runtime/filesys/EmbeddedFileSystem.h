// The file systems packed into compiled components.
//
// Temporary: embedded file systems are not mounted yet, so no component's is
// mounted; the real answer reads the mounted byte of its block.
#pragma once

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::filesys {

struct EmbeddedFileSystem {
  static bool isMounted(const bincomps::ComponentDescriptor*) noexcept { return false; }
};

}  // namespace qkrn::filesys

// The file systems packed into compiled components.
//
// Temporary: embedded file systems are not mounted yet, so no component's is
// mounted (the real answer reads the mounted byte of its block), and
// mounting them all into the virtual tree at start-up does nothing.
#pragma once

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::filesys {

struct EmbeddedFileSystem {
  static bool isMounted(const bincomps::ComponentDescriptor*) noexcept { return false; }
  // Mounts the file system of every registered component into the virtual
  // tree; true, or false with an exception pending.
  static bool mountAll(void*) noexcept { return true; }
  // Temporary: mounts the file system of a component that the
  // class-to-component map loaded; nothing is mounted yet.
  static void mountComponent(const bincomps::ComponentDescriptor*) noexcept {}
};

}  // namespace qkrn::filesys

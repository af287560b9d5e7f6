// Removal of directory trees through descriptors only: every level is opened
// below its parent's descriptor without following a link (O_NOFOLLOW |
// O_DIRECTORY), and every entry is removed relative to the descriptor of the
// directory that holds it. A link is removed as a link, never followed, and
// a directory swapped for a link while the walk runs is refused at the open,
// not entered. The run's temporary directory (its stale levels, the
// directories of dead runs) and FSUtils's removal share this walk.
#pragma once

namespace qkrn::os {

struct OSFileTree {
  // Deletes everything inside the directory open as fd; closes fd. True
  // when everything went.
  static bool clearAt(int fd) noexcept;
  // Removes the entry name below the directory open as dirFd: a directory
  // with everything in it, anything else (a link, a file) as itself. True
  // when the entry is absent afterwards.
  static bool removeAt(int dirFd, const char* name) noexcept;
  // The same for a path: the parent opened by path, the last component
  // removed relative to it. True when the path is absent afterwards.
  static bool remove(const char* path) noexcept;
  // Deletes everything inside the directory at path (itself not a link);
  // false when it cannot be opened or something stays.
  static bool clear(const char* path) noexcept;
};

}  // namespace qkrn::os

// The well-known methods whose calls the class-descriptor writer records:
// Object.equals, Vector.elementAt, Vector.size and Hashtable.get (well-known
// methods 1 to 4).
#pragma once

#include <cstdint>

namespace qjit::fe {

class JMethod;

struct KnownMethodSet {
  // The well-known method numbers of the set, in the order they are tried.
  static constexpr int16_t kMethods[4] = {1, 2, 3, 4};
  // Whether the method is one of them.
  static bool contains(const JMethod* method);
};

}  // namespace qjit::fe

// The code-generation back end of a request and its factory. The built-in
// back end is made by the runtime interface; the optional optimising tier is
// loaded by class name, and without it the request ends with "should not
// reach here".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "compiler/u/TargetPlatform.h"

namespace qjit::u {

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the request's back end: the built-in one unless "UseNewCompiler" is
  // set without "BaselineAll".
  static Backend* create(class BackendRuntime& runtime);
  // The back end last made, or none.
  static Backend* current() noexcept;
  // Forgets the current back end (it belongs to its maker).
  static void clear() noexcept;

 protected:
  Backend() = default;
};

// A failure thrown by a loaded class's constructor, carrying the constructor's
// own failure text.
class ConstructorFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the factory needs of the runtime interface.
class BackendRuntime {
 public:
  virtual TargetPlatform& targetPlatform() = 0;
  // A new built-in back end on this runtime interface.
  virtual Backend* newBuiltInBackend() = 0;
  // Loads the named class and constructs it with this runtime interface;
  // throws when the class, its constructor or the type is wrong
  // (ConstructorFailure when the constructor itself failed).
  virtual Backend* constructByName(std::string_view className) = 0;

 protected:
  ~BackendRuntime() = default;
};

}  // namespace qjit::u

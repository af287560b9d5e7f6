// Start-up's part in hiding reflective invocation from the caller queries
// and stack traces: once the class library's reflection classes are
// compiled, the code of java.lang.reflect.Method.invoke and
// Constructor.newInstance is recorded as reflective invocation code (their
// frames are recognised by the code they run, whatever inlining or class
// names), and the library's accessor classes whose natives make the call
// (sun.reflect.NativeMethodAccessorImpl, NativeConstructorAccessorImpl) are
// marked as method-accessor classes.
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bootstrap {

struct ReflectiveFrames {
  // Records what the class library has of the above; a class or method it
  // lacks leaves nothing recorded for it and no exception pending. False
  // with the reason printed when an accessor class exists but cannot be
  // compiled.
  static bool record(thread::ExecEnv* ee) noexcept;
};

}  // namespace qkrn::bootstrap

// The launcher of Eclipse RCP applications: only the state that other
// modules consult lives here for now.
#pragma once

namespace qkrn::bootstrap {

struct EclipseMainMethodLauncher {
  // True once the Eclipse launch is over (the application shuts down).
  static bool isFinished() noexcept;
  static void setFinished(bool finished) noexcept;
};

}  // namespace qkrn::bootstrap

// The launcher of Eclipse RCP applications: on the main thread it loads the
// executable's launcher library ("ercplauncher_" and the suffix the
// executable set) for our class library's
// com.corvantis.vex.runtime.bootstrap.EclipseMainMethodLauncher, makes an
// instance of the configured main class, calls its run(String[]) with the
// program's arguments and exits with run's result, after telling the
// launcher library (eclipseLauncherAtExit). An exception on the way is
// printed as the thread's uncaught exception and the status is -1.
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bootstrap {

struct EclipseMainMethodLauncher {
  // Managed, on the main thread. Returns only with -version; otherwise it
  // ends the process through System.exit.
  static void eclipseLauncherRun(thread::ExecEnv* ee) noexcept;
  // The launcher library's suffix (a C string the executable keeps).
  static void setLibrarySuffix(const char* suffix) noexcept;
  // True once the Eclipse launch is over (the application shuts down).
  static bool isFinished() noexcept;
  static void setFinished(bool finished) noexcept;
};

}  // namespace qkrn::bootstrap

// The executable's entries (C convention).
extern "C" {
void EclipseMainMethodLauncher_setLibrarySuffix(const char* suffix) noexcept;
bool EclipseMainMethodLauncher_isFinished() noexcept;
}

package com.corvantis.vex.runtime.bootstrap;

/**
 * The Java half of an Eclipse RCP launch, which the kernel runs on the main thread: the
 * executable's launcher library ("ercplauncher_" and its suffix) is loaded for this class, and
 * defines its native {@link #eclipseLauncherAtExit}, called with the exit status before the
 * process exits.
 */
final class EclipseMainMethodLauncher {
  private EclipseMainMethodLauncher() {}

  static void loadLauncherLibrary(String suffix) {
    System.loadLibrary("ercplauncher_" + suffix);
  }

  static native void eclipseLauncherAtExit(int status);
}

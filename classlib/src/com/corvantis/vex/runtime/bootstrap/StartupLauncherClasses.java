package com.corvantis.vex.runtime.bootstrap;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.net.URL;
import java.security.CodeSource;
import java.security.ProtectionDomain;
import java.util.ArrayList;
import java.util.HashMap;

/**
 * Names the library classes that every start runs to make the main class's loader (the
 * launcher, its class path and code sources), so that they are compiled in one compilation:
 * the kernel loads them first, then compiles this class, and a compilation takes in every class
 * its code names that is loaded and not compiled yet (the nested classes these use through
 * their users). Never initialised or called.
 */
final class StartupLauncherClasses {
  private StartupLauncherClasses() {}

  static Class<?>[] classes() {
    return new Class<?>[] {
      ClassLoader.class,
      sun.misc.Launcher.class,
      ArrayList.class,
      File.class,
      StringBuilder.class,
      URL.class,
      sun.misc.ParseUtil.class,
      HashMap.class,
      sun.misc.URLClassPath.class,
      ByteArrayOutputStream.class,
      CodeSource.class,
      ProtectionDomain.class,
    };
  }
}

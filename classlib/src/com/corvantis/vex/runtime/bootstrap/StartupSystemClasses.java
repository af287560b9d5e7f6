package com.corvantis.vex.runtime.bootstrap;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.PrintStream;
import java.util.Properties;

/**
 * Names the library classes of the Java-level initialisation that every start runs (the
 * system properties, the standard streams, the termination signals), so that they are compiled
 * in one compilation: the kernel loads them first, then compiles this class, and a compilation
 * takes in every class its code names that is loaded and not compiled yet (the nested and
 * package-private classes these use through their users). Never initialised or called.
 */
final class StartupSystemClasses {
  private StartupSystemClasses() {}

  static Class<?>[] classes() {
    return new Class<?>[] {
      sun.reflect.NativeMethodAccessorImpl.class,
      sun.reflect.NativeConstructorAccessorImpl.class,
      StackTraceElement.class,
      Math.class,
      System.class,
      Properties.class,
      FileInputStream.class,
      FileDescriptor.class,
      FileOutputStream.class,
      BufferedInputStream.class,
      BufferedOutputStream.class,
      PrintStream.class,
      sun.misc.Signal.class,
      sun.misc.SharedSecrets.class,
      sun.misc.JavaLangAccess.class,
    };
  }
}

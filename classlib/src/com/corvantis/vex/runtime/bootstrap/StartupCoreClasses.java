package com.corvantis.vex.runtime.bootstrap;

import java.io.Serializable;
import java.lang.ref.PhantomReference;
import java.lang.ref.Reference;
import java.lang.ref.SoftReference;
import java.lang.ref.WeakReference;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/**
 * Names the core classes that the kernel compiles after java.lang.Class, so that they are
 * compiled in one compilation: the kernel loads them first, then compiles this class, and a
 * compilation takes in every class its code names that is loaded and not compiled yet. One
 * compilation reads the classes they share (Object, String, Class) once instead of once per
 * core class. Never initialised or called.
 */
final class StartupCoreClasses {
  private StartupCoreClasses() {}

  static Class<?>[] classes() {
    return new Class<?>[] {
      Thread.class,
      ThreadGroup.class,
      Throwable.class,
      OutOfMemoryError.class,
      NegativeArraySizeException.class,
      StackOverflowError.class,
      NullPointerException.class,
      ArrayIndexOutOfBoundsException.class,
      Reference.class,
      SoftReference.class,
      WeakReference.class,
      PhantomReference.class,
      Cloneable.class,
      Serializable.class,
      Field.class,
      Method.class,
      Constructor.class,
      InvocationTargetException.class,
      Void.class,
      Byte.class,
      Boolean.class,
      Character.class,
      Short.class,
      Integer.class,
      Long.class,
      Float.class,
      Double.class,
    };
  }
}

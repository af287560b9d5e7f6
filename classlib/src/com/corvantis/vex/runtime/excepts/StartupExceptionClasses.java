package com.corvantis.vex.runtime.excepts;

/**
 * Names the standard exception classes, all of which the kernel binds at start-up (a raise
 * after start-up never compiles its class: it may come inside a compilation or with the class
 * road's locks held), so that they are compiled in one compilation: the kernel loads them first, then compiles this class, and a
 * compilation takes in every class its code names that is loaded and not compiled yet. One
 * compilation reads the classes they share (Throwable, Object, String) once instead of once
 * per exception class. Never initialised or called.
 */
final class StartupExceptionClasses {
  private StartupExceptionClasses() {}

  static Class<?>[] classes() {
    return new Class<?>[] {
      Throwable.class,
      StackOverflowError.class,
      ArithmeticException.class,
      NullPointerException.class,
      ArrayStoreException.class,
      ArrayIndexOutOfBoundsException.class,
      IllegalMonitorStateException.class,
      Error.class,
      LinkageError.class,
      ClassCircularityError.class,
      ClassFormatError.class,
      UnsupportedClassVersionError.class,
      ExceptionInInitializerError.class,
      IncompatibleClassChangeError.class,
      AbstractMethodError.class,
      IllegalAccessError.class,
      InstantiationError.class,
      NoSuchFieldError.class,
      NoSuchMethodError.class,
      NoClassDefFoundError.class,
      UnsatisfiedLinkError.class,
      VerifyError.class,
      VirtualMachineError.class,
      InternalError.class,
      OutOfMemoryError.class,
      Exception.class,
      ClassNotFoundException.class,
      InterruptedException.class,
      RuntimeException.class,
      ClassCastException.class,
      IndexOutOfBoundsException.class,
      NegativeArraySizeException.class,
      ThreadDeath.class,
      UnknownError.class,
      CloneNotSupportedException.class,
      IllegalAccessException.class,
      InstantiationException.class,
      NoSuchMethodException.class,
      NoSuchFieldException.class,
      IllegalArgumentException.class,
      IllegalThreadStateException.class,
      NumberFormatException.class,
      StringIndexOutOfBoundsException.class,
      IllegalStateException.class,
      SecurityException.class,
      java.io.IOException.class,
      java.io.UTFDataFormatException.class,
      java.io.SyncFailedException.class,
      java.io.InterruptedIOException.class,
      java.util.zip.ZipException.class,
      java.util.zip.DataFormatException.class,
    };
  }
}

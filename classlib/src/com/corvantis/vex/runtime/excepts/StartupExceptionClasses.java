package com.corvantis.vex.runtime.excepts;

/**
 * Names the standard exception classes that the kernel binds at start-up, so that they are
 * compiled in one compilation: the kernel loads them first, then compiles this class, and a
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
    };
  }
}

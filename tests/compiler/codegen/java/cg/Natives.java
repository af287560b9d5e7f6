package cg;

// Native methods whose bodies are the C functions of harness/Natives.c: java
// runs them through JNI, cg_run through the wrappers the code generator makes.
// The last two methods are a replaceable method and its replacement (cg_run
// --replace twice=twiceReplacement).
public class Natives {
  static {
    System.loadLibrary("cgnatives");
  }

  static native int add(int a, int b);

  // Four arguments beyond the C convention's registers.
  static native long mix(long a, int b, long c, int d, long e, int f, long g, int h);

  static native double scale(double x, float y, int n);

  // Two double arguments beyond the C convention's registers.
  static native double sumDoubles(
      double a, double b, double c, double d, double e, double f, double g, double h, double i,
      double j);

  static native float half(float x);

  // Results the wrapper narrows: the C code may leave the upper bits of EAX.
  static native byte toByte(int v);

  static native short toShort(int v);

  static native char toChar(int v);

  static native boolean isPositive(int v);

  static native void touch(int v);

  // Throws ArithmeticException for a zero divisor.
  static native int divide(int a, int b);

  static synchronized native int locked(int a);

  // Throws ArithmeticException for a zero divisor, holding the class's lock.
  static synchronized native int lockedDivide(int a, int b);

  // Every argument register of the C call taken (two ints on the stack): the
  // first call, which links the method, must keep them all.
  static native double link6i8d(
      int a, int b, int c, int d, int e, int f, double g, double h, double i, double j, double k,
      double l, double m, double n);

  static int twice(int a, long b, int c, double d, int e, int f, int g) {
    return 2 * a;
  }

  static int twiceReplacement(int a, long b, int c, double d, int e, int f, int g) {
    return (int) (a * 1000 + b * 100 + c * 10 + (long) d + e - f * g);
  }
}

package cgn;

import java.io.PrintStream;

// Native methods through their wrappers: arguments and results of every
// kind (Arity: 0 to 20 arguments, static and instance), narrow and
// reference results, pending exceptions reaching the caller's handler,
// synchronized natives releasing their monitor, and a first call that
// links a native taking every argument register. Prints bit patterns only;
// the C side's checks are printed last. Every native but link6i8d is
// registered by the library's JNI_OnLoad.
public class Wrappers {
  static PrintStream out = System.out;

  static native void init();

  static native String failures();

  static native boolean retZ(int v);

  static native byte retB(int v);

  static native char retC(int v);

  static native short retS(int v);

  static native int retI(int v);

  static native byte dirtyB(int v);

  static native char dirtyC(int v);

  static native short dirtyS(int v);

  static native long retJ(long v);

  static native float retF(int bits);

  static native double retD(long bits);

  static native void retV(int v);

  static native String retNew(int v);

  static native Object retArg(Object o);

  static native Object retGlobal(Object o);

  static native Object retNull();

  static native int[] retArray(int n);

  native Object self();

  static native long widened(byte b, short s, char c, boolean z);

  static native int throwInt(String message);

  static native Object throwObj(String message);

  native double throwD(String message);

  static native void callbackThrows(int v);

  static native int callbackCleared(int v);

  static synchronized native int staticLocked(boolean raise);

  synchronized native int instanceLocked(boolean raise);

  static native long link6i8d(
      int a, int b, int c, int d, int e, int f, double g, double h, double i, double j, double k,
      double l, double m, double n);

  static void thrower(int v) {
    throw new UnsupportedOperationException("thrown by Java " + v);
  }

  static int viaJava(String message) {
    return throwInt(message) + 1;
  }

  static void returns() {
    int[] narrow = {0, 1, 0xFF, 0x7F, 0x80, 0xFFFF, 0x8000, 0x7FFF, 0x18000, -1, 0x12345678};
    for (int v : narrow) {
      out.println("narrow " + Integer.toHexString(v) + ": " + retZ(v) + " " + retB(v) + " "
          + (int) retC(v) + " " + retS(v) + " " + Integer.toHexString(retI(v)) + " " + dirtyB(v)
          + " " + (int) dirtyC(v) + " " + dirtyS(v));
    }
    long[] longs = {0L, -1L, 0x8000000000000000L, 0x5555555555555555L};
    for (long v : longs) out.println("long " + Long.toHexString(retJ(v)));
    int[] floats = {0, 0x80000000, 0x3FC00000, 1, 0x7F800000, 0xFF800000, 0x7F7FFFFF};
    for (int bits : floats) {
      out.println("float " + Integer.toHexString(Float.floatToRawIntBits(retF(bits))));
    }
    long[] doubles = {0L, 0x8000000000000000L, 0x3FF8000000000000L, 1L, 0x7FF0000000000000L};
    for (long bits : doubles) {
      out.println("double " + Long.toHexString(Double.doubleToRawLongBits(retD(bits))));
    }
    retV(3);
    out.println("void returned");
    out.println("new " + retNew(42) + " " + retNew(-1).length());
    String s = "argument";
    Object back = retArg(s);
    out.println("arg " + (back == s) + " " + back);
    out.println("arg null " + (retArg(null) == null));
    int[] array = {4, 5};
    out.println("arg array " + (retArg(array) == array));
    Object global = retGlobal(s);
    out.println("global " + (global == s));
    out.println("null " + (retNull() == null));
    int[] made = retArray(5);
    StringBuilder b = new StringBuilder("array");
    for (int v : made) b.append(' ').append(v);
    out.println(b);
    out.println("empty array " + retArray(0).length);
    Wrappers w = new Wrappers();
    out.println("self " + (w.self() == w));
    out.println("widened " + Long.toHexString(widened((byte) -1, (short) -2, (char) 0xFFFE, true)));
    out.println("widened " + Long.toHexString(widened((byte) 0x7F, (short) 0, (char) 1, false)));
  }

  static void exceptions() {
    try {
      out.println("not reached " + throwInt("from C"));
    } catch (IllegalStateException e) {
      out.println("caught " + e.getMessage());
    }
    try {
      out.println("not reached " + throwObj("object result"));
    } catch (IllegalArgumentException e) {
      out.println("caught " + e.getMessage());
    }
    try {
      out.println("not reached " + new Wrappers().throwD("double result"));
    } catch (ArithmeticException e) {
      out.println("caught " + e.getMessage());
    }
    try {
      out.println("not reached " + viaJava("two frames up"));
    } catch (IllegalStateException e) {
      out.println("caught " + e.getMessage());
    }
    try {
      callbackThrows(9);
      out.println("not reached");
    } catch (UnsupportedOperationException e) {
      out.println("caught " + e.getMessage());
    }
    out.println("cleared " + callbackCleared(4));
    // After all of them a plain call still works.
    out.println("after " + retI(1));
  }

  // Whether another thread can take o's monitor now (a monitor left held
  // by a wrapper would block it).
  static boolean free(final Object o) throws InterruptedException {
    final boolean[] took = new boolean[1];
    Thread t = new Thread() {
      public void run() {
        synchronized (o) {
          took[0] = true;
        }
      }
    };
    t.start();
    t.join(20000);
    return took[0];
  }

  static void monitors() throws InterruptedException {
    Wrappers w = new Wrappers();
    for (boolean raise : new boolean[] {false, true}) {
      try {
        out.println("static held " + staticLocked(raise));
      } catch (IllegalStateException e) {
        out.println("static caught " + e.getMessage());
      }
      out.println("static after: held " + Thread.holdsLock(Wrappers.class) + " free "
          + free(Wrappers.class));
      try {
        out.println("instance held " + w.instanceLocked(raise));
      } catch (IllegalStateException e) {
        out.println("instance caught " + e.getMessage());
      }
      out.println("instance after: held " + Thread.holdsLock(w) + " free " + free(w));
    }
    // Inside a synchronized block of the caller: the wrapper's monitor is a
    // second entry, and the caller still holds the first afterwards.
    synchronized (w) {
      try {
        w.instanceLocked(true);
      } catch (IllegalStateException e) {
        out.println("nested caught " + e.getMessage() + ", still held " + Thread.holdsLock(w));
      }
    }
    out.println("nested after: held " + Thread.holdsLock(w) + " free " + free(w));
  }

  static void link() {
    for (int k = 0; k < 3; k++) {
      long r = link6i8d(1 + k, -2, 3, 0x7FFFFFFF, 0x80000000, 6 * k, 0.5, -0.0, 1e300, -7.25,
          Double.MIN_VALUE, 8.0 + k, Double.NaN, -1e-300);
      out.println("link6i8d " + k + " " + Long.toHexString(r));
    }
  }

  public static void main(String[] args) throws Exception {
    System.loadLibrary("cgwrappers");
    init();
    Arity.run(out);
    returns();
    exceptions();
    monitors();
    out.println("checks from C: " + failures());
    // Last: the one native linked by its name on its first call.
    link();
    out.println("checks from C: " + failures());
  }
}

package p;

import java.util.function.Supplier;

// Touches every kind of constant-pool entry that a Java 8 class file holds.
public class Pool implements Runnable {
  static final long BIG = 0x123456789ABCDEF0L;
  static final double PI = 3.141592653589793;
  static final float F = 2.5f;
  static final int I = 123456789;

  interface Inner {
    String name();
  }

  long counter = BIG;

  public void run() {
    Object[] arrays = {String[].class, int[][].class, Inner[].class};
    Supplier<String> s = this::toString;
    int n = arrays.length * 1000000;
    double d = n * 2.75;
    float f = n * 1.25f;
    counter += (long) (PI * F + d + f) + I + n + s.get().length();
    Inner inner = () -> "x";
    System.out.println(inner.name() + "\u00e9\u20ac");
  }
}

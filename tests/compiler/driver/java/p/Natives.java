package p;

/** Native methods, static and instance, called from Java code of their class. */
public class Natives {
  public int base;

  public static native int twice(int x);

  public native long scaled(long x, int by);

  public static int twicePlusOne(int x) {
    return twice(x) + 1;
  }

  public long scaledBase(int by) {
    return scaled(base, by);
  }
}

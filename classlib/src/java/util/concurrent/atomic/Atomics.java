package java.util.concurrent.atomic;

/** What the package's classes share: field offsets and array element addressing. */
final class Atomics {
  private static final sun.misc.Unsafe U = sun.misc.Unsafe.getUnsafe();

  private Atomics() {}

  /** The offset of a declared instance field of one of the library's own classes. */
  static long offset(Class<?> c, String name) {
    try {
      return U.objectFieldOffset(c.getDeclaredField(name));
    } catch (NoSuchFieldException e) {
      throw new Error(e);
    }
  }

  /** The byte offset of element i of an array of this class, checked against its length. */
  static long element(Class<?> arrayClass, int length, int i) {
    if (i < 0 || i >= length) {
      throw new IndexOutOfBoundsException("index " + i);
    }
    return U.arrayBaseOffset(arrayClass) + (long) i * U.arrayIndexScale(arrayClass);
  }
}

package sun.reflect;

/** What the kernel tells about the calling frames. */
public final class Reflection {
  private Reflection() {}

  /**
   * The class of the method that called the method calling this one (reflective frames
   * passed); null when there is none.
   */
  public static native Class<?> getCallerClass();

  /**
   * The class whose method runs depth frames up: 0 is Reflection itself, 1 the method calling
   * this one (reflective frames not counted); null past the end of the stack.
   */
  public static native Class<?> getCallerClass(int depth);
}

package sun.reflect;

/** What the kernel tells about the calling frames. */
public final class Reflection {
  private Reflection() {}

  /**
   * The class of the method that called the method calling this one (reflective frames
   * passed); null when there is none.
   */
  public static native Class<?> getCallerClass();
}

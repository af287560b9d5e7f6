package java.lang;

import java.io.InputStream;
import java.io.PrintStream;

/**
 * The standard streams, system properties, time and array copying. The kernel supplies the
 * natives and sets the streams through setIn0, setOut0 and setErr0 during start-up.
 */
public final class System {
  public static final InputStream in = null;
  public static final PrintStream out = null;
  public static final PrintStream err = null;

  private System() {}

  public static void setIn(InputStream in) {
    setIn0(in);
  }

  public static void setOut(PrintStream out) {
    setOut0(out);
  }

  public static void setErr(PrintStream err) {
    setErr0(err);
  }

  private static native void setIn0(InputStream in);

  private static native void setOut0(PrintStream out);

  private static native void setErr0(PrintStream err);

  public static native long currentTimeMillis();

  public static native long nanoTime();

  public static native void arraycopy(Object src, int srcPos, Object dest, int destPos,
      int length);

  public static native int identityHashCode(Object x);

  /**
   * Temporary: the system properties as parallel key and value arrays, until java.util's
   * Properties arrives with the next slice of the library.
   */
  private static String[] propertyKeys = new String[0];
  private static String[] propertyValues = new String[0];
  private static int propertyCount;

  private static int propertyIndex(String key) {
    for (int i = 0; i < propertyCount; i++) {
      if (propertyKeys[i].equals(key)) {
        return i;
      }
    }
    return -1;
  }

  private static void checkKey(String key) {
    if (key == null) {
      throw new NullPointerException("key can't be null");
    }
    if (key.isEmpty()) {
      throw new IllegalArgumentException("key can't be empty");
    }
  }

  public static String getProperty(String key) {
    checkKey(key);
    synchronized (System.class) {
      int i = propertyIndex(key);
      return i < 0 ? null : propertyValues[i];
    }
  }

  public static String getProperty(String key, String def) {
    String value = getProperty(key);
    return value == null ? def : value;
  }

  public static String setProperty(String key, String value) {
    checkKey(key);
    if (value == null) {
      throw new NullPointerException();
    }
    synchronized (System.class) {
      int i = propertyIndex(key);
      if (i >= 0) {
        String old = propertyValues[i];
        propertyValues[i] = value;
        return old;
      }
      if (propertyCount == propertyKeys.length) {
        String[] keys = new String[propertyCount * 2 + 8];
        String[] values = new String[keys.length];
        System.arraycopy(propertyKeys, 0, keys, 0, propertyCount);
        System.arraycopy(propertyValues, 0, values, 0, propertyCount);
        propertyKeys = keys;
        propertyValues = values;
      }
      propertyKeys[propertyCount] = key;
      propertyValues[propertyCount++] = value;
      return null;
    }
  }

  public static String clearProperty(String key) {
    checkKey(key);
    synchronized (System.class) {
      int i = propertyIndex(key);
      if (i < 0) {
        return null;
      }
      String old = propertyValues[i];
      propertyCount--;
      System.arraycopy(propertyKeys, i + 1, propertyKeys, i, propertyCount - i);
      System.arraycopy(propertyValues, i + 1, propertyValues, i, propertyCount - i);
      propertyKeys[propertyCount] = null;
      propertyValues[propertyCount] = null;
      return old;
    }
  }

  public static String lineSeparator() {
    return "\n";
  }

  public static String getenv(String name) {
    if (name == null) {
      throw new NullPointerException();
    }
    return getenv0(name);
  }

  private static native String getenv0(String name);

  public static void exit(int status) {
    Runtime.getRuntime().exit(status);
  }

  public static void gc() {
    Runtime.getRuntime().gc();
  }

  public static void runFinalization() {
    Runtime.getRuntime().runFinalization();
  }

  public static void load(String filename) {
    Runtime.getRuntime().load(filename);
  }

  public static void loadLibrary(String libname) {
    Runtime.getRuntime().loadLibrary(libname);
  }

  public static native String mapLibraryName(String libname);
}

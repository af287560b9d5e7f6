package java.lang;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.util.Properties;

/**
 * The standard streams, system properties, time and array copying. The kernel supplies the
 * natives and runs initializeSystemClass during start-up, which makes the streams.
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

  private static Properties props;
  private static String lineSeparator = "\n";

  /** Fills props with the runtime's system properties and answers it (the kernel's native). */
  private static native Properties initProperties(Properties props);

  /**
   * Brings up the system properties and the standard streams; the kernel calls it once during
   * start-up, before any application code runs. Standard input is buffered; standard output
   * and error flush at every line, in the encoding that sun.stdout.encoding and
   * sun.stderr.encoding name, else the default encoding.
   */
  private static void initializeSystemClass() {
    props = new Properties();
    initProperties(props);
    String separator = props.getProperty("line.separator");
    if (separator != null) {
      lineSeparator = separator;
    }
    FileInputStream fdIn = new FileInputStream(FileDescriptor.in);
    FileOutputStream fdOut = new FileOutputStream(FileDescriptor.out);
    FileOutputStream fdErr = new FileOutputStream(FileDescriptor.err);
    setIn0(new BufferedInputStream(fdIn));
    setOut0(newPrintStream(fdOut, props.getProperty("sun.stdout.encoding")));
    setErr0(newPrintStream(fdErr, props.getProperty("sun.stderr.encoding")));
    // SIGINT, SIGTERM and SIGHUP run the shutdown hooks and exit.
    Terminator.setup();
    sun.misc.SharedSecrets.setJavaLangAccess(Shutdown.access());
  }

  private static PrintStream newPrintStream(FileOutputStream fos, String enc) {
    BufferedOutputStream buffered = new BufferedOutputStream(fos, 128);
    if (enc != null) {
      try {
        return new PrintStream(buffered, true, enc);
      } catch (UnsupportedEncodingException unused) {
        // The default encoding serves instead.
      }
    }
    return new PrintStream(buffered, true);
  }

  private static Properties properties() {
    Properties p = props;
    if (p == null) {
      synchronized (System.class) {
        if (props == null) {
          props = new Properties();
        }
        p = props;
      }
    }
    return p;
  }

  private static void checkKey(String key) {
    if (key == null) {
      throw new NullPointerException("key can't be null");
    }
    if (key.isEmpty()) {
      throw new IllegalArgumentException("key can't be empty");
    }
  }

  public static Properties getProperties() {
    return properties();
  }

  public static void setProperties(Properties props) {
    if (props == null) {
      props = new Properties();
      initProperties(props);
    }
    System.props = props;
  }

  public static String getProperty(String key) {
    checkKey(key);
    return properties().getProperty(key);
  }

  public static String getProperty(String key, String def) {
    checkKey(key);
    return properties().getProperty(key, def);
  }

  public static String setProperty(String key, String value) {
    checkKey(key);
    return (String) properties().setProperty(key, value);
  }

  public static String clearProperty(String key) {
    checkKey(key);
    return (String) properties().remove(key);
  }

  public static String lineSeparator() {
    return lineSeparator;
  }

  /** The console when standard input and output are both terminals, else null. */
  public static java.io.Console console() {
    return sun.misc.SharedSecrets.getJavaIOAccess().console();
  }

  public static String getenv(String name) {
    if (name == null) {
      throw new NullPointerException();
    }
    return getenv0(name);
  }

  private static native String getenv0(String name);

  /** The environment as it was at the first call: a map that cannot be changed. */
  private static java.util.Map<String, String> environment;

  public static java.util.Map<String, String> getenv() {
    synchronized (System.class) {
      if (environment == null) {
        String[] pairs = environ0();
        java.util.HashMap<String, String> map = new java.util.HashMap<String, String>();
        for (int i = 0; i + 1 < pairs.length; i += 2) {
          if (!map.containsKey(pairs[i])) {
            map.put(pairs[i], pairs[i + 1]);
          }
        }
        environment = new Environment(map);
      }
      return environment;
    }
  }

  /** The environment's names and values in turn. */
  private static native String[] environ0();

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
    Runtime.getRuntime().load0(sun.reflect.Reflection.getCallerClass(), filename);
  }

  public static void loadLibrary(String libname) {
    Runtime.getRuntime().loadLibrary0(sun.reflect.Reflection.getCallerClass(), libname);
  }

  public static native String mapLibraryName(String libname);
}

package sun.misc;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Makes the application class loader over the class path (java.class.path); it is the system
 * class loader. Extension directories are not searched: the application loader's parent is
 * the bootstrap loader.
 */
public class Launcher {
  private static final Launcher launcher = new Launcher();

  private final ClassLoader loader;

  public Launcher() {
    loader = AppClassLoader.getAppClassLoader(null);
    Thread.currentThread().setContextClassLoader(loader);
  }

  public static Launcher getLauncher() {
    return launcher;
  }

  public ClassLoader getClassLoader() {
    return loader;
  }

  /** The boot class path as a search path, made on first use. */
  private static URLClassPath bootstrapClassPath;

  /** The entries of sun.boot.class.path as a search path for the bootstrap loader's resources. */
  public static synchronized URLClassPath getBootstrapClassPath() {
    if (bootstrapClassPath == null) {
      String path = System.getProperty("sun.boot.class.path");
      bootstrapClassPath = new URLClassPath(path == null ? new URL[0] : pathToURLs(path));
    }
    return bootstrapClassPath;
  }

  /**
   * The file URL of a path: absolute, percent-encoded, and ending in '/' when it names an
   * existing directory, whatever its name; anything else (a jar, a missing entry) is a file.
   */
  public static URL getFileURL(File file) {
    String path = file.getAbsolutePath();
    if (!path.endsWith("/") && file.isDirectory()) {
      path = path + "/";
    }
    try {
      return new URL("file", "", ParseUtil.encodePath(path));
    } catch (MalformedURLException e) {
      throw new InternalError(e.toString());
    }
  }

  /**
   * The URLs of a path list; an empty entry stands for the current directory, and an entry "*"
   * or ending in "/*" for the directory's files ending in ".jar" or ".JAR" (in listing order).
   */
  static URL[] pathToURLs(String classPath) {
    java.util.ArrayList<URL> urls = new java.util.ArrayList<>();
    int start = 0;
    for (int i = 0; i <= classPath.length(); i++) {
      if (i == classPath.length() || classPath.charAt(i) == File.pathSeparatorChar) {
        String entry = classPath.substring(start, i);
        if (entry.equals("*") || entry.endsWith("/*")) {
          File dir = new File(entry.length() == 1 ? "." : entry.substring(0, entry.length() - 2));
          String[] names = dir.list();
          if (names != null) {
            for (String name : names) {
              if (name.endsWith(".jar") || name.endsWith(".JAR")) {
                urls.add(getFileURL(new File(dir, name)));
              }
            }
          }
        } else {
          urls.add(getFileURL(new File(entry.isEmpty() ? "." : entry)));
        }
        start = i + 1;
      }
    }
    return urls.toArray(new URL[urls.size()]);
  }

  /** The application class loader. */
  static class AppClassLoader extends URLClassLoader {
    AppClassLoader(URL[] urls, ClassLoader parent) {
      super(urls, parent);
    }

    public static ClassLoader getAppClassLoader(final ClassLoader extcl) {
      String classPath = System.getProperty("java.class.path");
      return new AppClassLoader(classPath == null ? new URL[0] : pathToURLs(classPath), extcl);
    }
  }
}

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

  /** The URLs of a path list; an empty entry stands for the current directory. */
  static URL[] pathToURLs(String classPath) {
    java.util.ArrayList<URL> urls = new java.util.ArrayList<>();
    int start = 0;
    for (int i = 0; i <= classPath.length(); i++) {
      if (i == classPath.length() || classPath.charAt(i) == File.pathSeparatorChar) {
        String entry = classPath.substring(start, i);
        urls.add(getFileURL(new File(entry.isEmpty() ? "." : entry)));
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

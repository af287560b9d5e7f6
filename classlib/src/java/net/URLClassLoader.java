package java.net;

import java.io.IOException;
import java.io.InputStream;
import java.security.CodeSource;
import java.security.SecureClassLoader;
import sun.misc.Resource;
import sun.misc.URLClassPath;

/** Loads classes and resources from a search path of URLs (directories in this library). */
public class URLClassLoader extends SecureClassLoader implements java.io.Closeable {
  private final URLClassPath ucp;

  public URLClassLoader(URL[] urls, ClassLoader parent) {
    super(parent);
    ucp = new URLClassPath(urls);
  }

  public URLClassLoader(URL[] urls) {
    super();
    ucp = new URLClassPath(urls);
  }

  protected void addURL(URL url) {
    ucp.addURL(url);
  }

  public URL[] getURLs() {
    return ucp.getURLs();
  }

  /** Reads name's class file from the search path and defines it with the entry's source. */
  @Override
  protected Class<?> findClass(final String name) throws ClassNotFoundException {
    String path = name.replace('.', '/').concat(".class");
    Resource res = ucp.getResource(path, false);
    if (res == null) {
      throw new ClassNotFoundException(name);
    }
    byte[] b;
    try {
      b = res.getBytes();
    } catch (IOException e) {
      throw new ClassNotFoundException(name, e);
    }
    int dot = name.lastIndexOf('.');
    if (dot >= 0) {
      String pkgName = name.substring(0, dot);
      java.util.jar.Manifest man;
      try {
        man = res.getManifest();
      } catch (IOException e) {
        throw new ClassNotFoundException(name, e);
      }
      Package pkg = getPackage(pkgName);
      if (pkg != null) {
        // A sealed package takes classes of its own entry only, and a package met before
        // cannot become sealed.
        if (pkg.isSealed()) {
          if (!pkg.isSealed(res.getCodeSourceURL())) {
            throw new SecurityException("sealing violation: package " + pkgName + " is sealed");
          }
        } else if (man != null && isSealed(pkgName, man)) {
          throw new SecurityException(
              "sealing violation: can't seal package " + pkgName + ": already loaded");
        }
      } else {
        try {
          if (man != null) {
            definePackage(pkgName, man, res.getCodeSourceURL());
          } else {
            definePackage(pkgName, null, null, null, null, null, null, null);
          }
        } catch (IllegalArgumentException e) {
          // Another thread defined it first.
        }
      }
    }
    CodeSource cs = new CodeSource(res.getCodeSourceURL(), res.getCertificates());
    return defineClass(name, b, 0, b.length, cs);
  }

  /** Whether the manifest seals the package: its own section's "Sealed", else the main one's. */
  private static boolean isSealed(String name, java.util.jar.Manifest man) {
    java.util.jar.Attributes own = man.getAttributes(name.replace('.', '/').concat("/"));
    String sealed = own != null ? own.getValue(java.util.jar.Attributes.Name.SEALED) : null;
    if (sealed == null) {
      java.util.jar.Attributes main = man.getMainAttributes();
      sealed = main != null ? main.getValue(java.util.jar.Attributes.Name.SEALED) : null;
    }
    return "true".equalsIgnoreCase(sealed);
  }

  /**
   * Defines a package from a jar's manifest: each title, version and vendor attribute
   * from the package's own section, else from the main section; sealed at url when the
   * "Sealed" attribute found the same way is "true".
   */
  protected Package definePackage(String name, java.util.jar.Manifest man, URL url)
      throws IllegalArgumentException {
    java.util.jar.Attributes own = man.getAttributes(name.replace('.', '/').concat("/"));
    java.util.jar.Attributes main = man.getMainAttributes();
    java.util.jar.Attributes.Name[] keys = {java.util.jar.Attributes.Name.SPECIFICATION_TITLE,
        java.util.jar.Attributes.Name.SPECIFICATION_VERSION,
        java.util.jar.Attributes.Name.SPECIFICATION_VENDOR,
        java.util.jar.Attributes.Name.IMPLEMENTATION_TITLE,
        java.util.jar.Attributes.Name.IMPLEMENTATION_VERSION,
        java.util.jar.Attributes.Name.IMPLEMENTATION_VENDOR, java.util.jar.Attributes.Name.SEALED};
    String[] values = new String[keys.length];
    for (int i = 0; i < keys.length; i++) {
      if (own != null) {
        values[i] = own.getValue(keys[i]);
      }
      if (values[i] == null && main != null) {
        values[i] = main.getValue(keys[i]);
      }
    }
    URL sealBase = "true".equalsIgnoreCase(values[6]) ? url : null;
    return definePackage(name, values[0], values[1], values[2], values[3], values[4], values[5],
        sealBase);
  }

  @Override
  public URL findResource(final String name) {
    Resource res = ucp.getResource(name, true);
    return res != null ? res.getURL() : null;
  }

  /** The URLs of every search-path entry's resource of that name, in search order. */
  @Override
  public java.util.Enumeration<URL> findResources(final String name) throws IOException {
    java.util.List<Resource> found = ucp.getResources(name);
    java.util.Vector<URL> urls = new java.util.Vector<URL>(found.size());
    for (Resource res : found) {
      urls.addElement(res.getURL());
    }
    return urls.elements();
  }

  /** The resource that getResource finds (the parents asked first), opened; or null. */
  @Override
  public InputStream getResourceAsStream(String name) {
    URL url = getResource(name);
    try {
      return url != null ? url.openStream() : null;
    } catch (IOException e) {
      return null;
    }
  }

  @Override
  public void close() throws IOException {
    ucp.closeLoaders();
  }

  public static URLClassLoader newInstance(final URL[] urls, final ClassLoader parent) {
    return new URLClassLoader(urls, parent);
  }
}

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
    CodeSource cs = new CodeSource(res.getCodeSourceURL(), res.getCertificates());
    return defineClass(name, b, 0, b.length, cs);
  }

  public URL findResource(final String name) {
    Resource res = ucp.getResource(name, true);
    return res != null ? res.getURL() : null;
  }

  public InputStream getResourceAsStream(String name) {
    Resource res = ucp.getResource(name, true);
    try {
      return res != null ? res.getInputStream() : null;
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

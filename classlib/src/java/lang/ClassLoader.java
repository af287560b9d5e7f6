package java.lang;

/**
 * Loads classes for the run-time environment. The bootstrap loader is the kernel's; other
 * loaders delegate to their parent first, then find the class themselves.
 */
public abstract class ClassLoader {
  private final ClassLoader parent;

  protected ClassLoader(ClassLoader parent) {
    this.parent = parent;
  }

  protected ClassLoader() {
    this(getSystemClassLoader());
  }

  public Class<?> loadClass(String name) throws ClassNotFoundException {
    return loadClass(name, false);
  }

  protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
    synchronized (this) {
      Class<?> c = findLoadedClass(name);
      if (c == null) {
        try {
          c = parent != null ? parent.loadClass(name, false) : findBootstrapClass(name);
        } catch (ClassNotFoundException e) {
          c = null;
        }
        if (c == null) {
          c = findClass(name);
        }
      }
      if (resolve) {
        resolveClass(c);
      }
      return c;
    }
  }

  protected Class<?> findClass(String name) throws ClassNotFoundException {
    throw new ClassNotFoundException(name);
  }

  protected final Class<?> defineClass(String name, byte[] b, int off, int len)
      throws ClassFormatError {
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    return defineClass1(name, b, off, len, null, null);
  }

  protected final Class<?> defineClass(String name, byte[] b, int off, int len,
      java.security.ProtectionDomain protectionDomain) throws ClassFormatError {
    if (off < 0 || len < 0 || off > b.length - len) {
      throw new ArrayIndexOutOfBoundsException();
    }
    return defineClass1(name, b, off, len, protectionDomain, null);
  }

  private native Class<?> defineClass1(String name, byte[] b, int off, int len,
      java.security.ProtectionDomain pd, String source);

  protected final void resolveClass(Class<?> c) {
    resolveClass0(c);
  }

  private native void resolveClass0(Class<?> c);

  /** The class the bootstrap loader has for name, or null. */
  private native Class<?> findBootstrapClass(String name);

  protected final Class<?> findLoadedClass(String name) {
    return findLoadedClass0(name);
  }

  private native Class<?> findLoadedClass0(String name);

  public final ClassLoader getParent() {
    return parent;
  }

  /** The launcher's application class loader, made on first use. */
  private static ClassLoader scl;

  public static ClassLoader getSystemClassLoader() {
    synchronized (ClassLoader.class) {
      if (scl == null) {
        scl = sun.misc.Launcher.getLauncher().getClassLoader();
      }
      return scl;
    }
  }

  /** Native libraries cannot be loaded yet: the library loading natives are a later slice. */
  static void loadLibrary(String name, boolean isAbsolute) {
    throw new UnsatisfiedLinkError("Native libraries are not supported yet: " + name);
  }

  public void setDefaultAssertionStatus(boolean enabled) {}

  public void setPackageAssertionStatus(String packageName, boolean enabled) {}

  public void setClassAssertionStatus(String className, boolean enabled) {}

  public void clearAssertionStatus() {}
}

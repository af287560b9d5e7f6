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
    synchronized (getClassLoadingLock(name)) {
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

  /** Defines the class that the bytes name. */
  @Deprecated
  protected final Class<?> defineClass(byte[] b, int off, int len) throws ClassFormatError {
    return defineClass(null, b, off, len);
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

  /**
   * Defines the class whose bytes remain in the buffer: read in place from its array, which
   * leaves the position, or else read to the limit, as java does.
   */
  protected final Class<?> defineClass(String name, java.nio.ByteBuffer b,
      java.security.ProtectionDomain protectionDomain) throws ClassFormatError {
    if (b.hasArray()) {
      return defineClass(name, b.array(), b.arrayOffset() + b.position(), b.remaining(),
          protectionDomain);
    }
    byte[] bytes = new byte[b.remaining()];
    b.get(bytes);
    return defineClass(name, bytes, 0, bytes.length, protectionDomain);
  }

  private native Class<?> defineClass1(String name, byte[] b, int off, int len,
      java.security.ProtectionDomain pd, String source);

  /** Gives a class this loader defined its signers. */
  protected final void setSigners(Class<?> c, Object[] signers) {
    c.setSigners(signers);
  }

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

  /** Loads the class through the system class loader (the bootstrap loader without one). */
  protected final Class<?> findSystemClass(String name) throws ClassNotFoundException {
    ClassLoader system = getSystemClassLoader();
    if (system == null) {
      Class<?> c = findBootstrapClass(name);
      if (c == null) {
        throw new ClassNotFoundException(name);
      }
      return c;
    }
    return system.loadClass(name);
  }

  // ---- Parallel loading ----

  /** The loader classes registered through registerAsParallelCapable, in a growing array. */
  private static Class<?>[] registeredParallel = new Class<?>[0];

  /**
   * Whether the loader class is parallel capable: ClassLoader and the library's own loaders
   * (SecureClassLoader, URLClassLoader, the application loader) are from the start, without
   * a lookup of their caller at start-up; others once registered.
   */
  private static boolean isParallelCapable(Class<?> c) {
    if (c == ClassLoader.class) {
      return true;
    }
    if (c.getClassLoader() == null) {
      String name = c.getName();
      if (name.equals("java.security.SecureClassLoader") || name.equals("java.net.URLClassLoader")
          || name.equals("sun.misc.Launcher$AppClassLoader")) {
        return true;
      }
    }
    synchronized (ClassLoader.class) {
      for (Class<?> r : registeredParallel) {
        if (r == c) {
          return true;
        }
      }
    }
    return false;
  }

  /** One lock per class name for a parallel-capable loader; null for any other. */
  private final java.util.HashMap<String, Object> parallelLocks =
      isParallelCapable(getClass()) ? new java.util.HashMap<String, Object>() : null;

  /**
   * Registers the calling loader class as parallel capable, which it can be only when its
   * superclass is; answers whether it is registered.
   */
  protected static boolean registerAsParallelCapable() {
    Class<?> caller = sun.reflect.Reflection.getCallerClass();
    if (caller == null || !ClassLoader.class.isAssignableFrom(caller)) {
      return false;
    }
    if (isParallelCapable(caller)) {
      return true;
    }
    if (!isParallelCapable(caller.getSuperclass())) {
      return false;
    }
    synchronized (ClassLoader.class) {
      Class<?>[] grown = new Class<?>[registeredParallel.length + 1];
      System.arraycopy(registeredParallel, 0, grown, 0, registeredParallel.length);
      grown[registeredParallel.length] = caller;
      registeredParallel = grown;
    }
    return true;
  }

  /**
   * The object loadClass locks while it loads the class: this loader, or for a parallel-capable
   * loader an object of the class name's own.
   */
  protected Object getClassLoadingLock(String className) {
    if (parallelLocks == null) {
      return this;
    }
    synchronized (parallelLocks) {
      Object lock = parallelLocks.get(className);
      if (lock == null) {
        lock = new Object();
        parallelLocks.put(className, lock);
      }
      return lock;
    }
  }

  // ---- Resources ----

  /**
   * The resource of that name: the parent's (the bootstrap loader's at the top), else this
   * loader's own findResource; null when none has it.
   */
  public java.net.URL getResource(String name) {
    java.net.URL url = parent != null ? parent.getResource(name) : BootResources.find(name);
    return url != null ? url : findResource(name);
  }

  /** Every resource of that name: the parent's (or the bootstrap loader's), then this one's. */
  public java.util.Enumeration<java.net.URL> getResources(String name)
      throws java.io.IOException {
    java.util.Vector<java.net.URL> all = new java.util.Vector<java.net.URL>();
    java.util.Enumeration<java.net.URL> inherited =
        parent != null ? parent.getResources(name) : BootResources.findAll(name);
    while (inherited.hasMoreElements()) {
      all.addElement(inherited.nextElement());
    }
    java.util.Enumeration<java.net.URL> own = findResources(name);
    while (own.hasMoreElements()) {
      all.addElement(own.nextElement());
    }
    return all.elements();
  }

  /** This loader's own resource of that name; none here. */
  protected java.net.URL findResource(String name) {
    return null;
  }

  /** This loader's own resources of that name; none here. */
  protected java.util.Enumeration<java.net.URL> findResources(String name)
      throws java.io.IOException {
    return java.util.Collections.emptyEnumeration();
  }

  /** The resource's contents, opened; null when there is no such resource or it cannot open. */
  public java.io.InputStream getResourceAsStream(String name) {
    java.net.URL url = getResource(name);
    try {
      return url != null ? url.openStream() : null;
    } catch (java.io.IOException e) {
      return null;
    }
  }

  public static java.net.URL getSystemResource(String name) {
    ClassLoader system = getSystemClassLoader();
    return system != null ? system.getResource(name) : BootResources.find(name);
  }

  public static java.util.Enumeration<java.net.URL> getSystemResources(String name)
      throws java.io.IOException {
    ClassLoader system = getSystemClassLoader();
    return system != null ? system.getResources(name) : BootResources.findAll(name);
  }

  public static java.io.InputStream getSystemResourceAsStream(String name) {
    java.net.URL url = getSystemResource(name);
    try {
      return url != null ? url.openStream() : null;
    } catch (java.io.IOException e) {
      return null;
    }
  }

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

  // ---- Packages ----

  /** The packages this loader defined, by dotted name. */
  private final java.util.HashMap<String, Package> packages =
      new java.util.HashMap<String, Package>();

  /**
   * Defines a package of this loader; IllegalArgumentException when the loader has defined one
   * of that name already.
   */
  protected Package definePackage(String name, String specTitle, String specVersion,
      String specVendor, String implTitle, String implVersion, String implVendor,
      java.net.URL sealBase) throws IllegalArgumentException {
    synchronized (packages) {
      if (packages.get(name) != null) {
        throw new IllegalArgumentException(name);
      }
      Package p = new Package(name, specTitle, specVersion, specVendor, implTitle, implVersion,
          implVendor, sealBase, this);
      packages.put(name, p);
      return p;
    }
  }

  /** The package of that name this loader or an ancestor defined, or null. */
  protected Package getPackage(String name) {
    Package p;
    synchronized (packages) {
      p = packages.get(name);
    }
    if (p == null) {
      p = parent != null ? parent.getPackage(name) : Package.getSystemPackage(name);
    }
    return p;
  }

  /** The packages of this loader and its ancestors; this loader's first for a shared name. */
  protected Package[] getPackages() {
    java.util.HashMap<String, Package> all = new java.util.HashMap<String, Package>();
    Package[] inherited = parent != null ? parent.getPackages() : Package.getSystemPackages();
    for (Package p : inherited) {
      all.put(p.getName(), p);
    }
    synchronized (packages) {
      all.putAll(packages);
    }
    return all.values().toArray(new Package[all.size()]);
  }

  /**
   * The kernel defines the package of a precompiled class in its loader through this: the seal
   * base is the code source URL of the jar, a path relative to java.home when jarRelToJRE.
   */
  private static void definePackageFor(ClassLoader loader, String name, String specTitle,
      String specVersion, String specVendor, String implTitle, String implVersion,
      String implVendor, String sealJar, boolean jarRelToJRE) throws java.io.IOException {
    java.net.URL sealBase = null;
    if (sealJar != null) {
      String path = jarRelToJRE ? System.getProperty("java.home") + "/" + sealJar : sealJar;
      sealBase = new java.io.File(path).getCanonicalFile().toURL();
    }
    loader.definePackage(name, specTitle, specVersion, specVendor, implTitle, implVersion,
        implVendor, sealBase);
  }

  // ---- Native libraries ----

  /**
   * A JNI library loaded for a class loader (or the system's, for the bootstrap loader). The
   * kernel's natives open it, run its JNI_OnLoad and look its symbols up.
   */
  static class NativeLibrary {
    /** The dynamic loader's handle: 0 until loaded, 1 for a library built into the kernel. */
    long handle;
    private int jniVersion;
    /** The class whose loader loads the library. */
    private final Class<?> fromClass;
    /** The canonical path, or the plain name of a built-in library. */
    String name;
    private final boolean isBuiltin;
    boolean loaded;

    NativeLibrary(Class<?> fromClass, String name, boolean isBuiltin) {
      this.fromClass = fromClass;
      this.name = name;
      this.isBuiltin = isBuiltin;
    }

    native void load(String name, boolean isBuiltin);

    native long find(String name);

    native void unload(String name, boolean isBuiltin);

    /** The class that loads the library whose JNI_OnLoad runs (the kernel's FindClass asks). */
    static Class<?> getFromClass() {
      return nativeLibraryContext.peek().fromClass;
    }
  }

  // The library lists are made by the first library load (libraryLists), not at start-up: a
  // program that loads no library never needs them. Each is assigned once, under the class's
  // lock; the kernel reads loadedLibraryNames and takes null for no library.

  /** The paths of every library loaded, by any loader. */
  private static java.util.Vector<String> loadedLibraryNames;
  /** The libraries of the bootstrap loader (loaded by classes without a loader). */
  private static java.util.Vector<NativeLibrary> systemNativeLibraries;
  /** The libraries whose JNI_OnLoad runs, innermost last. */
  private static java.util.Stack<NativeLibrary> nativeLibraryContext;
  /** This loader's libraries. */
  private java.util.Vector<NativeLibrary> nativeLibraries;

  /** The library list of a loader (null: the bootstrap loader's), made with the others. */
  private static synchronized java.util.Vector<NativeLibrary> libraryLists(ClassLoader loader) {
    if (loadedLibraryNames == null) {
      loadedLibraryNames = new java.util.Vector<String>();
      systemNativeLibraries = new java.util.Vector<NativeLibrary>();
      nativeLibraryContext = new java.util.Stack<NativeLibrary>();
    }
    if (loader == null) {
      return systemNativeLibraries;
    }
    if (loader.nativeLibraries == null) {
      loader.nativeLibraries = new java.util.Vector<NativeLibrary>();
    }
    return loader.nativeLibraries;
  }

  /** The library list of a loader as it is: null while it has loaded none. */
  private static synchronized java.util.Vector<NativeLibrary> loadedLibraries(ClassLoader loader) {
    return loader != null ? loader.nativeLibraries : systemNativeLibraries;
  }

  /** The name of a library built into the kernel ("lib" and ".so" stripped), or null. */
  private static native String findBuiltinLib(String name);

  /** The absolute path of a library that this loader knows, or null to search the paths. */
  protected String findLibrary(String libname) {
    return null;
  }

  /** The elements of a path property (':'-separated; an empty element is "."). */
  private static String[] pathElements(String key) {
    String path = System.getProperty(key);
    if (path == null || path.isEmpty()) {
      return new String[0];
    }
    java.util.ArrayList<String> elements = new java.util.ArrayList<String>();
    int start = 0;
    while (true) {
      int end = path.indexOf(':', start);
      String element = end < 0 ? path.substring(start) : path.substring(start, end);
      elements.add(element.isEmpty() ? "." : element);
      if (end < 0) {
        break;
      }
      start = end + 1;
    }
    return elements.toArray(new String[elements.size()]);
  }

  /**
   * Loads the library for fromClass's loader: an absolute path as it is; else the loader's
   * findLibrary, then lib<name>.so in sun.boot.library.path and java.library.path.
   */
  static void loadLibrary(Class<?> fromClass, String name, boolean isAbsolute) {
    ClassLoader loader = fromClass == null ? null : fromClass.getClassLoader();
    if (isAbsolute) {
      if (loadLibrary0(fromClass, name)) {
        return;
      }
      throw new UnsatisfiedLinkError("Can't load library: " + name);
    }
    if (loader != null) {
      String file = loader.findLibrary(name);
      if (file != null) {
        if (!file.startsWith("/")) {
          throw new UnsatisfiedLinkError(
              "ClassLoader.findLibrary failed to return an absolute path: " + file);
        }
        if (loadLibrary0(fromClass, file)) {
          return;
        }
        throw new UnsatisfiedLinkError("Can't load " + file);
      }
    }
    String file = System.mapLibraryName(name);
    for (String dir : pathElements("sun.boot.library.path")) {
      if (loadLibrary0(fromClass, dir + "/" + file)) {
        return;
      }
    }
    for (String dir : pathElements("java.library.path")) {
      if (loadLibrary0(fromClass, dir + "/" + file)) {
        return;
      }
    }
    throw new UnsatisfiedLinkError("no " + name + " in java.library.path: "
        + System.getProperty("java.library.path"));
  }

  /** The last path element: the file's name. */
  private static String fileName(String path) {
    return path.substring(path.lastIndexOf('/') + 1);
  }

  /**
   * Loads the library at path for fromClass's loader unless it has it already; false when the
   * library cannot be opened. A library belongs to one loader.
   */
  private static boolean loadLibrary0(Class<?> fromClass, String path) {
    String name = findBuiltinLib(fileName(path));
    boolean isBuiltin = name != null;
    if (!isBuiltin) {
      name = path;
    }
    ClassLoader loader = fromClass == null ? null : fromClass.getClassLoader();
    java.util.Vector<NativeLibrary> libs = libraryLists(loader);
    synchronized (libs) {
      for (int i = 0; i < libs.size(); i++) {
        if (name.equals(libs.elementAt(i).name)) {
          return true;
        }
      }
      synchronized (loadedLibraryNames) {
        if (loadedLibraryNames.contains(name)) {
          throw new UnsatisfiedLinkError(
              "Native Library " + name + " already loaded in another classloader");
        }
        // A library whose JNI_OnLoad loads it again.
        for (int i = 0; i < nativeLibraryContext.size(); i++) {
          NativeLibrary lib = nativeLibraryContext.elementAt(i);
          if (name.equals(lib.name)) {
            ClassLoader other = lib.fromClass == null ? null : lib.fromClass.getClassLoader();
            if (other == loader) {
              return true;
            }
            throw new UnsatisfiedLinkError(
                "Native Library " + name + " is being loaded in another classloader");
          }
        }
        NativeLibrary lib = new NativeLibrary(fromClass, name, isBuiltin);
        nativeLibraryContext.push(lib);
        try {
          lib.load(name, isBuiltin);
        } finally {
          nativeLibraryContext.pop();
        }
        if (!lib.loaded) {
          return false;
        }
        loadedLibraryNames.addElement(name);
        libs.addElement(lib);
        return true;
      }
    }
  }

  /** The address of a native symbol in the loader's libraries, or 0 (the kernel's linker asks). */
  static long findNative(ClassLoader loader, String name) {
    java.util.Vector<NativeLibrary> libs = loadedLibraries(loader);
    if (libs == null) {
      return 0;
    }
    synchronized (libs) {
      for (int i = 0; i < libs.size(); i++) {
        long address = libs.elementAt(i).find(name);
        if (address != 0) {
          return address;
        }
      }
    }
    return 0;
  }

  public void setDefaultAssertionStatus(boolean enabled) {}

  public void setPackageAssertionStatus(String packageName, boolean enabled) {}

  public void setClassAssertionStatus(String className, boolean enabled) {}

  public void clearAssertionStatus() {}
}

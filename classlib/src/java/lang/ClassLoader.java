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

package java.lang;

/** The interface of the application to its run-time environment. */
public class Runtime {
  private static final Runtime currentRuntime = new Runtime();

  private Runtime() {}

  public static Runtime getRuntime() {
    return currentRuntime;
  }

  public void exit(int status) {
    Shutdown.exit(status);
  }

  public void addShutdownHook(Thread hook) {
    Shutdown.addHook(hook);
  }

  public boolean removeShutdownHook(Thread hook) {
    return Shutdown.removeHook(hook);
  }

  public void halt(int status) {
    Shutdown.halt(status);
  }

  public native int availableProcessors();

  public native long freeMemory();

  public native long totalMemory();

  public native long maxMemory();

  public native void gc();

  private static native void runFinalization0();

  public void runFinalization() {
    runFinalization0();
  }

  public native void traceInstructions(boolean on);

  public native void traceMethodCalls(boolean on);

  public void load(String filename) {
    load0(sun.reflect.Reflection.getCallerClass(), filename);
  }

  void load0(Class<?> fromClass, String filename) {
    if (filename == null) {
      throw new NullPointerException();
    }
    if (!filename.startsWith("/")) {
      throw new UnsatisfiedLinkError("Expecting an absolute path of the library: " + filename);
    }
    ClassLoader.loadLibrary(fromClass, filename, true);
  }

  public void loadLibrary(String libname) {
    loadLibrary0(sun.reflect.Reflection.getCallerClass(), libname);
  }

  void loadLibrary0(Class<?> fromClass, String libname) {
    if (libname == null) {
      throw new NullPointerException();
    }
    if (libname.indexOf('/') >= 0) {
      throw new UnsatisfiedLinkError("Directory separator should not appear in library name: "
          + libname);
    }
    ClassLoader.loadLibrary(fromClass, libname, false);
  }

  /** Answers in unchanged, as Java 8 does. */
  @Deprecated
  public java.io.InputStream getLocalizedInputStream(java.io.InputStream in) {
    return in;
  }

  /** Answers out unchanged, as Java 8 does. */
  @Deprecated
  public java.io.OutputStream getLocalizedOutputStream(java.io.OutputStream out) {
    return out;
  }
}

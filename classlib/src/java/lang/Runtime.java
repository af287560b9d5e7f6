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

  public Process exec(String command) throws java.io.IOException {
    return exec(command, null, null);
  }

  public Process exec(String command, String[] envp) throws java.io.IOException {
    return exec(command, envp, null);
  }

  public Process exec(String command, String[] envp, java.io.File dir)
      throws java.io.IOException {
    if (command.length() == 0) {
      throw new IllegalArgumentException("Empty command");
    }
    java.util.StringTokenizer st = new java.util.StringTokenizer(command);
    String[] cmdarray = new String[st.countTokens()];
    for (int i = 0; st.hasMoreTokens(); i++) {
      cmdarray[i] = st.nextToken();
    }
    return exec(cmdarray, envp, dir);
  }

  public Process exec(String[] cmdarray) throws java.io.IOException {
    return exec(cmdarray, null, null);
  }

  public Process exec(String[] cmdarray, String[] envp) throws java.io.IOException {
    return exec(cmdarray, envp, null);
  }

  /** Each "name=value" of envp replaces the whole environment; text after a NUL is dropped. */
  public Process exec(String[] cmdarray, String[] envp, java.io.File dir)
      throws java.io.IOException {
    ProcessBuilder pb = new ProcessBuilder(cmdarray).directory(dir);
    if (envp != null) {
      java.util.Map<String, String> env = pb.environment();
      env.clear();
      for (String entry : envp) {
        int nul = entry.indexOf('\u0000');
        if (nul != -1) {
          entry = entry.substring(0, nul);
        }
        int eq = entry.indexOf('=', 1);
        if (eq != -1) {
          env.put(entry.substring(0, eq), entry.substring(eq + 1));
        }
      }
    }
    return pb.start();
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

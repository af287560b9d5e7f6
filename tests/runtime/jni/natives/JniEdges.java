import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;

/**
 * The edge cases of native methods, driven from Java through a gcc-built JNI library
 * (libjniedges.so, loaded by System.loadLibrary; its JNI_OnLoad registers the natives). The
 * first argument names the case; "calls", "privileged", "fresh", "nulls" and "close-race" print
 * the same on java 17, the others print the kernel's own answers (or end the process).
 */
public class JniEdges {
  static {
    System.loadLibrary("jniedges");
  }

  // Local references and frames.
  static native int makeLocals(int count);
  static native Object unpoppedFrame(Object kept);
  static native Object asGlobal(Object o);
  // Seven integer-class C arguments (environment, class, five), and a mix that spills both
  // kinds of register to the stack.
  static native String seven(int a, Object b, long c, String d, int e);
  static native String spill(int i1, double d1, long l2, float f2, Object o3, double d3,
      int i4, double d4, byte b5, double d5, char c6, double d6, short s7, double d7,
      boolean z8, double d8, long l9, double d9, float f10);
  // Exceptions.
  static native int throwNew(String className, String message);
  static native String callThrower();
  static native void missing();
  static native boolean describe(Throwable t);
  // Objects made fresh on every call.
  static native String fresh(int i);
  static native int[] freshArray(int i);
  // The kernel's own answers.
  static native String localCapacity();
  static native String nullMisuse();
  static native String globalRefs(Object a, Object b, Object c);
  static native void fatal(String message);
  static native void deleteGlobalAsLocal(Object o);
  static native String jvmInterface(String shim, FileDescriptor descriptor);

  static final class Lazy {
    static {
      System.out.println("Lazy initialised");
    }

    static native int value();
  }

  static final class NoStringConstructor extends RuntimeException {
    NoStringConstructor() {}
  }

  static void thrower() {
    throw new IllegalStateException("thrown by Java");
  }

  static void calls() {
    int made = 0;
    for (int round = 0; round < 3000; ++round) made += makeLocals(1000);
    System.out.println("locals made " + made);
    Object kept = new Object();
    int same = 0;
    for (int round = 0; round < 10000; ++round) {
      if (unpoppedFrame(kept) == kept) ++same;
    }
    System.out.println("unpopped frames " + same);
    Object o = new StringBuilder("global");
    System.out.println("a global reference returned: " + (asGlobal(o) == o));
    System.out.println(seven(-7, "object", 1L << 40, "text", 0x7fffffff));
    System.out.println(spill(1, 1.5, -2L, 2.25f, "three", 3.5, 4, 4.5, (byte) -5, 5.5, 'x', 6.5,
        (short) -7, 7.5, true, 8.5, Long.MIN_VALUE, 9.5, -10.25f));
    try {
      throwNew("java/lang/IllegalArgumentException", "from C");
      System.out.println("no exception");
    } catch (IllegalArgumentException e) {
      System.out.println("ThrowNew: " + e.getMessage());
    }
    try {
      throwNew("java/lang/UnsupportedOperationException", null);
      System.out.println("no exception");
    } catch (UnsupportedOperationException e) {
      System.out.println("ThrowNew without message: " + e.getMessage());
    }
    try {
      throwNew("JniEdges$NoStringConstructor", "lost");
      System.out.println("no exception");
    } catch (NoSuchMethodError e) {
      System.out.println("ThrowNew without a (String) constructor: NoSuchMethodError");
    }
    try {
      System.out.println("callThrower returned " + callThrower());
    } catch (IllegalStateException e) {
      System.out.println("pending after the native: " + e.getMessage());
    }
    // ExceptionDescribe prints nothing for a ThreadDeath or without an exception, else the
    // trace on standard error; no exception stays pending.
    System.out.println("described ThreadDeath, pending " + describe(new ThreadDeath()));
    System.out.println("described nothing, pending " + describe(null));
    System.out.println("described, pending " + describe(new RuntimeException("described")));
    System.out.println("Lazy.value " + Lazy.value());
    try {
      missing();
    } catch (UnsatisfiedLinkError e) {
      System.out.println("missing: UnsatisfiedLinkError");
    }
  }

  static volatile boolean done;

  static void fresh() throws InterruptedException {
    Thread collector = new Thread("collector") {
      public void run() {
        int collections = 0;
        while (!done) {
          System.gc();
          ++collections;
        }
        System.out.println("collector stopped " + (collections > 0));
      }
    };
    collector.start();
    int wrong = 0;
    for (int i = 0; i < 100000; ++i) {
      String s = fresh(i);
      int[] a = freshArray(i);
      if (!s.equals("fresh " + i) || a.length != 3 || a[0] != i || a[2] != -i) ++wrong;
    }
    done = true;
    collector.join();
    System.out.println("fresh objects 100000, wrong " + wrong);
  }

  // Eight writers and a closer on one stream (a file the caller names): every writer stops
  // with an IOException once the stream is closed; the closer closes it twice.
  static void closeRace(String file) throws Exception {
    final FileOutputStream out = new FileOutputStream(file);
    final int[] stopped = new int[1];
    Thread[] writers = new Thread[8];
    for (int w = 0; w < writers.length; ++w) {
      writers[w] = new Thread() {
        public void run() {
          byte[] line = "written by a writer\n".getBytes();
          try {
            while (true) out.write(line);
          } catch (IOException e) {
            synchronized (stopped) {
              ++stopped[0];
            }
          }
        }
      };
      writers[w].start();
    }
    Thread.sleep(50);
    Thread closer = new Thread() {
      public void run() {
        try {
          out.close();
          out.close();
        } catch (IOException e) {
          System.out.println("close failed");
        }
      }
    };
    closer.start();
    closer.join();
    for (Thread w : writers) w.join();
    System.out.println("writers stopped " + stopped[0]);
  }

  // The kernel's doPrivileged natives: a result, a checked exception wrapped, an unchecked one
  // as it is, a nested call, and the context of the stack inside.
  static void privileged() throws Exception {
    String r = java.security.AccessController.doPrivileged(
        new java.security.PrivilegedAction<String>() {
          public String run() {
            return "context " + (java.security.AccessController.getContext() != null);
          }
        });
    System.out.println("privileged: " + r);
    try {
      java.security.AccessController.doPrivileged(
          new java.security.PrivilegedExceptionAction<Object>() {
            public Object run() throws Exception {
              throw new IOException("checked");
            }
          });
    } catch (java.security.PrivilegedActionException e) {
      System.out.println("wrapped " + e.getException());
    }
    try {
      java.security.AccessController.doPrivileged(new java.security.PrivilegedAction<Object>() {
        public Object run() {
          throw new IllegalStateException("unchecked");
        }
      });
    } catch (IllegalStateException e) {
      System.out.println("as it is: " + e.getMessage());
    }
    Integer n = java.security.AccessController.doPrivileged(
        new java.security.PrivilegedAction<Integer>() {
          public Integer run() {
            return java.security.AccessController.doPrivileged(
                new java.security.PrivilegedAction<Integer>() {
                  public Integer run() {
                    return 42;
                  }
                });
          }
        });
    System.out.println("nested " + n);
  }

  public static void main(String[] args) throws Exception {
    String which = args.length > 0 ? args[0] : "calls";
    if (which.equals("calls")) {
      calls();
    } else if (which.equals("privileged")) {
      privileged();
    } else if (which.equals("fresh")) {
      fresh();
    } else if (which.equals("close-race")) {
      closeRace(args[1]);
    } else if (which.equals("nulls")) {
      System.out.println(nullMisuse());
    } else if (which.equals("capacity")) {
      System.out.println(localCapacity());
    } else if (which.equals("globals")) {
      System.out.println(globalRefs("a", "b", "c"));
    } else if (which.equals("fatal")) {
      System.out.println("before");
      fatal("stopped by the library");
      System.out.println("after");
    } else if (which.equals("delete-global")) {
      System.out.println("before");
      deleteGlobalAsLocal("kept");
      System.out.println("after");
    } else if (which.equals("jvmi")) {
      FileDescriptor descriptor = new FileDescriptor();
      System.out.println(jvmInterface(args[1], descriptor));
      // The descriptor now writes to the OS descriptor the interface gave it.
      PrintStream through = new PrintStream(new FileOutputStream(descriptor), true);
      through.println("written through the set descriptor");
    }
    System.out.flush();
  }
}

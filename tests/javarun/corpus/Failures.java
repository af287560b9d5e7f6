import java.io.IOException;

/** Exceptions with causes and suppressed exceptions, their texts and printed traces. */
public class Failures {
  static class Resource implements AutoCloseable {
    final String name;

    Resource(String name) {
      this.name = name;
    }

    @Override
    public void close() throws IOException {
      throw new IOException("closing " + name);
    }
  }

  static void level(int n) throws Exception {
    if (n == 0) {
      throw new IllegalStateException("bottom");
    }
    try {
      level(n - 1);
    } catch (Exception e) {
      throw new Exception("level " + n, e);
    }
  }

  public static void main(String[] args) throws Exception {
    try {
      level(3);
    } catch (Exception e) {
      for (Throwable t = e; t != null; t = t.getCause()) {
        System.out.println(t + " | " + t.getMessage() + " | " + t.getLocalizedMessage());
      }
      e.printStackTrace(System.out);
    }
    try (Resource a = new Resource("a"); Resource b = new Resource("b")) {
      throw new RuntimeException("body");
    } catch (RuntimeException e) {
      System.out.println(e + " suppressed " + e.getSuppressed().length);
      for (Throwable s : e.getSuppressed()) {
        System.out.println("  " + s);
      }
      e.printStackTrace(System.out);
    }
    Throwable plain = new Throwable();
    System.out.println(plain + " " + plain.getMessage() + " " + plain.getCause());
    Throwable wrapped = new RuntimeException(new IOException("inner"));
    System.out.println(wrapped.getMessage() + " / " + wrapped.getCause().getMessage());
    Error err = new Error((String) null, null);
    System.out.println(err + " " + err.getCause());
    Exception late = new Exception("late");
    late.initCause(new ArithmeticException("why"));
    System.out.println(late.getCause());
    try {
      late.initCause(null);
    } catch (IllegalStateException e) {
      System.out.println(e.getMessage());
    }
    try {
      late.addSuppressed(late);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      late.addSuppressed(null);
    } catch (NullPointerException e) {
      System.out.println(e.getMessage());
    }
    Exception self = new Exception("self");
    try {
      self.initCause(self);
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    System.out.println(new ArrayIndexOutOfBoundsException(5).getMessage() + " | "
        + new StringIndexOutOfBoundsException(-2).getMessage() + " | "
        + new AssertionError(42).getMessage() + " | " + new AssertionError(new IOException("io"))
        .getCause() + " | " + new ExceptionInInitializerError(new RuntimeException("x")).getCause()
        + " | " + new ClassNotFoundException("C", new Error("e")).getException() + " | "
        + new BootstrapMethodError(new Error("b")).getMessage());
    int[] small = new int[2];
    try {
      small[3] = 1;
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("AIOOBE caught");
    }
    Object o = "string";
    try {
      Integer i = (Integer) o;
      System.out.println(i);
    } catch (ClassCastException e) {
      System.out.println("CCE caught");
    }
    StackTraceElement frame = new StackTraceElement("p.C", "m", "C.java", 12);
    StackTraceElement nat = new StackTraceElement("p.C", "n", null, -2);
    StackTraceElement unknown = new StackTraceElement("p.C", "u", null, -1);
    StackTraceElement noLine = new StackTraceElement("p.C", "u", "C.java", -1);
    System.out.println(frame + " " + nat + " " + unknown + " " + noLine + " "
        + frame.equals(new StackTraceElement("p.C", "m", "C.java", 12)) + " " + nat.isNativeMethod());
    Exception custom = new Exception("custom");
    custom.setStackTrace(new StackTraceElement[] {frame, nat});
    custom.initCause(new Exception("cause"));
    custom.getCause().setStackTrace(new StackTraceElement[] {unknown, nat});
    custom.printStackTrace(System.out);
    throw new IllegalArgumentException("uncaught", new IOException("root cause"));
  }
}

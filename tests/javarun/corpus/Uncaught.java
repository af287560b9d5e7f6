import java.io.IOException;

/**
 * Exceptions that leave main, by the first argument: a plain one from nested calls, a chain of
 * causes with a suppressed exception, an initialiser's failure, and the virtual machine's own
 * null-pointer, array-index, cast, array-store and division exceptions. Standard output shows
 * that finally blocks ran first.
 */
public class Uncaught {
  static class AppException extends Exception {
    AppException(String message, Throwable cause) {
      super(message, cause);
    }
  }

  static class Broken {
    static final int VALUE = Integer.parseInt("not a number");
  }

  static void nested(int n) {
    if (n == 0) {
      throw new UnsupportedOperationException("deep inside");
    }
    nested(n - 1);
  }

  static void lowLevel() throws IOException {
    throw new IOException("disk gone");
  }

  static void midLevel() {
    try {
      lowLevel();
    } catch (IOException e) {
      throw new IllegalStateException("cannot continue", e);
    }
  }

  public static void main(String[] args) throws Exception {
    String mode = args[0];
    try {
      run(mode);
    } finally {
      System.out.println("finally of " + mode);
    }
  }

  static void run(String mode) throws Exception {
    Object[] holder = new Object[1];
    if (mode.equals("plain")) {
      nested(3);
    } else if (mode.equals("caused")) {
      try {
        midLevel();
      } catch (IllegalStateException e) {
        AppException top = new AppException("request failed", e);
        top.addSuppressed(new IOException("close failed"));
        throw top;
      }
    } else if (mode.equals("init")) {
      System.out.println(Broken.VALUE);
    } else if (mode.equals("npe")) {
      System.out.println(holder[0].toString());
    } else if (mode.equals("index")) {
      int[] small = new int[3];
      small[Integer.parseInt("5")] = 1;
    } else if (mode.equals("cast")) {
      Object text = "text";
      System.out.println((Integer) text);
    } else if (mode.equals("store")) {
      Object[] strings = new String[1];
      strings[0] = Integer.valueOf(1);
    } else if (mode.equals("divide")) {
      System.out.println(10 / Integer.parseInt("0"));
    } else if (mode.equals("error")) {
      throw new InternalError("an error with no cause");
    } else if (mode.equals("null-message")) {
      throw new RuntimeException();
    }
  }
}

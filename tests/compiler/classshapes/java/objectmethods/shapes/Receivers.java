package shapes;

// The receivers of the calls, compiled against the real interfaces.
public class Receivers {
  static final class Task implements Runnable {
    public void run() {}

    public int hashCode() {
      return 77;
    }

    public String toString() {
      return "task";
    }
  }

  public static Runnable task() {
    return new Task();
  }

  // A Runnable that keeps Object's hashCode, equals and toString.
  public static Runnable plain() {
    return new Runnable() {
      public void run() {}
    };
  }

  public static Runnable none() {
    return null;
  }
}

import java.io.PrintWriter;
import java.io.StringWriter;
import java.util.Map;

/**
 * java.lang members beyond the first slice: System.getenv() (a probe variable the case sets,
 * agreement with getenv(String), an unchangeable map, java's null and type errors),
 * printStackTrace(PrintWriter) with causes and suppressed exceptions (frame lines left out),
 * the four-argument constructors without suppression or a writable trace, StringBuffer's
 * offsetByCodePoints, the String members of StringBuffer and of the deprecated byte forms,
 * Thread.enumerate and ThreadGroup's enumeration, list and stop.
 */
public class LangMembers {
  static class Quiet extends RuntimeException {
    Quiet(String message, Throwable cause, boolean suppression, boolean writable) {
      super(message, cause, suppression, writable);
    }
  }

  static class QuietError extends Error {
    QuietError(String message, boolean suppression, boolean writable) {
      super(message, null, suppression, writable);
    }
  }

  static class QuietException extends Exception {
    QuietException(String message, boolean suppression, boolean writable) {
      super(message, null, suppression, writable);
    }
  }

  static void environment() {
    Map<String, String> env = System.getenv();
    System.out.println("probe: " + env.get("QVM_LANG_PROBE") + ", by name "
        + System.getenv("QVM_LANG_PROBE") + ", empty " + "[" + env.get("QVM_LANG_EMPTY") + "]");
    boolean agree = !env.isEmpty();
    for (Map.Entry<String, String> e : env.entrySet()) {
      agree &= e.getValue().equals(System.getenv(e.getKey()));
    }
    System.out.println("every entry agrees with getenv(name): " + agree + ", same map: "
        + (env == System.getenv() || env.equals(System.getenv())));
    String[] attempts = {"put", "remove", "clear", "entry", "get(null)", "get(1)",
        "containsKey(null)", "containsValue(2)"};
    for (String what : attempts) {
      try {
        switch (what) {
          case "put": env.put("A", "B"); break;
          case "remove": env.remove("QVM_LANG_PROBE"); break;
          case "clear": env.clear(); break;
          case "entry": env.entrySet().iterator().next().setValue("x"); break;
          case "get(null)": env.get(null); break;
          case "get(1)": ((Map<?, ?>) env).get(1); break;
          case "containsKey(null)": env.containsKey(null); break;
          default: ((Map<?, ?>) env).containsValue(2); break;
        }
        System.out.println(what + ": allowed");
      } catch (RuntimeException e) {
        System.out.println(what + ": " + e.getClass().getName());
      }
    }
    System.out.println("missing: " + env.get("QVM_LANG_NO_SUCH_VARIABLE") + " "
        + env.containsKey("QVM_LANG_NO_SUCH_VARIABLE"));
  }

  static void traces() {
    Exception root = new IllegalStateException("root");
    Exception middle = new RuntimeException("middle", root);
    middle.addSuppressed(new IllegalArgumentException("suppressed one"));
    StringWriter text = new StringWriter();
    PrintWriter out = new PrintWriter(text);
    middle.printStackTrace(out);
    out.flush();
    for (String line : text.toString().split("\n")) {
      if (!line.trim().startsWith("at ") && !line.trim().startsWith("...")) {
        System.out.println("| " + line);
      }
    }
    Quiet quiet = new Quiet("quiet", root, false, false);
    quiet.addSuppressed(new RuntimeException("dropped"));
    quiet.setStackTrace(new StackTraceElement[] {new StackTraceElement("A", "b", "C.java", 1)});
    System.out.println(quiet + ": frames " + quiet.getStackTrace().length + ", suppressed "
        + quiet.getSuppressed().length + ", cause " + quiet.getCause().getMessage());
    Quiet loud = new Quiet("loud", null, true, true);
    loud.addSuppressed(new RuntimeException("kept"));
    System.out.println(loud + ": frames > 0 " + (loud.getStackTrace().length > 0) + ", suppressed "
        + loud.getSuppressed().length + ", cause " + loud.getCause());
    QuietError error = new QuietError("error", false, false);
    error.fillInStackTrace();
    System.out.println(error + ": frames " + error.getStackTrace().length);
    QuietException exception = new QuietException("exception", true, false);
    exception.addSuppressed(error);
    System.out.println(exception + ": frames " + exception.getStackTrace().length
        + ", suppressed " + exception.getSuppressed().length);
  }

  static void strings() throws Exception {
    StringBuffer buffer = new StringBuffer("a\uD83D\uDE00b\uD83D\uDE01c");
    for (int[] q : new int[][] {{0, 1}, {0, 2}, {1, 1}, {0, 5}, {7, -2}, {7, -5}, {2, 0}}) {
      System.out.println("offsetByCodePoints(" + q[0] + ", " + q[1] + ") = "
          + buffer.offsetByCodePoints(q[0], q[1]));
    }
    for (int[] q : new int[][] {{0, 6}, {-1, 0}, {8, 0}, {7, -6}}) {
      try {
        buffer.offsetByCodePoints(q[0], q[1]);
        System.out.println("offsetByCodePoints(" + q[0] + ", " + q[1] + ") answered");
      } catch (IndexOutOfBoundsException e) {
        System.out.println("offsetByCodePoints(" + q[0] + ", " + q[1] + "): IndexOutOfBounds");
      }
    }
    System.out.println("new String(StringBuffer): "
        + new String(new StringBuffer("from a buffer")));
    System.out.println("contentEquals: " + "abc".contentEquals(new StringBuffer("abc")) + " "
        + "abc".contentEquals(new StringBuffer("abd")) + " "
        + "abc".contentEquals(new StringBuffer("ab")));

    byte[] dst = new byte[6];
    "h\u00e9llo\u0141".getBytes(1, 6, dst, 1);
    StringBuilder hex = new StringBuilder();
    for (byte b : dst) {
      hex.append(String.format("%02x ", b & 0xff));
    }
    System.out.println("getBytes(1, 6, dst, 1): " + hex.toString().trim());
    int[][] bad = {{-1, 2, 0}, {2, 1, 0}, {0, 7, 0}, {0, 3, 4}, {0, 3, -1}, {0, 0, 7}};
    for (int[] q : bad) {
      try {
        "h\u00e9llo\u0141".getBytes(q[0], q[1], dst, q[2]);
        System.out.println("getBytes" + java.util.Arrays.toString(q) + " answered");
      } catch (StringIndexOutOfBoundsException e) {
        System.out.println("getBytes" + java.util.Arrays.toString(q) + ": " + e.getMessage());
      }
    }
    try {
      "abc".getBytes(0, 1, null, 0);
    } catch (NullPointerException e) {
      System.out.println("getBytes into null: NullPointerException");
    }
    byte[] ascii = {0x41, 0x42, (byte) 0xe9, 0x7f};
    String hi = new String(ascii, 0x01);
    String hi2 = new String(ascii, 0x2345, 1, 2);
    System.out.println("hibyte forms: " + units(hi) + " / " + units(hi2) + " / "
        + units(new String(ascii, -1)));
    try {
      new String(ascii, 0, 3, 2);
    } catch (IndexOutOfBoundsException e) {
      System.out.println("hibyte out of range: " + (e instanceof StringIndexOutOfBoundsException));
    }
  }

  static String units(String s) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < s.length(); i++) {
      b.append(String.format("%04x", (int) s.charAt(i))).append(i + 1 < s.length() ? " " : "");
    }
    return b.toString();
  }

  static void threads() throws InterruptedException {
    final Object gate = new Object();
    final boolean[] open = {false};
    ThreadGroup workers = new ThreadGroup("workers");
    ThreadGroup inner = new ThreadGroup(workers, "inner");
    Runnable waiting = new Runnable() {
      @Override
      public void run() {
        synchronized (gate) {
          while (!open[0]) {
            try {
              gate.wait();
            } catch (InterruptedException e) {
              return;
            }
          }
        }
      }
    };
    Thread[] started = {new Thread(workers, waiting, "w1"), new Thread(inner, waiting, "w2"),
        new Thread(inner, waiting, "w3")};
    for (Thread t : started) {
      t.start();
    }
    Thread[] list = new Thread[10];
    int n = Thread.enumerate(list);
    StringBuilder names = new StringBuilder();
    for (int i = 0; i < n; i++) {
      names.append(' ').append(list[i].getName());
    }
    System.out.println("Thread.enumerate: " + n + names);
    ThreadGroup[] groups = new ThreadGroup[5];
    int g = Thread.currentThread().getThreadGroup().enumerate(groups);
    StringBuilder groupNames = new StringBuilder();
    for (int i = 0; i < g; i++) {
      groupNames.append(' ').append(groups[i].getName());
    }
    System.out.println("groups of main: " + g + groupNames);
    System.out.println("groups of workers, not recursing: " + workers.enumerate(groups, false)
        + " " + groups[0].getName());
    System.out.println("room for one: " + workers.enumerate(new ThreadGroup[1]));
    System.out.println("threads of inner: " + inner.enumerate(new Thread[5]) + ", of workers "
        + workers.enumerate(new Thread[5], false) + "/" + workers.enumerate(new Thread[5]));
    workers.list();
    synchronized (gate) {
      open[0] = true;
      gate.notifyAll();
    }
    for (Thread t : started) {
      t.join();
    }
    System.out.println("after the ends: " + workers.enumerate(new Thread[5]) + " threads, "
        + workers.enumerate(new ThreadGroup[5]) + " groups");
    workers.list();
  }

  /** ThreadGroup.stop ends each waiting thread of the group with a ThreadDeath. */
  static void groupStop() throws InterruptedException {
    ThreadGroup group = new ThreadGroup("stoppable");
    final Object lock = new Object();
    final int[] waiting = {0};
    final int[] deaths = {0};
    Thread[] threads = new Thread[3];
    for (int i = 0; i < threads.length; i++) {
      threads[i] = new Thread(group, new Runnable() {
        @Override
        public void run() {
          try {
            synchronized (lock) {
              waiting[0]++;
              lock.notifyAll();
              while (true) {
                lock.wait();
              }
            }
          } catch (InterruptedException e) {
            return;
          } catch (ThreadDeath death) {
            synchronized (deaths) {
              deaths[0]++;
            }
            throw death;
          }
        }
      }, "s" + i);
      threads[i].start();
    }
    synchronized (lock) {
      while (waiting[0] < threads.length) {
        lock.wait();
      }
    }
    group.stop();
    boolean alive = false;
    for (Thread t : threads) {
      t.join();
      alive |= t.isAlive();
    }
    System.out.println("ThreadGroup.stop: " + deaths[0] + " deaths, any alive " + alive
        + ", active " + group.activeCount());
  }

  public static void main(String[] args) throws Exception {
    environment();
    traces();
    strings();
    threads();
    groupStop();
  }
}

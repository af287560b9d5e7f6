import java.io.BufferedReader;
import java.io.InputStreamReader;
import sun.misc.Signal;
import sun.misc.SignalHandler;

/**
 * sun.misc.Signal and shutdown on signals. "api": names, numbers, the handlers handle() answers,
 * the refusals, and Signal.raise reaching a Java handler on its own thread. The other modes
 * print "ready" and wait for a real signal from the test (signals_test.py): "hooks" ends by the
 * signal's default Java handling (shutdown hooks, status 128 + number); "handler" counts two
 * SIGHUPs in its own handler, then waits for SIGTERM; "ignore" ignores SIGTERM and ends when a
 * line arrives on standard input; "plain" only waits for that line (qrun with Java signals off
 * drops SIGTERM).
 */
public class Signals {
  static int received;

  static final SignalHandler COUNTER = new SignalHandler() {
    public void handle(Signal sig) {
      synchronized (Signals.class) {
        received++;
        System.out.println("handled " + sig + " " + sig.getNumber() + " on "
            + Thread.currentThread().getName() + " #" + received);
        Signals.class.notifyAll();
      }
    }
  };

  static void await(int count) throws InterruptedException {
    synchronized (Signals.class) {
      while (received < count) {
        Signals.class.wait();
      }
    }
  }

  static void hook() {
    Runtime.getRuntime().addShutdownHook(new Thread() {
      public void run() {
        System.out.println("hook after " + received);
      }
    });
  }

  public static void main(String[] args) throws Exception {
    String mode = args.length > 0 ? args[0] : "api";
    if (mode.equals("api")) {
      api();
    } else if (mode.equals("hooks")) {
      hook();
      System.out.println("ready");
      Thread.sleep(60000);
      System.out.println("no signal came");
    } else if (mode.equals("handler")) {
      hook();
      Signal.handle(new Signal("HUP"), COUNTER);
      System.out.println("ready");
      await(1);
      System.out.println("again");
      await(2);
      System.out.println("two");
      Thread.sleep(60000);
    } else if (mode.equals("ignore") || mode.equals("plain")) {
      hook();
      if (mode.equals("ignore")) {
        Signal.handle(new Signal("TERM"), SignalHandler.SIG_IGN);
      } else {
        try {
          new Signal("TERM");
          System.out.println("TERM known");
        } catch (IllegalArgumentException e) {
          System.out.println(e.getMessage());
        }
      }
      System.out.println("ready");
      BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
      System.out.println("line " + in.readLine());
    }
  }

  static void api() throws InterruptedException {
    String[] names = {"HUP", "INT", "TERM"};
    for (String name : names) {
      Signal s = new Signal(name);
      System.out.println(s + " " + s.getName() + " " + s.getNumber() + " " + s.hashCode() + " "
          + s.equals(new Signal(name)) + " " + s.equals(new Signal("HUP")));
    }
    String[] unknown = {"FOO", "SIGHUP", "hup", ""};
    for (String name : unknown) {
      try {
        new Signal(name);
        System.out.println("accepted " + name);
      } catch (IllegalArgumentException e) {
        System.out.println(e.getMessage());
      }
    }
    Signal hup = new Signal("HUP");
    // The runtime's own handler (shutdown on SIGHUP) is a Java handler.
    SignalHandler first = Signal.handle(hup, COUNTER);
    System.out.println("first " + (first != null) + " " + (first == SignalHandler.SIG_DFL) + " "
        + (first == SignalHandler.SIG_IGN));
    System.out.println("again " + (Signal.handle(hup, COUNTER) == COUNTER));
    Signal.raise(hup);
    await(1);
    System.out.println("ignored " + (Signal.handle(hup, SignalHandler.SIG_IGN) == COUNTER));
    System.out.println("default " + (Signal.handle(hup, SignalHandler.SIG_DFL)
        == SignalHandler.SIG_IGN));
    try {
      Signal.raise(hup);
      System.out.println("raised without a handler");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    // (What this answers differs: java 17 wraps handlers of the old interface.)
    Signal.handle(hup, first);
    System.out.println("received " + received);
  }
}

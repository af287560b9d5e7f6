import java.util.*;

/** UUID, Observable, the event types and Timer with java's texts and orders. */
public class UtilExtras {
  static void uuids() {
    System.out.println("== uuid");
    String[] names = {"", "a", "abc", "message digest", "hello world",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
        "x".substring(0, 1) + new String(new char[55]).replace('\0', 'y'),
        new String(new char[56]).replace('\0', 'z'), new String(new char[64]).replace('\0', 'q')};
    for (String n : names) {
      UUID u = UUID.nameUUIDFromBytes(n.getBytes());
      System.out.println(n.length() + " " + u + " v" + u.version() + " var" + u.variant() + " h" + u.hashCode());
    }
    byte[] all = new byte[256];
    for (int i = 0; i < 256; i++) {
      all[i] = (byte) i;
    }
    System.out.println("bytes " + UUID.nameUUIDFromBytes(all));
    String[] texts = {"123e4567-e89b-12d3-a456-426614174000", "00000000-0000-0000-0000-000000000000",
        "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "1-2-3-4-5", "1-2-3-4", "1-2-3-4-5-6", "", "-",
        "g-0-0-0-0", "123e4567-e89b-12d3-a456-4266141740000", "1--3-4-5", "100000000-0-0-0-0",
        "0-10000-0-0-0", "0-0-0-0-1000000000000", "7fffffffffffffff-0-0-0-0", "0-0-0-0-+1",
        "0-0-0-0--1", "0-0-0-0-+", "0-0-0-0-+g", "0-0-0-0-12345678901234567", "0-0-0-0-8000000000000000", "0-0-0-0-7fffffffffffffff", "123e4567-e89b-12d3-a456-42661417400"};
    for (String t : texts) {
      try {
        UUID u = UUID.fromString(t);
        System.out.println("parse " + t + " -> " + u + " v" + u.version() + " var" + u.variant());
      } catch (IllegalArgumentException e) {
        System.out.println("parse " + t + " !! " + e);
      }
    }
    long[][] bits = {{0, 0}, {-1, -1}, {0x1000, 0x8000000000000000L}, {0x1000, 0xc000000000000000L},
        {0x11d0, 0xe000000000000000L}, {0x123456781234_1abcL, 0x9fedcba987654321L}};
    for (long[] b : bits) {
      UUID u = new UUID(b[0], b[1]);
      StringBuilder sb = new StringBuilder(u + " v" + u.version() + " var" + u.variant());
      try {
        sb.append(" ts ").append(u.timestamp()).append(" cs ").append(u.clockSequence()).append(" node ").append(u.node());
      } catch (UnsupportedOperationException e) {
        sb.append(' ').append(e);
      }
      System.out.println(sb);
    }
    UUID a = new UUID(1, -1);
    UUID b = new UUID(-1, 1);
    UUID c = new UUID(1, 1);
    System.out.println("compare " + a.compareTo(b) + " " + b.compareTo(a) + " " + a.compareTo(c) + " " + c.compareTo(a) + " " + a.compareTo(new UUID(1, -1))
        + " equals " + a.equals(new UUID(1, -1)) + " " + a.equals(null) + " " + a.equals("x"));
    UUID r = UUID.randomUUID();
    UUID r2 = UUID.randomUUID();
    System.out.println("random v" + r.version() + " var" + r.variant() + " distinct " + !r.equals(r2) + " round " + UUID.fromString(r.toString()).equals(r) + " len " + r.toString().length());
  }

  static final class Watched extends Observable {
    void change(Object arg) {
      setChanged();
      notifyObservers(arg);
    }

    void mark() {
      setChanged();
    }

    void unmark() {
      clearChanged();
    }
  }

  static final class Named implements Observer {
    final String name;

    Named(String name) {
      this.name = name;
    }

    public void update(Observable o, Object arg) {
      System.out.println("  " + name + " got " + arg + " changed=" + o.hasChanged());
    }
  }

  static void observers() {
    System.out.println("== observable");
    final Watched w = new Watched();
    Named a = new Named("a");
    Named b = new Named("b");
    w.addObserver(a);
    w.addObserver(b);
    w.addObserver(a);
    w.addObserver(new Observer() {
      public void update(Observable o, Object arg) {
        System.out.println("  c got " + arg + ", removes b");
        o.deleteObserver(new Named("other"));
      }
    });
    System.out.println("count " + w.countObservers());
    w.change("first");
    w.notifyObservers("unchanged");
    w.mark();
    System.out.println("marked " + w.hasChanged());
    w.unmark();
    w.notifyObservers("cleared");
    w.deleteObserver(b);
    w.change(null);
    w.mark();
    w.notifyObservers();
    w.deleteObservers();
    System.out.println("count " + w.countObservers());
    try {
      w.addObserver(null);
    } catch (NullPointerException e) {
      System.out.println("null observer NPE");
    }
    w.deleteObserver(null);
  }

  static final class Ping extends EventObject {
    Ping(Object source) {
      super(source);
    }
  }

  interface PingListener extends EventListener {
    void ping(Ping p);
  }

  static final class Tagged extends EventListenerProxy<PingListener> implements PingListener {
    final String tag;

    Tagged(String tag, PingListener l) {
      super(l);
      this.tag = tag;
    }

    public void ping(Ping p) {
      getListener().ping(p);
    }
  }

  static void events() {
    System.out.println("== events");
    Ping p = new Ping("src");
    System.out.println(p + " " + p.getSource());
    System.out.println(new EventObject(42));
    try {
      new EventObject(null);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    Tagged t = new Tagged("t", new PingListener() {
      public void ping(Ping q) {
        System.out.println("pinged by " + q.getSource());
      }
    });
    t.ping(p);
    System.out.println(t.tag + " " + (t.getListener() instanceof EventListener) + " " + new Tagged("n", null).getListener());
    System.out.println(new TooManyListenersException("only one") + " " + new TooManyListenersException().getMessage());
  }

  static void timers() throws Exception {
    System.out.println("== timer");
    final List<String> log = Collections.synchronizedList(new ArrayList<String>());
    Timer t = new Timer();
    final Timer[] holder = {t};
    TimerTask name = new TimerTask() {
      public void run() {
        log.add("thread " + Thread.currentThread().getName() + " daemon " + Thread.currentThread().isDaemon());
      }
    };
    t.schedule(name, 0);
    for (int i = 5; i >= 0; i--) {
      final int k = i;
      t.schedule(new TimerTask() {
        public void run() {
          log.add("delay " + k);
        }
      }, 40 + 20 * i);
    }
    final int[] runs = {0};
    final String[] repeatNote = {null};
    final String[] catchUpNote = {null};
    final TimerTask repeat = new TimerTask() {
      public void run() {
        runs[0]++;
        if (runs[0] == 3) {
          repeatNote[0] = "cancel " + cancel() + " again " + cancel();
        }
      }
    };
    t.schedule(repeat, 10, 15);
    // Fixed rate from a start in the past catches up: the runs come one after another.
    final int[] rate = {0};
    final long start = System.currentTimeMillis() - 1000;
    TimerTask catchUp = new TimerTask() {
      public void run() {
        rate[0]++;
        if (rate[0] == 5) {
          catchUpNote[0] = "5th due " + (scheduledExecutionTime() - start) + " ms after start";
          cancel();
        }
      }
    };
    t.scheduleAtFixedRate(catchUp, new Date(start), 100);
    Timer later = new Timer(true);
    TimerTask[] far = new TimerTask[4];
    long farBase = System.currentTimeMillis();
    for (int i = 0; i < far.length; i++) {
      far[i] = new TimerTask() {
        public void run() {
          log.add("far task ran");
        }
      };
      later.schedule(far[i], new Date(farBase + 60000 + i));
    }
    System.out.println("cancel scheduled " + far[1].cancel() + " " + far[3].cancel() + " purge "
        + later.purge() + " purge again " + later.purge() + " due " + (far[0].scheduledExecutionTime() - far[2].scheduledExecutionTime()));
    later.cancel();
    // Waits for the last one-shot task and the repeated ones; each kind is printed apart,
    // since the kinds interleave by timing.
    for (int i = 0; i < 1000 && !(log.contains("delay 5") && runs[0] >= 3 && rate[0] >= 5); i++) {
      Thread.sleep(10);
    }
    System.out.println("catch-up: " + catchUpNote[0] + "; repeat: " + repeatNote[0]);
    synchronized (log) {
      for (String s : log) {
        System.out.println("  " + s);
      }
    }
    System.out.println("repeat runs " + runs[0] + " rate runs " + rate[0]);
    try {
      t.schedule(repeat, 1);
    } catch (IllegalStateException e) {
      System.out.println(e);
    }
    try {
      t.schedule(name, 1);
    } catch (IllegalStateException e) {
      System.out.println(e);
    }
    try {
      t.schedule(new TimerTask() {
        public void run() {}
      }, -1);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      t.schedule(new TimerTask() {
        public void run() {}
      }, 1, 0);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      t.schedule(new TimerTask() {
        public void run() {}
      }, new Date(-5));
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      t.scheduleAtFixedRate(new TimerTask() {
        public void run() {}
      }, new Date(5), -5);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    TimerTask never = new TimerTask() {
      public void run() {}
    };
    System.out.println("virgin cancel " + never.cancel() + " time " + never.scheduledExecutionTime());
    holder[0].cancel();
    try {
      t.schedule(new TimerTask() {
        public void run() {}
      }, 1);
    } catch (IllegalStateException e) {
      System.out.println(e);
    }
    Timer named = new Timer("worker", true);
    final Object done = new Object();
    final String[] who = {null};
    named.schedule(new TimerTask() {
      public void run() {
        synchronized (done) {
          who[0] = Thread.currentThread().getName() + " " + Thread.currentThread().isDaemon();
          done.notifyAll();
        }
      }
    }, 1);
    synchronized (done) {
      while (who[0] == null) {
        done.wait();
      }
    }
    System.out.println("named " + who[0]);
    Timer failing = new Timer(true);
    failing.schedule(new TimerTask() {
      public void run() {
        throw new IllegalStateException("task fails");
      }
    }, 0);
    Thread.sleep(200);
    try {
      failing.schedule(new TimerTask() {
        public void run() {}
      }, 1);
    } catch (IllegalStateException e) {
      System.out.println("after failure " + e);
    }
    named.cancel();
  }

  public static void main(String[] args) throws Exception {
    uuids();
    observers();
    events();
    timers();
  }
}

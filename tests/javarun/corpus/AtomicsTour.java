import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicIntegerArray;
import java.util.concurrent.atomic.AtomicIntegerFieldUpdater;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicLongArray;
import java.util.concurrent.atomic.AtomicLongFieldUpdater;
import java.util.concurrent.atomic.AtomicMarkableReference;
import java.util.concurrent.atomic.AtomicReference;
import java.util.concurrent.atomic.AtomicReferenceArray;
import java.util.concurrent.atomic.AtomicReferenceFieldUpdater;
import java.util.concurrent.atomic.AtomicStampedReference;
import java.util.concurrent.atomic.DoubleAccumulator;
import java.util.concurrent.atomic.DoubleAdder;
import java.util.concurrent.atomic.LongAccumulator;
import java.util.concurrent.atomic.LongAdder;
import java.util.function.BinaryOperator;
import java.util.function.DoubleBinaryOperator;
import java.util.function.IntBinaryOperator;
import java.util.function.IntUnaryOperator;
import java.util.function.LongBinaryOperator;
import java.util.function.LongUnaryOperator;
import java.util.function.UnaryOperator;

/**
 * java.util.concurrent.atomic: every class's members on one thread, the field updaters' checks
 * and their texts, then counters over every class raced by THREADS threads of OPS updates each
 * (arguments; 8 and 20000 by default), whose totals must be exact.
 */
public class AtomicsTour {
  static final IntUnaryOperator TIMES3 = new IntUnaryOperator() {
    public int applyAsInt(int x) {
      return x * 3;
    }
  };
  static final IntBinaryOperator MAX = new IntBinaryOperator() {
    public int applyAsInt(int a, int b) {
      return Math.max(a, b);
    }
  };
  static final LongUnaryOperator NEG = new LongUnaryOperator() {
    public long applyAsLong(long x) {
      return -x;
    }
  };
  static final LongBinaryOperator LMAX = new LongBinaryOperator() {
    public long applyAsLong(long a, long b) {
      return Math.max(a, b);
    }
  };
  static final LongBinaryOperator LSUM = new LongBinaryOperator() {
    public long applyAsLong(long a, long b) {
      return a + b;
    }
  };
  static final DoubleBinaryOperator DMAX = new DoubleBinaryOperator() {
    public double applyAsDouble(double a, double b) {
      return Math.max(a, b);
    }
  };
  static final UnaryOperator<String> UPPER = new UnaryOperator<String>() {
    public String apply(String s) {
      return s.toUpperCase();
    }
  };
  static final BinaryOperator<String> CONCAT = new BinaryOperator<String>() {
    public String apply(String a, String b) {
      return a + b;
    }
  };

  static class Holder {
    volatile int vi;
    volatile long vl;
    volatile String vs;
    volatile Object vo;
    int plain;
    long plainLong;
    String plainString;
    static volatile int staticInt;
    private volatile int hidden;
    volatile Integer boxed;
  }

  static class SubHolder extends Holder {}

  interface Step {
    Object run() throws Exception;
  }

  static void show(String what, Step s) {
    try {
      System.out.println(what + " = " + s.run());
    } catch (Throwable e) {
      System.out.println(what + " threw " + e.getClass().getName() + ": " + e.getMessage()
          + (e.getCause() == null ? "" : " (cause " + e.getCause().getClass().getName() + ": "
          + e.getCause().getMessage() + ")"));
    }
  }

  static void scalars() {
    AtomicBoolean b = new AtomicBoolean();
    System.out.println("boolean " + b + " " + b.compareAndSet(false, true) + " "
        + b.compareAndSet(false, true) + " " + b.getAndSet(false) + " " + b.get() + " "
        + b.weakCompareAndSet(false, true) + " " + new AtomicBoolean(true));
    b.lazySet(false);
    b.set(true);
    System.out.println("boolean after sets " + b);

    AtomicInteger i = new AtomicInteger(5);
    System.out.println("int " + i.getAndIncrement() + " " + i.incrementAndGet() + " "
        + i.getAndDecrement() + " " + i.decrementAndGet() + " " + i.getAndAdd(10) + " "
        + i.addAndGet(-3) + " " + i.getAndSet(7) + " " + i.compareAndSet(6, 1) + " "
        + i.compareAndSet(7, 2) + " " + i.weakCompareAndSet(2, 4) + " " + i.getAndUpdate(TIMES3)
        + " " + i.updateAndGet(TIMES3) + " " + i.getAndAccumulate(50, MAX) + " "
        + i.accumulateAndGet(20, MAX) + " " + i);
    i.set(Integer.MAX_VALUE);
    System.out.println("int overflow " + i.incrementAndGet() + " " + i.longValue() + " "
        + i.floatValue() + " " + i.doubleValue() + " " + i.intValue() + " "
        + new AtomicInteger());
    i.lazySet(-9);
    System.out.println("int lazySet " + i.get());

    AtomicLong l = new AtomicLong(Long.MAX_VALUE - 1);
    System.out.println("long " + l.incrementAndGet() + " " + l.incrementAndGet() + " "
        + l.getAndAdd(-5) + " " + l.getAndUpdate(NEG) + " " + l.updateAndGet(NEG) + " "
        + l.getAndAccumulate(0, LMAX) + " " + l.accumulateAndGet(7, LSUM) + " "
        + l.compareAndSet(1, 2) + " " + l.intValue() + " " + l.floatValue() + " "
        + l.doubleValue() + " " + l.getAndDecrement() + " " + l.decrementAndGet() + " "
        + l.getAndIncrement() + " " + l.addAndGet(1) + " " + l.getAndSet(3) + " "
        + l.weakCompareAndSet(3, 4) + " " + l);

    AtomicReference<String> r = new AtomicReference<String>("a");
    String other = new String("a");
    System.out.println("reference " + r.compareAndSet(other, "x") + " " + r.compareAndSet("a", "b")
        + " " + r.getAndSet("c") + " " + r.getAndUpdate(UPPER) + " " + r.updateAndGet(UPPER)
        + " " + r.getAndAccumulate("d", CONCAT) + " " + r.accumulateAndGet("e", CONCAT) + " "
        + r.weakCompareAndSet("nope", "z") + " " + r + " " + new AtomicReference<Object>());
    r.lazySet(null);
    System.out.println("reference lazySet " + r.get() + " " + r);
  }

  static void arrays() {
    AtomicIntegerArray ia = new AtomicIntegerArray(new int[] {1, 2, 3});
    System.out.println("int array " + ia + " " + ia.length() + " " + ia.getAndIncrement(0) + " "
        + ia.incrementAndGet(0) + " " + ia.getAndDecrement(1) + " " + ia.decrementAndGet(1)
        + " " + ia.getAndAdd(2, 5) + " " + ia.addAndGet(2, 5) + " " + ia.getAndSet(0, 9) + " "
        + ia.compareAndSet(0, 9, 10) + " " + ia.weakCompareAndSet(0, 9, 11) + " "
        + ia.getAndUpdate(1, TIMES3) + " " + ia.updateAndGet(1, TIMES3) + " "
        + ia.getAndAccumulate(2, 4, MAX) + " " + ia.accumulateAndGet(2, 40, MAX) + " " + ia);
    ia.set(1, -1);
    ia.lazySet(2, -2);
    System.out.println("int array after sets " + ia + " " + new AtomicIntegerArray(0) + " "
        + new AtomicIntegerArray(2));
    AtomicLongArray la = new AtomicLongArray(new long[] {Long.MIN_VALUE, 0});
    System.out.println("long array " + la + " " + la.getAndDecrement(0) + " "
        + la.incrementAndGet(1) + " " + la.getAndUpdate(1, NEG) + " "
        + la.accumulateAndGet(1, 5, LSUM) + " " + la.getAndAccumulate(0, 1, LMAX) + " "
        + la.updateAndGet(0, NEG) + " " + la.getAndSet(1, 8) + " " + la.compareAndSet(1, 8, 9)
        + " " + la.addAndGet(1, 1) + " " + la.getAndAdd(1, 1) + " " + la.decrementAndGet(1)
        + " " + la.getAndIncrement(1) + " " + la.weakCompareAndSet(1, 0, 0) + " " + la);
    la.lazySet(0, 4);
    la.set(1, 5);
    System.out.println("long array after sets " + la + " " + la.length());
    String[] source = {"p", "q"};
    AtomicReferenceArray<String> ra = new AtomicReferenceArray<String>(source);
    source[0] = "changed";
    System.out.println("reference array " + ra + " " + ra.getAndSet(0, "r") + " "
        + ra.compareAndSet(1, "q", "s") + " " + ra.getAndUpdate(0, UPPER) + " "
        + ra.updateAndGet(1, UPPER) + " " + ra.getAndAccumulate(0, "t", CONCAT) + " "
        + ra.accumulateAndGet(1, "u", CONCAT) + " " + ra.weakCompareAndSet(0, "x", "y") + " "
        + ra + " " + new AtomicReferenceArray<Object>(3) + " " + ra.length());
    ra.lazySet(0, null);
    ra.set(1, "v");
    System.out.println("reference array after sets " + ra);
    final AtomicIntegerArray small = new AtomicIntegerArray(3);
    final AtomicLongArray smallLong = new AtomicLongArray(3);
    final AtomicReferenceArray<String> smallRef = new AtomicReferenceArray<String>(3);
    int[] indexes = {-1, 3, Integer.MIN_VALUE};
    for (final int index : indexes) {
      Step[] steps = {new Step() {
        public Object run() {
          return small.get(index);
        }
      }, new Step() {
        public Object run() {
          smallLong.set(index, 1);
          return "set";
        }
      }, new Step() {
        public Object run() {
          return smallRef.compareAndSet(index, null, "x");
        }
      }};
      for (Step s : steps) {
        // java 17 raises ArrayIndexOutOfBoundsException, Java 8 IndexOutOfBoundsException:
        // both are IndexOutOfBoundsExceptions.
        try {
          s.run();
          System.out.println("index " + index + " accepted");
        } catch (IndexOutOfBoundsException e) {
          System.out.println("index " + index + " out of bounds");
        } catch (Exception e) {
          System.out.println("index " + index + " threw " + e.getClass().getName());
        }
      }
    }
    System.out.println("arrays untouched " + small + " " + smallLong + " " + smallRef);
  }

  static void pairs() {
    String a = "a";
    String b = "b";
    AtomicMarkableReference<String> m = new AtomicMarkableReference<String>(a, false);
    boolean[] mark = new boolean[1];
    System.out.println("markable " + m.getReference() + " " + m.isMarked() + " "
        + m.compareAndSet(a, b, true, false) + " " + m.compareAndSet(a, b, false, true) + " "
        + m.get(mark) + " " + mark[0] + " " + m.attemptMark(a, false) + " "
        + m.attemptMark(b, false) + " " + m.isMarked() + " "
        + m.weakCompareAndSet(b, b, false, false)
        + " " + m.compareAndSet(new String("b"), a, false, false));
    m.set(null, true);
    System.out.println("markable after set " + m.getReference() + " " + m.isMarked());
    AtomicStampedReference<String> s = new AtomicStampedReference<String>(a, 0);
    int[] stamp = new int[1];
    System.out.println("stamped " + s.getReference() + " " + s.getStamp() + " "
        + s.compareAndSet(a, b, 1, 2) + " " + s.compareAndSet(a, b, 0, 1) + " "
        + s.get(stamp) + " " + stamp[0] + " " + s.attemptStamp(a, 5) + " "
        + s.attemptStamp(b, 5) + " " + s.getStamp() + " " + s.weakCompareAndSet(b, a, 5, 6)
        + " " + s.getReference() + " " + s.compareAndSet(a, a, 6, 6));
    s.set(b, -1);
    System.out.println("stamped after set " + s.getReference() + " " + s.getStamp());
  }

  static void adders() {
    LongAdder la = new LongAdder();
    la.add(5);
    la.increment();
    la.decrement();
    la.decrement();
    System.out.println("long adder " + la + " " + la.sum() + " " + la.intValue() + " "
        + la.longValue() + " " + la.floatValue() + " " + la.doubleValue() + " "
        + la.sumThenReset() + " " + la.sum());
    la.add(3);
    la.reset();
    System.out.println("long adder reset " + la);
    DoubleAdder da = new DoubleAdder();
    da.add(0.5);
    da.add(2.25);
    System.out.println("double adder " + da + " " + da.sum() + " " + da.intValue() + " "
        + da.longValue() + " " + da.floatValue() + " " + da.doubleValue() + " "
        + da.sumThenReset() + " " + da.sum());
    LongAccumulator max = new LongAccumulator(LMAX, Long.MIN_VALUE);
    System.out.println("long accumulator " + max);
    max.accumulate(3);
    max.accumulate(-4);
    System.out.println("long accumulator " + max + " " + max.get() + " " + max.intValue() + " "
        + max.floatValue() + " " + max.doubleValue() + " " + max.longValue() + " "
        + max.getThenReset() + " " + max.get());
    max.accumulate(1);
    max.reset();
    System.out.println("long accumulator reset " + max.get());
    DoubleAccumulator dmax = new DoubleAccumulator(DMAX, Double.NEGATIVE_INFINITY);
    System.out.println("double accumulator " + dmax);
    dmax.accumulate(1.5);
    dmax.accumulate(-2);
    System.out.println("double accumulator " + dmax + " " + dmax.get() + " " + dmax.intValue()
        + " " + dmax.longValue() + " " + dmax.floatValue() + " " + dmax.doubleValue() + " "
        + dmax.getThenReset() + " " + dmax.get());
    dmax.accumulate(9);
    dmax.reset();
    System.out.println("double accumulator reset " + dmax.get());
  }

  static void updaters() {
    final Holder h = new Holder();
    final AtomicIntegerFieldUpdater<Holder> iu =
        AtomicIntegerFieldUpdater.newUpdater(Holder.class, "vi");
    System.out.println("int updater " + iu.getAndIncrement(h) + " " + iu.incrementAndGet(h) + " "
        + iu.getAndDecrement(h) + " " + iu.decrementAndGet(h) + " " + iu.getAndAdd(h, 4) + " "
        + iu.addAndGet(h, 4) + " " + iu.getAndSet(h, 2) + " " + iu.compareAndSet(h, 2, 3) + " "
        + iu.weakCompareAndSet(h, 2, 3) + " " + iu.getAndUpdate(h, TIMES3) + " "
        + iu.updateAndGet(h, TIMES3) + " " + iu.getAndAccumulate(h, 100, MAX) + " "
        + iu.accumulateAndGet(h, 1, MAX) + " " + iu.get(h) + " " + h.vi);
    iu.set(h, 1);
    iu.lazySet(h, 2);
    SubHolder sub = new SubHolder();
    iu.set(sub, 6);
    System.out.println("int updater sets " + h.vi + " " + iu.get(sub));
    final AtomicLongFieldUpdater<Holder> lu =
        AtomicLongFieldUpdater.newUpdater(Holder.class, "vl");
    System.out.println("long updater " + lu.getAndIncrement(h) + " " + lu.incrementAndGet(h)
        + " " + lu.getAndDecrement(h) + " " + lu.decrementAndGet(h) + " " + lu.getAndAdd(h, 4)
        + " " + lu.addAndGet(h, 4) + " " + lu.getAndSet(h, 2) + " " + lu.compareAndSet(h, 2, 3)
        + " " + lu.weakCompareAndSet(h, 2, 3) + " " + lu.getAndUpdate(h, NEG) + " "
        + lu.updateAndGet(h, NEG) + " " + lu.getAndAccumulate(h, 100, LMAX) + " "
        + lu.accumulateAndGet(h, 1, LSUM) + " " + lu.get(h) + " " + h.vl);
    lu.set(h, 1);
    lu.lazySet(h, 2);
    System.out.println("long updater sets " + h.vl);
    final AtomicReferenceFieldUpdater<Holder, String> su =
        AtomicReferenceFieldUpdater.newUpdater(Holder.class, String.class, "vs");
    System.out.println("reference updater " + su.get(h) + " " + su.compareAndSet(h, null, "k")
        + " " + su.getAndSet(h, "m") + " " + su.getAndUpdate(h, UPPER) + " "
        + su.updateAndGet(h, CONCAT == null ? null : UPPER) + " "
        + su.getAndAccumulate(h, "n", CONCAT) + " " + su.accumulateAndGet(h, "o", CONCAT) + " "
        + su.weakCompareAndSet(h, "zz", "y") + " " + h.vs);
    su.set(h, "p");
    su.lazySet(h, "q");
    System.out.println("reference updater sets " + h.vs);

    show("no such field", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "missing");
      }
    });
    show("not volatile", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "plain");
      }
    });
    show("long field as int", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "vl");
      }
    });
    show("boxed field as int", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "boxed");
      }
    });
    show("int field as long", new Step() {
      public Object run() {
        return AtomicLongFieldUpdater.newUpdater(Holder.class, "vi");
      }
    });
    show("plain int field as long", new Step() {
      public Object run() {
        return AtomicLongFieldUpdater.newUpdater(Holder.class, "plain");
      }
    });
    show("plain long field", new Step() {
      public Object run() {
        return AtomicLongFieldUpdater.newUpdater(Holder.class, "plainLong");
      }
    });
    show("long no such field", new Step() {
      public Object run() {
        return AtomicLongFieldUpdater.newUpdater(Holder.class, "missing");
      }
    });
    show("private field", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "hidden");
      }
    });
    show("static field", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, "staticInt");
      }
    });
    show("reference of another class", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, Integer.class, "vs");
      }
    });
    show("reference as Object", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, Object.class, "vs");
      }
    });
    show("reference of primitive", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, int.class, "vi");
      }
    });
    show("reference not volatile", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, String.class, "plainString");
      }
    });
    show("reference no such field", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, Object.class, "missing");
      }
    });
    show("reference private-less Object field", new Step() {
      public Object run() {
        return AtomicReferenceFieldUpdater.newUpdater(Holder.class, Object.class, "vo")
            .getClass().getName().startsWith("java.util.concurrent.atomic.");
      }
    });
    show("null field name", new Step() {
      public Object run() {
        return AtomicIntegerFieldUpdater.newUpdater(Holder.class, null);
      }
    });
    @SuppressWarnings({"unchecked", "rawtypes"})
    final AtomicIntegerFieldUpdater rawInt = iu;
    @SuppressWarnings({"unchecked", "rawtypes"})
    final AtomicLongFieldUpdater rawLong = lu;
    @SuppressWarnings({"unchecked", "rawtypes"})
    final AtomicReferenceFieldUpdater rawRef = su;
    show("int get null", new Step() {
      public Object run() {
        return iu.get(null);
      }
    });
    show("int set of another class", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        rawInt.set("x", 1);
        return "set";
      }
    });
    show("int incrementAndGet of another class", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        return rawInt.incrementAndGet("x");
      }
    });
    show("long compareAndSet null", new Step() {
      public Object run() {
        return lu.compareAndSet(null, 0, 1);
      }
    });
    show("long getAndAdd of another class", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        return rawLong.getAndAdd("x", 1);
      }
    });
    show("reference set of a wrong value", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        rawRef.set(h, 5);
        return "set";
      }
    });
    show("reference compareAndSet of a wrong value", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        return rawRef.compareAndSet(h, "q", 5);
      }
    });
    show("reference getAndSet of a wrong value", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        return rawRef.getAndSet(h, 5);
      }
    });
    show("reference get of another class", new Step() {
      @SuppressWarnings("unchecked")
      public Object run() {
        return rawRef.get("x");
      }
    });
    System.out.println("holder after errors " + h.vi + " " + h.vl + " " + h.vs);
  }

  /** A subclass in another package than its superclass's protected fields. */
  static class VolatilesUser extends pa.Volatiles {
    static void run() {
      final AtomicIntegerFieldUpdater<pa.Volatiles> open =
          AtomicIntegerFieldUpdater.newUpdater(pa.Volatiles.class, "open");
      final AtomicIntegerFieldUpdater<pa.Volatiles> guarded =
          AtomicIntegerFieldUpdater.newUpdater(pa.Volatiles.class, "guarded");
      final AtomicLongFieldUpdater<pa.Volatiles> guardedLong =
          AtomicLongFieldUpdater.newUpdater(pa.Volatiles.class, "guardedLong");
      final AtomicReferenceFieldUpdater<pa.Volatiles, String> guardedText =
          AtomicReferenceFieldUpdater.newUpdater(pa.Volatiles.class, String.class, "guardedText");
      final pa.Volatiles plain = new pa.Volatiles();
      final VolatilesUser mine = new VolatilesUser();
      System.out.println("protected from a subclass " + open.incrementAndGet(plain) + " "
          + guarded.incrementAndGet(mine) + " " + guardedLong.addAndGet(mine, 5) + " "
          + guardedText.compareAndSet(mine, null, "t") + " " + mine.guardedText);
      show("protected int of a superclass instance", new Step() {
        public Object run() {
          return guarded.incrementAndGet(plain);
        }
      });
      show("protected long of a superclass instance", new Step() {
        public Object run() {
          return guardedLong.get(plain);
        }
      });
      show("protected reference of a superclass instance", new Step() {
        public Object run() {
          guardedText.set(plain, "x");
          return "set";
        }
      });
      try {
        guarded.get(null);
      } catch (RuntimeException e) {
        System.out.println("protected int of null: " + e.getClass().getName());
      }
      try {
        AtomicIntegerFieldUpdater.newUpdater(pa.Volatiles.class, "packaged");
        System.out.println("package field from another package accepted");
      } catch (RuntimeException e) {
        System.out.println("package field from another package: " + e.getMessage());
      }
    }
  }

  static class Counters {
    volatile int viaIntUpdater;
    volatile long viaLongUpdater;
    volatile Integer viaRefUpdater = 0;
    int synchronizedCount;
  }

  static void race(int threads, final int ops) throws InterruptedException {
    final AtomicInteger ai = new AtomicInteger();
    final AtomicLong al = new AtomicLong();
    final AtomicBoolean flag = new AtomicBoolean();
    final AtomicInteger flips = new AtomicInteger();
    final AtomicReference<Integer> ar = new AtomicReference<Integer>(0);
    final AtomicIntegerArray aia = new AtomicIntegerArray(4);
    final AtomicLongArray ala = new AtomicLongArray(4);
    final AtomicReferenceArray<Integer> ara = new AtomicReferenceArray<Integer>(new Integer[] {0});
    final AtomicStampedReference<Integer> asr = new AtomicStampedReference<Integer>(0, 0);
    final AtomicMarkableReference<Integer> amr = new AtomicMarkableReference<Integer>(0, false);
    final LongAdder adder = new LongAdder();
    final DoubleAdder dadder = new DoubleAdder();
    final LongAccumulator sum = new LongAccumulator(LSUM, 0);
    final LongAccumulator max = new LongAccumulator(LMAX, Long.MIN_VALUE);
    final DoubleAccumulator dmax = new DoubleAccumulator(DMAX, Double.NEGATIVE_INFINITY);
    final Counters c = new Counters();
    final AtomicIntegerFieldUpdater<Counters> iu =
        AtomicIntegerFieldUpdater.newUpdater(Counters.class, "viaIntUpdater");
    final AtomicLongFieldUpdater<Counters> lu =
        AtomicLongFieldUpdater.newUpdater(Counters.class, "viaLongUpdater");
    final AtomicReferenceFieldUpdater<Counters, Integer> ru =
        AtomicReferenceFieldUpdater.newUpdater(Counters.class, Integer.class, "viaRefUpdater");
    Thread[] all = new Thread[threads];
    for (int t = 0; t < threads; t++) {
      final int id = t;
      all[t] = new Thread() {
        public void run() {
          int[] holder = new int[1];
          for (int k = 0; k < ops; k++) {
            ai.incrementAndGet();
            al.addAndGet(2);
            for (;;) {
              boolean v = flag.get();
              if (flag.compareAndSet(v, !v)) {
                flips.getAndIncrement();
                break;
              }
            }
            for (;;) {
              Integer v = ar.get();
              if (ar.compareAndSet(v, v + 1)) {
                break;
              }
            }
            aia.getAndIncrement(k & 3);
            ala.addAndGet(id & 3, 3);
            ara.accumulateAndGet(0, 1, new BinaryOperator<Integer>() {
              public Integer apply(Integer a, Integer b) {
                return a + b;
              }
            });
            for (;;) {
              Integer v = asr.get(holder);
              if (asr.compareAndSet(v, v + 1, holder[0], holder[0] + 1)) {
                break;
              }
            }
            for (;;) {
              Integer v = amr.getReference();
              boolean m = amr.isMarked();
              if (amr.compareAndSet(v, v + 1, m, !m)) {
                break;
              }
            }
            adder.increment();
            dadder.add(1.0);
            sum.accumulate(k);
            max.accumulate(id * (long) ops + k);
            dmax.accumulate(k);
            iu.incrementAndGet(c);
            lu.getAndAdd(c, 5);
            for (;;) {
              Integer v = ru.get(c);
              if (ru.compareAndSet(c, v, v + 1)) {
                break;
              }
            }
            synchronized (c) {
              c.synchronizedCount++;
            }
          }
        }
      };
    }
    for (Thread t : all) {
      t.start();
    }
    for (Thread t : all) {
      t.join();
    }
    long n = (long) threads * ops;
    System.out.println("raced " + threads + " x " + ops);
    System.out.println("AtomicInteger " + ai + " AtomicLong " + al + " flips " + flips
        + " flag " + flag.get() + " (expected " + (n % 2 == 1) + ")");
    System.out.println("AtomicReference " + ar + " arrays " + aia + " " + ala + " " + ara);
    int[] st = new int[1];
    System.out.println("stamped " + asr.get(st) + "/" + st[0] + " markable "
        + amr.getReference() + "/" + amr.isMarked());
    System.out.println("LongAdder " + adder + " DoubleAdder " + dadder + " sum " + sum
        + " max " + max + " dmax " + dmax);
    System.out.println("updaters " + c.viaIntUpdater + " " + c.viaLongUpdater + " "
        + c.viaRefUpdater + " synchronized " + c.synchronizedCount);
    System.out.println("all exact " + (ai.get() == n && al.get() == 2 * n && flips.get() == n
        && adder.sum() == n && sum.get() == threads * ((long) ops * (ops - 1) / 2)
        && c.synchronizedCount == n));
  }

  public static void main(String[] args) throws Exception {
    int threads = args.length > 0 ? Integer.parseInt(args[0]) : 8;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 20000;
    if (args.length == 0) {
      scalars();
      arrays();
      pairs();
      adders();
      updaters();
      VolatilesUser.run();
    }
    race(threads, ops);
  }
}

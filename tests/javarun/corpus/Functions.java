import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.function.BiConsumer;
import java.util.function.BiFunction;
import java.util.function.BiPredicate;
import java.util.function.BinaryOperator;
import java.util.function.BooleanSupplier;
import java.util.function.Consumer;
import java.util.function.DoubleBinaryOperator;
import java.util.function.DoubleConsumer;
import java.util.function.DoubleFunction;
import java.util.function.DoublePredicate;
import java.util.function.DoubleSupplier;
import java.util.function.DoubleToIntFunction;
import java.util.function.DoubleToLongFunction;
import java.util.function.DoubleUnaryOperator;
import java.util.function.Function;
import java.util.function.IntBinaryOperator;
import java.util.function.IntConsumer;
import java.util.function.IntFunction;
import java.util.function.IntPredicate;
import java.util.function.IntSupplier;
import java.util.function.IntToDoubleFunction;
import java.util.function.IntToLongFunction;
import java.util.function.IntUnaryOperator;
import java.util.function.LongBinaryOperator;
import java.util.function.LongConsumer;
import java.util.function.LongFunction;
import java.util.function.LongPredicate;
import java.util.function.LongSupplier;
import java.util.function.LongToDoubleFunction;
import java.util.function.LongToIntFunction;
import java.util.function.LongUnaryOperator;
import java.util.function.ObjDoubleConsumer;
import java.util.function.ObjIntConsumer;
import java.util.function.ObjLongConsumer;
import java.util.function.Predicate;
import java.util.function.Supplier;
import java.util.function.ToDoubleBiFunction;
import java.util.function.ToDoubleFunction;
import java.util.function.ToIntBiFunction;
import java.util.function.ToIntFunction;
import java.util.function.ToLongBiFunction;
import java.util.function.ToLongFunction;
import java.util.function.UnaryOperator;

/**
 * Every method of java.util.function's 43 interfaces, through anonymous classes: the composing
 * defaults run their parts in order, and/or stop early, a null part is refused when composing,
 * minBy/maxBy keep the first of equals, isEqual matches null only with null, and each
 * identity() answers one object.
 */
public class Functions {
  static final List<String> log = new ArrayList<String>();

  static void show(String what, Object value) {
    System.out.println(what + " = " + value + (log.isEmpty() ? "" : " " + log));
    log.clear();
  }

  // Runs a composition that must refuse its null part.
  static void refuses(String what, Runnable r) {
    try {
      r.run();
      System.out.println(what + " accepted null");
    } catch (NullPointerException e) {
      System.out.println(what + " refuses null");
    }
  }

  static Predicate<String> startsWith(final String p) {
    return new Predicate<String>() {
      public boolean test(String s) {
        log.add("starts " + p);
        return s.startsWith(p);
      }
    };
  }

  static IntPredicate intAbove(final int k) {
    return new IntPredicate() {
      public boolean test(int v) {
        log.add(">" + k);
        return v > k;
      }
    };
  }

  static LongPredicate longAbove(final long k) {
    return new LongPredicate() {
      public boolean test(long v) {
        log.add(">" + k);
        return v > k;
      }
    };
  }

  static DoublePredicate doubleAbove(final double k) {
    return new DoublePredicate() {
      public boolean test(double v) {
        log.add(">" + k);
        return v > k;
      }
    };
  }

  static BiPredicate<String, Integer> longer(final int extra) {
    return new BiPredicate<String, Integer>() {
      public boolean test(String s, Integer n) {
        log.add("longer " + extra);
        return s.length() > n + extra;
      }
    };
  }

  public static void main(String[] args) {
    objects();
    predicates();
    primitives();
    conversions();
    identities();
  }

  static void objects() {
    final Function<Integer, Integer> twice =
        new Function<Integer, Integer>() {
          public Integer apply(Integer x) {
            log.add("twice " + x);
            return x * 2;
          }
        };
    final Function<Integer, String> text =
        new Function<Integer, String>() {
          public String apply(Integer x) {
            log.add("text " + x);
            return "<" + x + ">";
          }
        };
    show("andThen", twice.andThen(text).apply(5));
    show("compose", text.compose(twice).apply(6));
    final BiFunction<String, Integer, Integer> index =
        new BiFunction<String, Integer, Integer>() {
          public Integer apply(String s, Integer k) {
            return s.indexOf('a', k);
          }
        };
    show("BiFunction.andThen", index.andThen(text).apply("banana", 2));
    final Consumer<String> a =
        new Consumer<String>() {
          public void accept(String s) {
            log.add("a " + s);
          }
        };
    final Consumer<Object> b =
        new Consumer<Object>() {
          public void accept(Object s) {
            log.add("b " + s);
          }
        };
    a.andThen(b).andThen(a).accept("x");
    show("Consumer.andThen", "done");
    final BiConsumer<String, Integer> bc =
        new BiConsumer<String, Integer>() {
          public void accept(String s, Integer n) {
            log.add(s + n);
          }
        };
    bc.andThen(bc).accept("n", 1);
    show("BiConsumer.andThen", "done");
    final Supplier<String> sup =
        new Supplier<String>() {
          public String get() {
            return "supplied";
          }
        };
    show("Supplier", sup.get());
    BooleanSupplier yes =
        new BooleanSupplier() {
          public boolean getAsBoolean() {
            return true;
          }
        };
    show("BooleanSupplier", yes.getAsBoolean());
    Comparator<String> byLength =
        new Comparator<String>() {
          public int compare(String x, String y) {
            return x.length() - y.length();
          }
        };
    BinaryOperator<String> min = BinaryOperator.minBy(byLength);
    BinaryOperator<String> max = BinaryOperator.maxBy(byLength);
    show("minBy", min.apply("ab", "cd") + " " + min.apply("abc", "d") + " " + min.apply("e", "fg"));
    show("maxBy", max.apply("ab", "cd") + " " + max.apply("abc", "d") + " " + max.apply("e", "fg"));
    show("minBy.andThen", min.andThen(text.compose(new Function<String, Integer>() {
      public Integer apply(String s) {
        return s.length();
      }
    })).apply("xyz", "pq"));
    final UnaryOperator<String> upper =
        new UnaryOperator<String>() {
          public String apply(String s) {
            return s.toUpperCase();
          }
        };
    show("UnaryOperator", upper.andThen(upper).apply("up"));
    refuses("Function.andThen", new Runnable() {
      public void run() {
        twice.andThen(null);
      }
    });
    refuses("Function.compose", new Runnable() {
      public void run() {
        twice.compose(null);
      }
    });
    refuses("BiFunction.andThen", new Runnable() {
      public void run() {
        index.andThen(null);
      }
    });
    refuses("Consumer.andThen", new Runnable() {
      public void run() {
        a.andThen(null);
      }
    });
    refuses("BiConsumer.andThen", new Runnable() {
      public void run() {
        bc.andThen(null);
      }
    });
    refuses("minBy", new Runnable() {
      public void run() {
        BinaryOperator.minBy(null);
      }
    });
    refuses("maxBy", new Runnable() {
      public void run() {
        BinaryOperator.maxBy(null);
      }
    });
  }

  static void predicates() {
    Predicate<String> ab = startsWith("a").and(startsWith("ab"));
    show("and(abc)", ab.test("abc"));
    show("and(b)", ab.test("b"));
    Predicate<String> aOrB = startsWith("a").or(startsWith("b"));
    show("or(abc)", aOrB.test("abc"));
    show("or(bc)", aOrB.test("bc"));
    show("or(c)", aOrB.test("c"));
    show("negate", startsWith("a").negate().test("abc"));
    Predicate<Object> nullOnly = Predicate.isEqual(null);
    Predicate<Object> isX = Predicate.isEqual("x");
    show("isEqual(null)", nullOnly.test(null) + " " + nullOnly.test("x"));
    show("isEqual(x)", isX.test("x") + " " + isX.test(new String("x")) + " " + isX.test(null));
    show("BiPredicate.and", longer(0).and(longer(2)).test("abcd", 1));
    show("BiPredicate.or", longer(5).or(longer(0)).test("abcd", 1));
    show("BiPredicate.negate", longer(0).negate().test("abcd", 1));
    show("IntPredicate", intAbove(1).and(intAbove(5)).test(3) + " " + intAbove(5).or(intAbove(1)).test(3)
        + " " + intAbove(1).negate().test(3));
    show("LongPredicate", longAbove(1).and(longAbove(5)).test(3) + " " + longAbove(5).or(longAbove(1)).test(3)
        + " " + longAbove(1).negate().test(3));
    show("DoublePredicate", doubleAbove(1).and(doubleAbove(5)).test(3) + " "
        + doubleAbove(5).or(doubleAbove(1)).test(3) + " " + doubleAbove(1).negate().test(3));
    final Predicate<String> p = startsWith("a");
    refuses("Predicate.and", new Runnable() {
      public void run() {
        p.and(null);
      }
    });
    refuses("Predicate.or", new Runnable() {
      public void run() {
        p.or(null);
      }
    });
    refuses("BiPredicate.and", new Runnable() {
      public void run() {
        longer(0).and(null);
      }
    });
    refuses("BiPredicate.or", new Runnable() {
      public void run() {
        longer(0).or(null);
      }
    });
    refuses("IntPredicate.and", new Runnable() {
      public void run() {
        intAbove(0).and(null);
      }
    });
    refuses("IntPredicate.or", new Runnable() {
      public void run() {
        intAbove(0).or(null);
      }
    });
    refuses("LongPredicate.and", new Runnable() {
      public void run() {
        longAbove(0).and(null);
      }
    });
    refuses("LongPredicate.or", new Runnable() {
      public void run() {
        longAbove(0).or(null);
      }
    });
    refuses("DoublePredicate.and", new Runnable() {
      public void run() {
        doubleAbove(0).and(null);
      }
    });
    refuses("DoublePredicate.or", new Runnable() {
      public void run() {
        doubleAbove(0).or(null);
      }
    });
  }

  static void primitives() {
    final IntUnaryOperator inc =
        new IntUnaryOperator() {
          public int applyAsInt(int v) {
            return v + 1;
          }
        };
    final IntUnaryOperator sq =
        new IntUnaryOperator() {
          public int applyAsInt(int v) {
            return v * v;
          }
        };
    show("IntUnaryOperator", inc.andThen(sq).applyAsInt(3) + " " + inc.compose(sq).applyAsInt(3));
    final LongUnaryOperator linc =
        new LongUnaryOperator() {
          public long applyAsLong(long v) {
            return v + 1;
          }
        };
    final LongUnaryOperator lsq =
        new LongUnaryOperator() {
          public long applyAsLong(long v) {
            return v * v;
          }
        };
    show("LongUnaryOperator", linc.andThen(lsq).applyAsLong(1L << 20) + " "
        + linc.compose(lsq).applyAsLong(1L << 20));
    final DoubleUnaryOperator half =
        new DoubleUnaryOperator() {
          public double applyAsDouble(double v) {
            return v / 2;
          }
        };
    final DoubleUnaryOperator neg =
        new DoubleUnaryOperator() {
          public double applyAsDouble(double v) {
            return -v - 1;
          }
        };
    show("DoubleUnaryOperator", half.andThen(neg).applyAsDouble(3) + " "
        + half.compose(neg).applyAsDouble(3));
    IntBinaryOperator isub =
        new IntBinaryOperator() {
          public int applyAsInt(int x, int y) {
            return x - y;
          }
        };
    LongBinaryOperator lsub =
        new LongBinaryOperator() {
          public long applyAsLong(long x, long y) {
            return x - y;
          }
        };
    DoubleBinaryOperator dsub =
        new DoubleBinaryOperator() {
          public double applyAsDouble(double x, double y) {
            return x - y;
          }
        };
    show("BinaryOperators", isub.applyAsInt(7, 9) + " " + lsub.applyAsLong(Long.MIN_VALUE, 1) + " "
        + dsub.applyAsDouble(0.5, 0.25));
    final IntConsumer ic =
        new IntConsumer() {
          public void accept(int v) {
            log.add("i" + v);
          }
        };
    final LongConsumer lc =
        new LongConsumer() {
          public void accept(long v) {
            log.add("l" + v);
          }
        };
    final DoubleConsumer dc =
        new DoubleConsumer() {
          public void accept(double v) {
            log.add("d" + v);
          }
        };
    ic.andThen(ic).accept(4);
    lc.andThen(lc).accept(5);
    dc.andThen(dc).accept(6.5);
    show("Consumers", "done");
    IntSupplier is =
        new IntSupplier() {
          public int getAsInt() {
            return -1;
          }
        };
    LongSupplier ls =
        new LongSupplier() {
          public long getAsLong() {
            return 1L << 40;
          }
        };
    DoubleSupplier ds =
        new DoubleSupplier() {
          public double getAsDouble() {
            return 1.5;
          }
        };
    show("Suppliers", is.getAsInt() + " " + ls.getAsLong() + " " + ds.getAsDouble());
    ObjIntConsumer<String> oic =
        new ObjIntConsumer<String>() {
          public void accept(String s, int v) {
            log.add(s + v);
          }
        };
    ObjLongConsumer<String> olc =
        new ObjLongConsumer<String>() {
          public void accept(String s, long v) {
            log.add(s + v);
          }
        };
    ObjDoubleConsumer<String> odc =
        new ObjDoubleConsumer<String>() {
          public void accept(String s, double v) {
            log.add(s + v);
          }
        };
    oic.accept("i", 1);
    olc.accept("l", 2L);
    odc.accept("d", 3.0);
    show("ObjConsumers", "done");
    refuses("IntUnaryOperator.andThen", new Runnable() {
      public void run() {
        inc.andThen(null);
      }
    });
    refuses("IntUnaryOperator.compose", new Runnable() {
      public void run() {
        inc.compose(null);
      }
    });
    refuses("LongUnaryOperator.andThen", new Runnable() {
      public void run() {
        linc.andThen(null);
      }
    });
    refuses("LongUnaryOperator.compose", new Runnable() {
      public void run() {
        linc.compose(null);
      }
    });
    refuses("DoubleUnaryOperator.andThen", new Runnable() {
      public void run() {
        half.andThen(null);
      }
    });
    refuses("DoubleUnaryOperator.compose", new Runnable() {
      public void run() {
        half.compose(null);
      }
    });
    refuses("IntConsumer.andThen", new Runnable() {
      public void run() {
        ic.andThen(null);
      }
    });
    refuses("LongConsumer.andThen", new Runnable() {
      public void run() {
        lc.andThen(null);
      }
    });
    refuses("DoubleConsumer.andThen", new Runnable() {
      public void run() {
        dc.andThen(null);
      }
    });
  }

  static void conversions() {
    IntFunction<String> ifn =
        new IntFunction<String>() {
          public String apply(int v) {
            return "int " + v;
          }
        };
    LongFunction<String> lfn =
        new LongFunction<String>() {
          public String apply(long v) {
            return "long " + v;
          }
        };
    DoubleFunction<String> dfn =
        new DoubleFunction<String>() {
          public String apply(double v) {
            return "double " + v;
          }
        };
    show("Functions", ifn.apply(1) + ", " + lfn.apply(2) + ", " + dfn.apply(3));
    IntToLongFunction i2l =
        new IntToLongFunction() {
          public long applyAsLong(int v) {
            return (long) v << 32;
          }
        };
    IntToDoubleFunction i2d =
        new IntToDoubleFunction() {
          public double applyAsDouble(int v) {
            return v / 4.0;
          }
        };
    LongToIntFunction l2i =
        new LongToIntFunction() {
          public int applyAsInt(long v) {
            return (int) (v >>> 32);
          }
        };
    LongToDoubleFunction l2d =
        new LongToDoubleFunction() {
          public double applyAsDouble(long v) {
            return v / 8.0;
          }
        };
    DoubleToIntFunction d2i =
        new DoubleToIntFunction() {
          public int applyAsInt(double v) {
            return (int) v;
          }
        };
    DoubleToLongFunction d2l =
        new DoubleToLongFunction() {
          public long applyAsLong(double v) {
            return Math.round(v);
          }
        };
    show("conversions", i2l.applyAsLong(3) + " " + i2d.applyAsDouble(3) + " "
        + l2i.applyAsInt(5L << 32) + " " + l2d.applyAsDouble(3) + " " + d2i.applyAsInt(-2.7) + " "
        + d2l.applyAsLong(2.5));
    ToIntFunction<String> len =
        new ToIntFunction<String>() {
          public int applyAsInt(String s) {
            return s.length();
          }
        };
    ToLongFunction<String> llen =
        new ToLongFunction<String>() {
          public long applyAsLong(String s) {
            return s.length() * 10000000000L;
          }
        };
    ToDoubleFunction<String> dlen =
        new ToDoubleFunction<String>() {
          public double applyAsDouble(String s) {
            return s.length() / 2.0;
          }
        };
    ToIntBiFunction<String, String> both =
        new ToIntBiFunction<String, String>() {
          public int applyAsInt(String s, String t) {
            return s.length() + t.length();
          }
        };
    ToLongBiFunction<String, String> lboth =
        new ToLongBiFunction<String, String>() {
          public long applyAsLong(String s, String t) {
            return s.length() * 10000000000L + t.length();
          }
        };
    ToDoubleBiFunction<String, String> dboth =
        new ToDoubleBiFunction<String, String>() {
          public double applyAsDouble(String s, String t) {
            return s.length() / (double) t.length();
          }
        };
    show("to-primitive", len.applyAsInt("abc") + " " + llen.applyAsLong("abc") + " "
        + dlen.applyAsDouble("abc") + " " + both.applyAsInt("ab", "c") + " "
        + lboth.applyAsLong("ab", "c") + " " + dboth.applyAsDouble("abc", "ab"));
  }

  static void identities() {
    Function<String, String> f = Function.identity();
    UnaryOperator<String> u = UnaryOperator.identity();
    show("identity values", f.apply("f") + " " + u.apply("u") + " "
        + IntUnaryOperator.identity().applyAsInt(-3) + " "
        + LongUnaryOperator.identity().applyAsLong(Long.MAX_VALUE) + " "
        + DoubleUnaryOperator.identity().applyAsDouble(-0.0));
    show("identity objects", (Function.identity() == Function.identity()) + " "
        + (UnaryOperator.identity() == UnaryOperator.identity()) + " "
        + (IntUnaryOperator.identity() == IntUnaryOperator.identity()) + " "
        + (LongUnaryOperator.identity() == LongUnaryOperator.identity()) + " "
        + (DoubleUnaryOperator.identity() == DoubleUnaryOperator.identity()));
  }
}

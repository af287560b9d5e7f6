package java.util;

import java.io.Serializable;
import java.util.function.Function;
import java.util.function.ToDoubleFunction;
import java.util.function.ToIntFunction;
import java.util.function.ToLongFunction;

/**
 * The comparators that Comparator's factories and default methods make: named classes rather
 * than lambdas, since the library's own code makes no classes at run time. Like java's, they
 * are serializable when what they hold is.
 */
final class Comparators {
  private Comparators() {}

  /** Comparable's natural order; reversed, Collections' reverse order. */
  enum NaturalOrder implements Comparator<Comparable<Object>> {
    INSTANCE;

    @Override
    public int compare(Comparable<Object> a, Comparable<Object> b) {
      return a.compareTo(b);
    }

    @Override
    public Comparator<Comparable<Object>> reversed() {
      return Collections.reverseOrder();
    }
  }

  /** Nulls before (or after) every other value, the rest by `real` (all equal when null). */
  static final class Nulls<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = -7569533591570686392L;
    private final boolean nullFirst;
    private final Comparator<T> real;

    @SuppressWarnings("unchecked")
    Nulls(boolean nullFirst, Comparator<? super T> real) {
      this.nullFirst = nullFirst;
      this.real = (Comparator<T>) real;
    }

    @Override
    public int compare(T a, T b) {
      if (a == null) {
        return b == null ? 0 : (nullFirst ? -1 : 1);
      }
      if (b == null) {
        return nullFirst ? 1 : -1;
      }
      return real == null ? 0 : real.compare(a, b);
    }

    @Override
    public Comparator<T> thenComparing(Comparator<? super T> other) {
      Objects.requireNonNull(other);
      return new Nulls<T>(nullFirst, real == null ? other : real.thenComparing(other));
    }

    @Override
    public Comparator<T> reversed() {
      return new Nulls<T>(!nullFirst, real == null ? null : real.reversed());
    }
  }

  /** `first`, and where it finds two equal, `second`. */
  static final class Then<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final Comparator<? super T> first;
    private final Comparator<? super T> second;

    Then(Comparator<? super T> first, Comparator<? super T> second) {
      this.first = first;
      this.second = second;
    }

    @Override
    public int compare(T a, T b) {
      int r = first.compare(a, b);
      return r != 0 ? r : second.compare(a, b);
    }
  }

  /** By a key the extractor gives, in the key comparator's order. */
  static final class ByKey<T, U> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final Function<? super T, ? extends U> key;
    private final Comparator<? super U> order;

    ByKey(Function<? super T, ? extends U> key, Comparator<? super U> order) {
      this.key = key;
      this.order = order;
    }

    @Override
    public int compare(T a, T b) {
      return order.compare(key.apply(a), key.apply(b));
    }
  }

  /** By a Comparable key, in its natural order. */
  static final class ByComparableKey<T, U extends Comparable<? super U>>
      implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final Function<? super T, ? extends U> key;

    ByComparableKey(Function<? super T, ? extends U> key) {
      this.key = key;
    }

    @Override
    public int compare(T a, T b) {
      return key.apply(a).compareTo(key.apply(b));
    }
  }

  /** By an int key. */
  static final class ByIntKey<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final ToIntFunction<? super T> key;

    ByIntKey(ToIntFunction<? super T> key) {
      this.key = key;
    }

    @Override
    public int compare(T a, T b) {
      return Integer.compare(key.applyAsInt(a), key.applyAsInt(b));
    }
  }

  /** By a long key. */
  static final class ByLongKey<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final ToLongFunction<? super T> key;

    ByLongKey(ToLongFunction<? super T> key) {
      this.key = key;
    }

    @Override
    public int compare(T a, T b) {
      return Long.compare(key.applyAsLong(a), key.applyAsLong(b));
    }
  }

  /** By a double key, in Double.compare's order. */
  static final class ByDoubleKey<T> implements Comparator<T>, Serializable {
    private static final long serialVersionUID = 1L;
    private final ToDoubleFunction<? super T> key;

    ByDoubleKey(ToDoubleFunction<? super T> key) {
      this.key = key;
    }

    @Override
    public int compare(T a, T b) {
      return Double.compare(key.applyAsDouble(a), key.applyAsDouble(b));
    }
  }
}

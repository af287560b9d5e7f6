package java.util;

import java.util.function.Consumer;

/** Factories of spliterators over arrays and iterators, and iterators over spliterators. */
public final class Spliterators {
  private static final int BATCH_UNIT = 1024;
  private static final int MAX_BATCH = 1 << 25;

  private Spliterators() {
  }

  static void checkRange(int length, int from, int to) {
    if (from > to) {
      throw new ArrayIndexOutOfBoundsException("origin(" + from + ") > fence(" + to + ")");
    }
    if (from < 0) {
      throw new ArrayIndexOutOfBoundsException(from);
    }
    if (to > length) {
      throw new ArrayIndexOutOfBoundsException(to);
    }
  }

  public static <T> Spliterator<T> emptySpliterator() {
    return new ArraySpliterator<T>(new Object[0], 0, 0, SIZED_FLAGS);
  }

  private static final int SIZED_FLAGS = Spliterator.SIZED | Spliterator.SUBSIZED;
  private static final int SIZED = Spliterator.SIZED;
  private static final int SUBSIZED = Spliterator.SUBSIZED;
  private static final int SORTED = Spliterator.SORTED;
  private static final int CONCURRENT = Spliterator.CONCURRENT;

  public static <T> Spliterator<T> spliterator(Object[] array, int additionalCharacteristics) {
    return new ArraySpliterator<T>(array, 0, array.length, additionalCharacteristics);
  }

  public static <T> Spliterator<T> spliterator(Object[] array, int fromIndex, int toIndex,
      int additionalCharacteristics) {
    checkRange(array.length, fromIndex, toIndex);
    return new ArraySpliterator<T>(array, fromIndex, toIndex, additionalCharacteristics);
  }

  public static <T> Spliterator<T> spliterator(Collection<? extends T> c, int characteristics) {
    if (c == null) {
      throw new NullPointerException();
    }
    return new IteratorSpliterator<T>(c, null, -1, characteristics, true);
  }

  /** A collection's spliterator with exactly these characteristics, for the collections whose
   * spliterators java gives other characteristics than spliterator(Collection, int) adds. */
  static <T> Spliterator<T> exact(Collection<? extends T> c, int characteristics,
      Comparator<? super T> comparator) {
    IteratorSpliterator<T> s = new IteratorSpliterator<T>(c, null, -1, 0, false);
    s.exactCharacteristics = characteristics;
    s.comparator = comparator;
    return s;
  }

  static <T> Spliterator<T> sortedSetSpliterator(SortedSet<T> set) {
    IteratorSpliterator<T> s = new IteratorSpliterator<T>(set, null, -1,
        Spliterator.DISTINCT | Spliterator.SORTED | Spliterator.ORDERED, true);
    s.comparator = set.comparator();
    return s;
  }

  public static <T> Spliterator<T> spliterator(Iterator<? extends T> iterator, long size,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new IteratorSpliterator<T>(null, iterator, size, characteristics, true);
  }

  public static <T> Spliterator<T> spliteratorUnknownSize(Iterator<? extends T> iterator,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new IteratorSpliterator<T>(null, iterator, Long.MAX_VALUE, characteristics, false);
  }

  public static <T> Iterator<T> iterator(final Spliterator<? extends T> spliterator) {
    if (spliterator == null) {
      throw new NullPointerException();
    }
    return new Adapter<T>(spliterator);
  }

  private static final class Adapter<T> implements Iterator<T>, Consumer<T> {
    private final Spliterator<? extends T> source;
    private boolean ready;
    private T next;

    Adapter(Spliterator<? extends T> source) {
      this.source = source;
    }

    @Override
    public void accept(T value) {
      ready = true;
      next = value;
    }

    @Override
    public boolean hasNext() {
      if (!ready) {
        source.tryAdvance(this);
      }
      return ready;
    }

    @Override
    public T next() {
      if (!ready && !hasNext()) {
        throw new NoSuchElementException();
      }
      ready = false;
      T value = next;
      next = null;
      return value;
    }
  }

  static final class ArraySpliterator<T> implements Spliterator<T> {
    private final Object[] array;
    private int index;
    private final int end;
    private final int characteristics;

    ArraySpliterator(Object[] array, int from, int to, int additional) {
      this.array = array;
      this.index = from;
      this.end = to;
      this.characteristics = additional | SIZED | SUBSIZED;
    }

    @Override
    public Spliterator<T> trySplit() {
      int mid = (index + end) >>> 1;
      if (mid <= index) {
        return null;
      }
      int lo = index;
      index = mid;
      return new ArraySpliterator<T>(array, lo, mid, characteristics);
    }

    @Override
    @SuppressWarnings("unchecked")
    public boolean tryAdvance(Consumer<? super T> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (index >= end) {
        return false;
      }
      action.accept((T) array[index++]);
      return true;
    }

    @Override
    @SuppressWarnings("unchecked")
    public void forEachRemaining(Consumer<? super T> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int i = index;
      index = end;
      for (; i < end; i++) {
        action.accept((T) array[i]);
      }
    }

    @Override
    public long estimateSize() {
      return end - index;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super T> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  /** Traverses a collection's iterator, taken at the first traversal, or a given iterator. */
  static final class IteratorSpliterator<T> implements Spliterator<T> {
    private final Collection<? extends T> collection;
    private Iterator<? extends T> it;
    private long size;
    private final int characteristics;
    private int batch;
    private Comparator<? super T> comparator;
    private int exactCharacteristics = -1;

    IteratorSpliterator(Collection<? extends T> collection, Iterator<? extends T> it, long size,
        int characteristics, boolean sized) {
      this.collection = collection;
      this.it = it;
      this.size = size;
      this.characteristics = sized && (characteristics & CONCURRENT) == 0
          ? characteristics | SIZED | SUBSIZED : characteristics & ~(SIZED | SUBSIZED);
    }

    private Iterator<? extends T> start() {
      if (it == null) {
        it = collection.iterator();
        size = collection.size();
      }
      return it;
    }

    @Override
    public Spliterator<T> trySplit() {
      Iterator<? extends T> i = start();
      if (size <= 1 || !i.hasNext()) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      Object[] buffer = new Object[n];
      int count = 0;
      while (count < n && i.hasNext()) {
        buffer[count++] = i.next();
      }
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new ArraySpliterator<T>(buffer, 0, count, characteristics);
    }

    @Override
    public boolean tryAdvance(Consumer<? super T> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      Iterator<? extends T> i = start();
      if (!i.hasNext()) {
        return false;
      }
      action.accept(i.next());
      return true;
    }

    @Override
    public void forEachRemaining(Consumer<? super T> action) {
      if (action == null) {
        throw new NullPointerException();
      }
      start().forEachRemaining(action);
    }

    @Override
    public long estimateSize() {
      if (it == null) {
        it = collection.iterator();
        size = collection.size();
      }
      return size;
    }

    @Override
    public int characteristics() {
      return exactCharacteristics >= 0 ? exactCharacteristics : characteristics;
    }

    @Override
    public Comparator<? super T> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return comparator;
      }
      throw new IllegalStateException();
    }
  }

  /** A base for spliterators that cannot split but by buffering. */
  public abstract static class AbstractSpliterator<T> implements Spliterator<T> {
    private long size;
    private final int characteristics;
    private int batch;

    protected AbstractSpliterator(long est, int additionalCharacteristics) {
      this.size = est;
      this.characteristics = (additionalCharacteristics & SIZED) != 0
          ? additionalCharacteristics | SUBSIZED : additionalCharacteristics;
    }

    @Override
    public Spliterator<T> trySplit() {
      if (size <= 1) {
        return null;
      }
      final Object[] holder = new Object[1];
      Consumer<T> hold = new Consumer<T>() {
        @Override
        public void accept(T value) {
          holder[0] = value;
        }
      };
      if (!tryAdvance(hold)) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      Object[] buffer = new Object[n];
      int count = 0;
      do {
        buffer[count++] = holder[0];
      } while (count < n && tryAdvance(hold));
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new ArraySpliterator<T>(buffer, 0, count, characteristics);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }
  }

  public static Spliterator.OfInt emptyIntSpliterator() {
    return new IntArraySpliterator(new int[0], 0, 0, SIZED | SUBSIZED);
  }

  public static Spliterator.OfInt spliterator(int[] array, int additionalCharacteristics) {
    return new IntArraySpliterator(array, 0, array.length, additionalCharacteristics);
  }

  public static Spliterator.OfInt spliterator(int[] array, int fromIndex, int toIndex,
      int additionalCharacteristics) {
    checkRange(array.length, fromIndex, toIndex);
    return new IntArraySpliterator(array, fromIndex, toIndex, additionalCharacteristics);
  }

  public static Spliterator.OfInt spliterator(PrimitiveIterator.OfInt iterator, long size,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new IntIteratorSpliterator(iterator, size, characteristics, true);
  }

  public static Spliterator.OfInt spliteratorUnknownSize(PrimitiveIterator.OfInt iterator,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new IntIteratorSpliterator(iterator, Long.MAX_VALUE, characteristics, false);
  }

  public static PrimitiveIterator.OfInt iterator(final Spliterator.OfInt spliterator) {
    if (spliterator == null) {
      throw new NullPointerException();
    }
    return new IntAdapter(spliterator);
  }

  private static final class IntAdapter implements PrimitiveIterator.OfInt, java.util.function.IntConsumer {
    private final Spliterator.OfInt source;
    private boolean ready;
    private int next;

    IntAdapter(Spliterator.OfInt source) {
      this.source = source;
    }

    @Override
    public void accept(int value) {
      ready = true;
      next = value;
    }

    @Override
    public boolean hasNext() {
      if (!ready) {
        source.tryAdvance(this);
      }
      return ready;
    }

    @Override
    public int nextInt() {
      if (!ready && !hasNext()) {
        throw new NoSuchElementException();
      }
      ready = false;
      return next;
    }
  }

  static final class IntArraySpliterator implements Spliterator.OfInt {
    private final int[] array;
    private int index;
    private final int end;
    private final int characteristics;

    IntArraySpliterator(int[] array, int from, int to, int additional) {
      this.array = array;
      this.index = from;
      this.end = to;
      this.characteristics = additional | SIZED | SUBSIZED;
    }

    @Override
    public OfInt trySplit() {
      int mid = (index + end) >>> 1;
      if (mid <= index) {
        return null;
      }
      int lo = index;
      index = mid;
      return new IntArraySpliterator(array, lo, mid, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.IntConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (index >= end) {
        return false;
      }
      action.accept(array[index++]);
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.IntConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int i = index;
      index = end;
      for (; i < end; i++) {
        action.accept(array[i]);
      }
    }

    @Override
    public long estimateSize() {
      return end - index;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Integer> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  static final class IntIteratorSpliterator implements Spliterator.OfInt {
    private final PrimitiveIterator.OfInt it;
    private long size;
    private final int characteristics;
    private int batch;

    IntIteratorSpliterator(PrimitiveIterator.OfInt it, long size, int characteristics, boolean sized) {
      this.it = it;
      this.size = size;
      this.characteristics = sized && (characteristics & CONCURRENT) == 0
          ? characteristics | SIZED | SUBSIZED : characteristics & ~(SIZED | SUBSIZED);
    }

    @Override
    public OfInt trySplit() {
      if (size <= 1 || !it.hasNext()) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      int[] buffer = new int[n];
      int count = 0;
      while (count < n && it.hasNext()) {
        buffer[count++] = it.nextInt();
      }
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new IntArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.IntConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (!it.hasNext()) {
        return false;
      }
      action.accept(it.nextInt());
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.IntConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      it.forEachRemaining(action);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Integer> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  /** A base for spliterators of int values that cannot split but by buffering. */
  public abstract static class AbstractIntSpliterator implements Spliterator.OfInt {
    private long size;
    private final int characteristics;
    private int batch;

    protected AbstractIntSpliterator(long est, int additionalCharacteristics) {
      this.size = est;
      this.characteristics = (additionalCharacteristics & SIZED) != 0
          ? additionalCharacteristics | SUBSIZED : additionalCharacteristics;
    }

    @Override
    public Spliterator.OfInt trySplit() {
      if (size <= 1) {
        return null;
      }
      final int[] holder = new int[1];
      java.util.function.IntConsumer hold = new java.util.function.IntConsumer() {
        @Override
        public void accept(int value) {
          holder[0] = value;
        }
      };
      if (!tryAdvance(hold)) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      int[] buffer = new int[n];
      int count = 0;
      do {
        buffer[count++] = holder[0];
      } while (count < n && tryAdvance(hold));
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new IntArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }
  }

  public static Spliterator.OfLong emptyLongSpliterator() {
    return new LongArraySpliterator(new long[0], 0, 0, SIZED | SUBSIZED);
  }

  public static Spliterator.OfLong spliterator(long[] array, int additionalCharacteristics) {
    return new LongArraySpliterator(array, 0, array.length, additionalCharacteristics);
  }

  public static Spliterator.OfLong spliterator(long[] array, int fromIndex, int toIndex,
      int additionalCharacteristics) {
    checkRange(array.length, fromIndex, toIndex);
    return new LongArraySpliterator(array, fromIndex, toIndex, additionalCharacteristics);
  }

  public static Spliterator.OfLong spliterator(PrimitiveIterator.OfLong iterator, long size,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new LongIteratorSpliterator(iterator, size, characteristics, true);
  }

  public static Spliterator.OfLong spliteratorUnknownSize(PrimitiveIterator.OfLong iterator,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new LongIteratorSpliterator(iterator, Long.MAX_VALUE, characteristics, false);
  }

  public static PrimitiveIterator.OfLong iterator(final Spliterator.OfLong spliterator) {
    if (spliterator == null) {
      throw new NullPointerException();
    }
    return new LongAdapter(spliterator);
  }

  private static final class LongAdapter implements PrimitiveIterator.OfLong, java.util.function.LongConsumer {
    private final Spliterator.OfLong source;
    private boolean ready;
    private long next;

    LongAdapter(Spliterator.OfLong source) {
      this.source = source;
    }

    @Override
    public void accept(long value) {
      ready = true;
      next = value;
    }

    @Override
    public boolean hasNext() {
      if (!ready) {
        source.tryAdvance(this);
      }
      return ready;
    }

    @Override
    public long nextLong() {
      if (!ready && !hasNext()) {
        throw new NoSuchElementException();
      }
      ready = false;
      return next;
    }
  }

  static final class LongArraySpliterator implements Spliterator.OfLong {
    private final long[] array;
    private int index;
    private final int end;
    private final int characteristics;

    LongArraySpliterator(long[] array, int from, int to, int additional) {
      this.array = array;
      this.index = from;
      this.end = to;
      this.characteristics = additional | SIZED | SUBSIZED;
    }

    @Override
    public OfLong trySplit() {
      int mid = (index + end) >>> 1;
      if (mid <= index) {
        return null;
      }
      int lo = index;
      index = mid;
      return new LongArraySpliterator(array, lo, mid, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.LongConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (index >= end) {
        return false;
      }
      action.accept(array[index++]);
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.LongConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int i = index;
      index = end;
      for (; i < end; i++) {
        action.accept(array[i]);
      }
    }

    @Override
    public long estimateSize() {
      return end - index;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Long> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  static final class LongIteratorSpliterator implements Spliterator.OfLong {
    private final PrimitiveIterator.OfLong it;
    private long size;
    private final int characteristics;
    private int batch;

    LongIteratorSpliterator(PrimitiveIterator.OfLong it, long size, int characteristics, boolean sized) {
      this.it = it;
      this.size = size;
      this.characteristics = sized && (characteristics & CONCURRENT) == 0
          ? characteristics | SIZED | SUBSIZED : characteristics & ~(SIZED | SUBSIZED);
    }

    @Override
    public OfLong trySplit() {
      if (size <= 1 || !it.hasNext()) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      long[] buffer = new long[n];
      int count = 0;
      while (count < n && it.hasNext()) {
        buffer[count++] = it.nextLong();
      }
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new LongArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.LongConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (!it.hasNext()) {
        return false;
      }
      action.accept(it.nextLong());
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.LongConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      it.forEachRemaining(action);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Long> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  /** A base for spliterators of long values that cannot split but by buffering. */
  public abstract static class AbstractLongSpliterator implements Spliterator.OfLong {
    private long size;
    private final int characteristics;
    private int batch;

    protected AbstractLongSpliterator(long est, int additionalCharacteristics) {
      this.size = est;
      this.characteristics = (additionalCharacteristics & SIZED) != 0
          ? additionalCharacteristics | SUBSIZED : additionalCharacteristics;
    }

    @Override
    public Spliterator.OfLong trySplit() {
      if (size <= 1) {
        return null;
      }
      final long[] holder = new long[1];
      java.util.function.LongConsumer hold = new java.util.function.LongConsumer() {
        @Override
        public void accept(long value) {
          holder[0] = value;
        }
      };
      if (!tryAdvance(hold)) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      long[] buffer = new long[n];
      int count = 0;
      do {
        buffer[count++] = holder[0];
      } while (count < n && tryAdvance(hold));
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new LongArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }
  }

  public static Spliterator.OfDouble emptyDoubleSpliterator() {
    return new DoubleArraySpliterator(new double[0], 0, 0, SIZED | SUBSIZED);
  }

  public static Spliterator.OfDouble spliterator(double[] array, int additionalCharacteristics) {
    return new DoubleArraySpliterator(array, 0, array.length, additionalCharacteristics);
  }

  public static Spliterator.OfDouble spliterator(double[] array, int fromIndex, int toIndex,
      int additionalCharacteristics) {
    checkRange(array.length, fromIndex, toIndex);
    return new DoubleArraySpliterator(array, fromIndex, toIndex, additionalCharacteristics);
  }

  public static Spliterator.OfDouble spliterator(PrimitiveIterator.OfDouble iterator, long size,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new DoubleIteratorSpliterator(iterator, size, characteristics, true);
  }

  public static Spliterator.OfDouble spliteratorUnknownSize(PrimitiveIterator.OfDouble iterator,
      int characteristics) {
    if (iterator == null) {
      throw new NullPointerException();
    }
    return new DoubleIteratorSpliterator(iterator, Long.MAX_VALUE, characteristics, false);
  }

  public static PrimitiveIterator.OfDouble iterator(final Spliterator.OfDouble spliterator) {
    if (spliterator == null) {
      throw new NullPointerException();
    }
    return new DoubleAdapter(spliterator);
  }

  private static final class DoubleAdapter implements PrimitiveIterator.OfDouble, java.util.function.DoubleConsumer {
    private final Spliterator.OfDouble source;
    private boolean ready;
    private double next;

    DoubleAdapter(Spliterator.OfDouble source) {
      this.source = source;
    }

    @Override
    public void accept(double value) {
      ready = true;
      next = value;
    }

    @Override
    public boolean hasNext() {
      if (!ready) {
        source.tryAdvance(this);
      }
      return ready;
    }

    @Override
    public double nextDouble() {
      if (!ready && !hasNext()) {
        throw new NoSuchElementException();
      }
      ready = false;
      return next;
    }
  }

  static final class DoubleArraySpliterator implements Spliterator.OfDouble {
    private final double[] array;
    private int index;
    private final int end;
    private final int characteristics;

    DoubleArraySpliterator(double[] array, int from, int to, int additional) {
      this.array = array;
      this.index = from;
      this.end = to;
      this.characteristics = additional | SIZED | SUBSIZED;
    }

    @Override
    public OfDouble trySplit() {
      int mid = (index + end) >>> 1;
      if (mid <= index) {
        return null;
      }
      int lo = index;
      index = mid;
      return new DoubleArraySpliterator(array, lo, mid, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (index >= end) {
        return false;
      }
      action.accept(array[index++]);
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      int i = index;
      index = end;
      for (; i < end; i++) {
        action.accept(array[i]);
      }
    }

    @Override
    public long estimateSize() {
      return end - index;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Double> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  static final class DoubleIteratorSpliterator implements Spliterator.OfDouble {
    private final PrimitiveIterator.OfDouble it;
    private long size;
    private final int characteristics;
    private int batch;

    DoubleIteratorSpliterator(PrimitiveIterator.OfDouble it, long size, int characteristics, boolean sized) {
      this.it = it;
      this.size = size;
      this.characteristics = sized && (characteristics & CONCURRENT) == 0
          ? characteristics | SIZED | SUBSIZED : characteristics & ~(SIZED | SUBSIZED);
    }

    @Override
    public OfDouble trySplit() {
      if (size <= 1 || !it.hasNext()) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      double[] buffer = new double[n];
      int count = 0;
      while (count < n && it.hasNext()) {
        buffer[count++] = it.nextDouble();
      }
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new DoubleArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public boolean tryAdvance(java.util.function.DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      if (!it.hasNext()) {
        return false;
      }
      action.accept(it.nextDouble());
      return true;
    }

    @Override
    public void forEachRemaining(java.util.function.DoubleConsumer action) {
      if (action == null) {
        throw new NullPointerException();
      }
      it.forEachRemaining(action);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }

    @Override
    public Comparator<? super Double> getComparator() {
      if (hasCharacteristics(SORTED)) {
        return null;
      }
      throw new IllegalStateException();
    }
  }

  /** A base for spliterators of double values that cannot split but by buffering. */
  public abstract static class AbstractDoubleSpliterator implements Spliterator.OfDouble {
    private long size;
    private final int characteristics;
    private int batch;

    protected AbstractDoubleSpliterator(long est, int additionalCharacteristics) {
      this.size = est;
      this.characteristics = (additionalCharacteristics & SIZED) != 0
          ? additionalCharacteristics | SUBSIZED : additionalCharacteristics;
    }

    @Override
    public Spliterator.OfDouble trySplit() {
      if (size <= 1) {
        return null;
      }
      final double[] holder = new double[1];
      java.util.function.DoubleConsumer hold = new java.util.function.DoubleConsumer() {
        @Override
        public void accept(double value) {
          holder[0] = value;
        }
      };
      if (!tryAdvance(hold)) {
        return null;
      }
      int n = Math.min(batch + BATCH_UNIT, MAX_BATCH);
      if (n > size) {
        n = (int) size;
      }
      double[] buffer = new double[n];
      int count = 0;
      do {
        buffer[count++] = holder[0];
      } while (count < n && tryAdvance(hold));
      batch = count;
      if (size != Long.MAX_VALUE) {
        size -= count;
      }
      return new DoubleArraySpliterator(buffer, 0, count, characteristics);
    }

    @Override
    public long estimateSize() {
      return size;
    }

    @Override
    public int characteristics() {
      return characteristics;
    }
  }

}

package java.util.stream;

import java.util.AbstractMap;
import java.util.AbstractSet;
import java.util.ArrayList;
import java.util.Collection;
import java.util.Collections;
import java.util.Comparator;
import java.util.DoubleSummaryStatistics;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.HashSet;
import java.util.IntSummaryStatistics;
import java.util.Iterator;
import java.util.List;
import java.util.LongSummaryStatistics;
import java.util.Map;
import java.util.NoSuchElementException;
import java.util.Optional;
import java.util.Set;
import java.util.StringJoiner;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ConcurrentMap;
import java.util.function.BiConsumer;
import java.util.function.BinaryOperator;
import java.util.function.Function;
import java.util.function.Predicate;
import java.util.function.Supplier;
import java.util.function.ToDoubleFunction;
import java.util.function.ToIntFunction;
import java.util.function.ToLongFunction;

/** Factories of the common collectors. */
public final class Collectors {
  private Collectors() {
  }

  private static final Set<Collector.Characteristics> NONE =
      Collections.unmodifiableSet(EnumSet.noneOf(Collector.Characteristics.class));
  private static final Set<Collector.Characteristics> ID =
      Collections.unmodifiableSet(EnumSet.of(Collector.Characteristics.IDENTITY_FINISH));
  private static final Set<Collector.Characteristics> CONCURRENT_ID =
      Collections.unmodifiableSet(EnumSet.of(Collector.Characteristics.CONCURRENT,
          Collector.Characteristics.UNORDERED, Collector.Characteristics.IDENTITY_FINISH));
  private static final Set<Collector.Characteristics> CONCURRENT_NO_ID =
      Collections.unmodifiableSet(EnumSet.of(Collector.Characteristics.CONCURRENT,
          Collector.Characteristics.UNORDERED));
  private static final Set<Collector.Characteristics> UNORDERED_ID = Collections.unmodifiableSet(
      EnumSet.of(Collector.Characteristics.UNORDERED, Collector.Characteristics.IDENTITY_FINISH));

  /** A collector made of its five parts. */
  static final class Impl<T, A, R> implements Collector<T, A, R> {
    private final Supplier<A> supplier;
    private final BiConsumer<A, T> accumulator;
    private final BinaryOperator<A> combiner;
    private final Function<A, R> finisher;
    private final Set<Characteristics> characteristics;

    Impl(Supplier<A> supplier, BiConsumer<A, T> accumulator, BinaryOperator<A> combiner,
        Function<A, R> finisher, Set<Characteristics> characteristics) {
      this.supplier = supplier;
      this.accumulator = accumulator;
      this.combiner = combiner;
      this.finisher = finisher;
      this.characteristics = characteristics;
    }

    @Override
    public Supplier<A> supplier() {
      return supplier;
    }

    @Override
    public BiConsumer<A, T> accumulator() {
      return accumulator;
    }

    @Override
    public BinaryOperator<A> combiner() {
      return combiner;
    }

    @Override
    public Function<A, R> finisher() {
      return finisher;
    }

    @Override
    public Set<Characteristics> characteristics() {
      return characteristics;
    }
  }

  private static final Function<Object, Object> CAST = new Function<Object, Object>() {
    @Override
    public Object apply(Object o) {
      return o;
    }
  };

  @SuppressWarnings("unchecked")
  static <R> Function<R, R> castingIdentity() {
    return (Function<R, R>) (Function<?, ?>) CAST;
  }

  @SuppressWarnings("unchecked")
  private static <A, R> Function<A, R> castFinish() {
    return (Function<A, R>) (Function<?, ?>) CAST;
  }

  private static void requireNonNull(Object o) {
    if (o == null) {
      throw new NullPointerException();
    }
  }

  /** A collector into a collection made by the factory. */
  private static <T, C extends Collection<T>> Collector<T, C, C> intoCollection(
      final Supplier<C> factory, Set<Collector.Characteristics> chars) {
    return new Impl<T, C, C>(factory, new BiConsumer<C, T>() {
      @Override
      public void accept(C c, T t) {
        c.add(t);
      }
    }, new BinaryOperator<C>() {
      @Override
      public C apply(C a, C b) {
        a.addAll(b);
        return a;
      }
    }, Collectors.<C>castingIdentity(), chars);
  }

  public static <T, C extends Collection<T>> Collector<T, ?, C> toCollection(
      Supplier<C> collectionFactory) {
    requireNonNull(collectionFactory);
    return intoCollection(collectionFactory, ID);
  }

  public static <T> Collector<T, ?, List<T>> toList() {
    return Collectors.<T, List<T>>intoCollection(new Supplier<List<T>>() {
      @Override
      public List<T> get() {
        return new ArrayList<T>();
      }
    }, ID);
  }

  public static <T> Collector<T, ?, Set<T>> toSet() {
    return Collectors.<T, Set<T>>intoCollection(new Supplier<Set<T>>() {
      @Override
      public Set<T> get() {
        return new HashSet<T>();
      }
    }, UNORDERED_ID);
  }

  public static Collector<CharSequence, ?, String> joining() {
    return joining("", "", "");
  }

  public static Collector<CharSequence, ?, String> joining(CharSequence delimiter) {
    return joining(delimiter, "", "");
  }

  public static Collector<CharSequence, ?, String> joining(final CharSequence delimiter,
      final CharSequence prefix, final CharSequence suffix) {
    requireNonNull(delimiter);
    requireNonNull(prefix);
    requireNonNull(suffix);
    return new Impl<CharSequence, StringJoiner, String>(new Supplier<StringJoiner>() {
      @Override
      public StringJoiner get() {
        return new StringJoiner(delimiter, prefix, suffix);
      }
    }, new BiConsumer<StringJoiner, CharSequence>() {
      @Override
      public void accept(StringJoiner j, CharSequence s) {
        j.add(s);
      }
    }, new BinaryOperator<StringJoiner>() {
      @Override
      public StringJoiner apply(StringJoiner a, StringJoiner b) {
        return a.merge(b);
      }
    }, new Function<StringJoiner, String>() {
      @Override
      public String apply(StringJoiner j) {
        return j.toString();
      }
    }, NONE);
  }

  public static <T, U, A, R> Collector<T, ?, R> mapping(final Function<? super T, ? extends U> mapper,
      Collector<? super U, A, R> downstream) {
    requireNonNull(mapper);
    final BiConsumer<A, ? super U> acc = downstream.accumulator();
    return new Impl<T, A, R>(downstream.supplier(), new BiConsumer<A, T>() {
      @Override
      public void accept(A a, T t) {
        acc.accept(a, mapper.apply(t));
      }
    }, downstream.combiner(), downstream.finisher(), downstream.characteristics());
  }

  public static <T, A, R, RR> Collector<T, A, RR> collectingAndThen(
      Collector<T, A, R> downstream, final Function<R, RR> finisher) {
    requireNonNull(finisher);
    Set<Collector.Characteristics> chars = downstream.characteristics();
    if (chars.contains(Collector.Characteristics.IDENTITY_FINISH)) {
      if (chars.size() == 1) {
        chars = NONE;
      } else {
        EnumSet<Collector.Characteristics> copy = EnumSet.copyOf(chars);
        copy.remove(Collector.Characteristics.IDENTITY_FINISH);
        chars = Collections.unmodifiableSet(copy);
      }
    }
    final Function<A, R> first = downstream.finisher();
    return new Impl<T, A, RR>(downstream.supplier(), downstream.accumulator(),
        downstream.combiner(), new Function<A, RR>() {
          @Override
          public RR apply(A a) {
            return finisher.apply(first.apply(a));
          }
        }, chars);
  }

  public static <T> Collector<T, ?, Long> counting() {
    return summingLong(new ToLongFunction<T>() {
      @Override
      public long applyAsLong(T t) {
        return 1L;
      }
    });
  }

  /** Picks one of two values; a holder keeps the current pick. */
  private static <T> Collector<T, ?, Optional<T>> picking(final BinaryOperator<T> op) {
    return reducing(op);
  }

  public static <T> Collector<T, ?, Optional<T>> minBy(Comparator<? super T> comparator) {
    requireNonNull(comparator);
    return picking(BinaryOperator.<T>minBy(comparator));
  }

  public static <T> Collector<T, ?, Optional<T>> maxBy(Comparator<? super T> comparator) {
    requireNonNull(comparator);
    return picking(BinaryOperator.<T>maxBy(comparator));
  }

  public static <T> Collector<T, ?, Integer> summingInt(final ToIntFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new Impl<T, int[], Integer>(new Supplier<int[]>() {
      @Override
      public int[] get() {
        return new int[1];
      }
    }, new BiConsumer<int[], T>() {
      @Override
      public void accept(int[] a, T t) {
        a[0] += mapper.applyAsInt(t);
      }
    }, new BinaryOperator<int[]>() {
      @Override
      public int[] apply(int[] a, int[] b) {
        a[0] += b[0];
        return a;
      }
    }, new Function<int[], Integer>() {
      @Override
      public Integer apply(int[] a) {
        return a[0];
      }
    }, NONE);
  }

  public static <T> Collector<T, ?, Long> summingLong(final ToLongFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new Impl<T, long[], Long>(new Supplier<long[]>() {
      @Override
      public long[] get() {
        return new long[1];
      }
    }, new BiConsumer<long[], T>() {
      @Override
      public void accept(long[] a, T t) {
        a[0] += mapper.applyAsLong(t);
      }
    }, new BinaryOperator<long[]>() {
      @Override
      public long[] apply(long[] a, long[] b) {
        a[0] += b[0];
        return a;
      }
    }, new Function<long[], Long>() {
      @Override
      public Long apply(long[] a) {
        return a[0];
      }
    }, NONE);
  }

  public static <T> Collector<T, ?, Double> summingDouble(
      final ToDoubleFunction<? super T> mapper) {
    requireNonNull(mapper);
    return collectingAndThen(summarizingDouble(mapper),
        new Function<DoubleSummaryStatistics, Double>() {
          @Override
          public Double apply(DoubleSummaryStatistics s) {
            return s.getSum();
          }
        });
  }

  public static <T> Collector<T, ?, Double> averagingInt(final ToIntFunction<? super T> mapper) {
    requireNonNull(mapper);
    return collectingAndThen(summarizingInt(mapper),
        new Function<IntSummaryStatistics, Double>() {
          @Override
          public Double apply(IntSummaryStatistics s) {
            return s.getAverage();
          }
        });
  }

  public static <T> Collector<T, ?, Double> averagingLong(final ToLongFunction<? super T> mapper) {
    requireNonNull(mapper);
    return collectingAndThen(summarizingLong(mapper),
        new Function<LongSummaryStatistics, Double>() {
          @Override
          public Double apply(LongSummaryStatistics s) {
            return s.getAverage();
          }
        });
  }

  public static <T> Collector<T, ?, Double> averagingDouble(
      final ToDoubleFunction<? super T> mapper) {
    requireNonNull(mapper);
    return collectingAndThen(summarizingDouble(mapper),
        new Function<DoubleSummaryStatistics, Double>() {
          @Override
          public Double apply(DoubleSummaryStatistics s) {
            return s.getAverage();
          }
        });
  }

  public static <T> Collector<T, ?, T> reducing(final T identity, final BinaryOperator<T> op) {
    requireNonNull(op);
    return new Impl<T, Object[], T>(new Supplier<Object[]>() {
      @Override
      public Object[] get() {
        return new Object[] {identity};
      }
    }, new BiConsumer<Object[], T>() {
      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object[] a, T t) {
        a[0] = op.apply((T) a[0], t);
      }
    }, new BinaryOperator<Object[]>() {
      @Override
      @SuppressWarnings("unchecked")
      public Object[] apply(Object[] a, Object[] b) {
        a[0] = op.apply((T) a[0], (T) b[0]);
        return a;
      }
    }, new Function<Object[], T>() {
      @Override
      @SuppressWarnings("unchecked")
      public T apply(Object[] a) {
        return (T) a[0];
      }
    }, NONE);
  }

  public static <T> Collector<T, ?, Optional<T>> reducing(final BinaryOperator<T> op) {
    requireNonNull(op);
    // Slot 0: whether a value is held; slot 1: the value.
    return new Impl<T, Object[], Optional<T>>(new Supplier<Object[]>() {
      @Override
      public Object[] get() {
        return new Object[2];
      }
    }, new BiConsumer<Object[], T>() {
      @Override
      @SuppressWarnings("unchecked")
      public void accept(Object[] a, T t) {
        if (a[0] == null) {
          a[0] = Boolean.TRUE;
          a[1] = t;
        } else {
          a[1] = op.apply((T) a[1], t);
        }
      }
    }, new BinaryOperator<Object[]>() {
      @Override
      @SuppressWarnings("unchecked")
      public Object[] apply(Object[] a, Object[] b) {
        if (b[0] != null) {
          accumulator().accept(a, (T) b[1]);
        }
        return a;
      }

      private BiConsumer<Object[], T> accumulator() {
        return new BiConsumer<Object[], T>() {
          @Override
          @SuppressWarnings("unchecked")
          public void accept(Object[] a, T t) {
            if (a[0] == null) {
              a[0] = Boolean.TRUE;
              a[1] = t;
            } else {
              a[1] = op.apply((T) a[1], t);
            }
          }
        };
      }
    }, new Function<Object[], Optional<T>>() {
      @Override
      @SuppressWarnings("unchecked")
      public Optional<T> apply(Object[] a) {
        return a[0] == null ? Optional.<T>empty() : Optional.of((T) a[1]);
      }
    }, NONE);
  }

  public static <T, U> Collector<T, ?, U> reducing(U identity,
      final Function<? super T, ? extends U> mapper, BinaryOperator<U> op) {
    requireNonNull(mapper);
    return mapping(mapper, reducing(identity, op));
  }

  public static <T, K> Collector<T, ?, Map<K, List<T>>> groupingBy(
      Function<? super T, ? extends K> classifier) {
    return groupingBy(classifier, Collectors.<T>toList());
  }

  public static <T, K, A, D> Collector<T, ?, Map<K, D>> groupingBy(
      Function<? super T, ? extends K> classifier, Collector<? super T, A, D> downstream) {
    return groupingBy(classifier, new Supplier<Map<K, D>>() {
      @Override
      public Map<K, D> get() {
        return new HashMap<K, D>();
      }
    }, downstream);
  }

  public static <T, K, D, A, M extends Map<K, D>> Collector<T, ?, M> groupingBy(
      final Function<? super T, ? extends K> classifier, final Supplier<M> mapFactory,
      Collector<? super T, A, D> downstream) {
    requireNonNull(classifier);
    requireNonNull(mapFactory);
    final Supplier<A> dsSupplier = downstream.supplier();
    final BiConsumer<A, ? super T> dsAccumulator = downstream.accumulator();
    final BinaryOperator<A> dsCombiner = downstream.combiner();
    final Function<A, D> dsFinisher = downstream.finisher();
    final boolean identityFinish =
        downstream.characteristics().contains(Collector.Characteristics.IDENTITY_FINISH);
    @SuppressWarnings("unchecked")
    Supplier<Map<K, A>> factory = (Supplier<Map<K, A>>) (Supplier<?>) mapFactory;
    BiConsumer<Map<K, A>, T> accumulator = new BiConsumer<Map<K, A>, T>() {
      @Override
      public void accept(Map<K, A> m, T t) {
        K key = classifier.apply(t);
        if (key == null) {
          throw new NullPointerException("element cannot be mapped to a null key");
        }
        A container = m.get(key);
        if (container == null) {
          container = dsSupplier.get();
          m.put(key, container);
        }
        dsAccumulator.accept(container, t);
      }
    };
    BinaryOperator<Map<K, A>> merger = new BinaryOperator<Map<K, A>>() {
      @Override
      public Map<K, A> apply(Map<K, A> a, Map<K, A> b) {
        for (Map.Entry<K, A> e : b.entrySet()) {
          A mine = a.get(e.getKey());
          a.put(e.getKey(), mine == null ? e.getValue() : dsCombiner.apply(mine, e.getValue()));
        }
        return a;
      }
    };
    if (identityFinish) {
      return new Impl<T, Map<K, A>, M>(factory, accumulator, merger,
          Collectors.<Map<K, A>, M>castFinish(), ID);
    }
    return new Impl<T, Map<K, A>, M>(factory, accumulator, merger, new Function<Map<K, A>, M>() {
      @Override
      @SuppressWarnings("unchecked")
      public M apply(Map<K, A> m) {
        for (Map.Entry<K, A> e : m.entrySet()) {
          ((Map.Entry<K, Object>) (Map.Entry<K, ?>) e).setValue(dsFinisher.apply(e.getValue()));
        }
        return (M) m;
      }
    }, NONE);
  }

  public static <T> Collector<T, ?, Map<Boolean, List<T>>> partitioningBy(
      Predicate<? super T> predicate) {
    return partitioningBy(predicate, Collectors.<T>toList());
  }

  public static <T, D, A> Collector<T, ?, Map<Boolean, D>> partitioningBy(
      final Predicate<? super T> predicate, Collector<? super T, A, D> downstream) {
    requireNonNull(predicate);
    final Supplier<A> dsSupplier = downstream.supplier();
    final BiConsumer<A, ? super T> dsAccumulator = downstream.accumulator();
    final BinaryOperator<A> dsCombiner = downstream.combiner();
    final Function<A, D> dsFinisher = downstream.finisher();
    final boolean identityFinish =
        downstream.characteristics().contains(Collector.Characteristics.IDENTITY_FINISH);
    return new Impl<T, Partition<A>, Map<Boolean, D>>(new Supplier<Partition<A>>() {
      @Override
      public Partition<A> get() {
        return new Partition<A>(dsSupplier.get(), dsSupplier.get());
      }
    }, new BiConsumer<Partition<A>, T>() {
      @Override
      public void accept(Partition<A> p, T t) {
        dsAccumulator.accept(predicate.test(t) ? p.forTrue : p.forFalse, t);
      }
    }, new BinaryOperator<Partition<A>>() {
      @Override
      public Partition<A> apply(Partition<A> a, Partition<A> b) {
        return new Partition<A>(dsCombiner.apply(a.forTrue, b.forTrue),
            dsCombiner.apply(a.forFalse, b.forFalse));
      }
    }, new Function<Partition<A>, Map<Boolean, D>>() {
      @Override
      @SuppressWarnings("unchecked")
      public Map<Boolean, D> apply(Partition<A> p) {
        if (identityFinish) {
          return (Map<Boolean, D>) (Map<Boolean, ?>) p;
        }
        return new Partition<D>(dsFinisher.apply(p.forTrue), dsFinisher.apply(p.forFalse));
      }
    }, identityFinish ? ID : NONE);
  }

  /** partitioningBy's map: the keys false then true, fixed. */
  private static final class Partition<V> extends AbstractMap<Boolean, V> {
    final V forTrue;
    final V forFalse;

    Partition(V forTrue, V forFalse) {
      this.forTrue = forTrue;
      this.forFalse = forFalse;
    }

    @Override
    public Set<Map.Entry<Boolean, V>> entrySet() {
      return new AbstractSet<Map.Entry<Boolean, V>>() {
        @Override
        public Iterator<Map.Entry<Boolean, V>> iterator() {
          return new Iterator<Map.Entry<Boolean, V>>() {
            private int next;

            @Override
            public boolean hasNext() {
              return next < 2;
            }

            @Override
            public Map.Entry<Boolean, V> next() {
              if (next >= 2) {
                throw new NoSuchElementException();
              }
              boolean key = next++ == 1;
              return new AbstractMap.SimpleImmutableEntry<Boolean, V>(key,
                  key ? forTrue : forFalse);
            }
          };
        }

        @Override
        public int size() {
          return 2;
        }
      };
    }

    @Override
    public boolean containsKey(Object key) {
      return key instanceof Boolean;
    }

    @Override
    public V get(Object key) {
      if (key instanceof Boolean) {
        return ((Boolean) key) ? forTrue : forFalse;
      }
      return null;
    }
  }

  private static <K, V> Supplier<Map<K, V>> hashMaps() {
    return new Supplier<Map<K, V>>() {
      @Override
      public Map<K, V> get() {
        return new HashMap<K, V>();
      }
    };
  }

  public static <T, K, U> Collector<T, ?, Map<K, U>> toMap(
      Function<? super T, ? extends K> keyMapper, Function<? super T, ? extends U> valueMapper) {
    return toMap(keyMapper, valueMapper, new BinaryOperator<U>() {
      @Override
      public U apply(U existing, U other) {
        throw new IllegalStateException("Duplicate key " + existing);
      }
    }, Collectors.<K, U>hashMaps());
  }

  public static <T, K, U> Collector<T, ?, Map<K, U>> toMap(
      Function<? super T, ? extends K> keyMapper, Function<? super T, ? extends U> valueMapper,
      BinaryOperator<U> mergeFunction) {
    return toMap(keyMapper, valueMapper, mergeFunction, Collectors.<K, U>hashMaps());
  }

  public static <T, K, U, M extends Map<K, U>> Collector<T, ?, M> toMap(
      final Function<? super T, ? extends K> keyMapper,
      final Function<? super T, ? extends U> valueMapper, final BinaryOperator<U> mergeFunction,
      Supplier<M> mapSupplier) {
    requireNonNull(keyMapper);
    requireNonNull(valueMapper);
    requireNonNull(mergeFunction);
    requireNonNull(mapSupplier);
    return new Impl<T, M, M>(mapSupplier, new BiConsumer<M, T>() {
      @Override
      public void accept(M m, T t) {
        m.merge(keyMapper.apply(t), valueMapper.apply(t), mergeFunction);
      }
    }, new BinaryOperator<M>() {
      @Override
      public M apply(M a, M b) {
        for (Map.Entry<K, U> e : b.entrySet()) {
          a.merge(e.getKey(), e.getValue(), mergeFunction);
        }
        return a;
      }
    }, Collectors.<M>castingIdentity(), ID);
  }

  public static <T, K> Collector<T, ?, ConcurrentMap<K, List<T>>> groupingByConcurrent(
      Function<? super T, ? extends K> classifier) {
    return groupingByConcurrent(classifier, Collectors.<T>toList());
  }

  public static <T, K, A, D> Collector<T, ?, ConcurrentMap<K, D>> groupingByConcurrent(
      Function<? super T, ? extends K> classifier, Collector<? super T, A, D> downstream) {
    return groupingByConcurrent(classifier, new Supplier<ConcurrentMap<K, D>>() {
      @Override
      public ConcurrentMap<K, D> get() {
        return new ConcurrentHashMap<K, D>();
      }
    }, downstream);
  }

  /**
   * Groups into one concurrent map shared by every thread: a key's container is made once by
   * computeIfAbsent, and a downstream collector that is not concurrent itself accumulates under
   * its container's monitor.
   */
  public static <T, K, A, D, M extends ConcurrentMap<K, D>> Collector<T, ?, M>
      groupingByConcurrent(final Function<? super T, ? extends K> classifier,
          Supplier<M> mapFactory, Collector<? super T, A, D> downstream) {
    requireNonNull(classifier);
    requireNonNull(mapFactory);
    final Supplier<A> dsSupplier = downstream.supplier();
    final BiConsumer<A, ? super T> dsAccumulator = downstream.accumulator();
    final BinaryOperator<A> dsCombiner = downstream.combiner();
    final Function<A, D> dsFinisher = downstream.finisher();
    final boolean concurrentDownstream =
        downstream.characteristics().contains(Collector.Characteristics.CONCURRENT);
    final Function<K, A> makeContainer = new Function<K, A>() {
      @Override
      public A apply(K k) {
        return dsSupplier.get();
      }
    };
    @SuppressWarnings("unchecked")
    Supplier<ConcurrentMap<K, A>> factory =
        (Supplier<ConcurrentMap<K, A>>) (Supplier<?>) mapFactory;
    BiConsumer<ConcurrentMap<K, A>, T> accumulator = new BiConsumer<ConcurrentMap<K, A>, T>() {
      @Override
      public void accept(ConcurrentMap<K, A> m, T t) {
        K key = classifier.apply(t);
        if (key == null) {
          throw new NullPointerException("element cannot be mapped to a null key");
        }
        A container = m.computeIfAbsent(key, makeContainer);
        if (concurrentDownstream) {
          dsAccumulator.accept(container, t);
        } else {
          synchronized (container) {
            dsAccumulator.accept(container, t);
          }
        }
      }
    };
    BinaryOperator<ConcurrentMap<K, A>> merger = new BinaryOperator<ConcurrentMap<K, A>>() {
      @Override
      public ConcurrentMap<K, A> apply(ConcurrentMap<K, A> a, ConcurrentMap<K, A> b) {
        for (Map.Entry<K, A> e : b.entrySet()) {
          A mine = a.get(e.getKey());
          a.put(e.getKey(), mine == null ? e.getValue() : dsCombiner.apply(mine, e.getValue()));
        }
        return a;
      }
    };
    if (downstream.characteristics().contains(Collector.Characteristics.IDENTITY_FINISH)) {
      return new Impl<T, ConcurrentMap<K, A>, M>(factory, accumulator, merger,
          Collectors.<ConcurrentMap<K, A>, M>castFinish(), CONCURRENT_ID);
    }
    return new Impl<T, ConcurrentMap<K, A>, M>(factory, accumulator, merger,
        new Function<ConcurrentMap<K, A>, M>() {
          @Override
          @SuppressWarnings("unchecked")
          public M apply(ConcurrentMap<K, A> m) {
            ((ConcurrentMap<K, Object>) (ConcurrentMap<K, ?>) m).replaceAll(
                new java.util.function.BiFunction<K, Object, Object>() {
                  @Override
                  public Object apply(K k, Object v) {
                    return dsFinisher.apply((A) v);
                  }
                });
            return (M) m;
          }
        }, CONCURRENT_NO_ID);
  }

  public static <T, K, U> Collector<T, ?, ConcurrentMap<K, U>> toConcurrentMap(
      Function<? super T, ? extends K> keyMapper, Function<? super T, ? extends U> valueMapper) {
    return toConcurrentMap(keyMapper, valueMapper, new BinaryOperator<U>() {
      @Override
      public U apply(U existing, U other) {
        throw new IllegalStateException("Duplicate key " + existing);
      }
    });
  }

  public static <T, K, U> Collector<T, ?, ConcurrentMap<K, U>> toConcurrentMap(
      Function<? super T, ? extends K> keyMapper, Function<? super T, ? extends U> valueMapper,
      BinaryOperator<U> mergeFunction) {
    return toConcurrentMap(keyMapper, valueMapper, mergeFunction,
        new Supplier<ConcurrentMap<K, U>>() {
          @Override
          public ConcurrentMap<K, U> get() {
            return new ConcurrentHashMap<K, U>();
          }
        });
  }

  /** Merges into one concurrent map shared by every thread. */
  public static <T, K, U, M extends ConcurrentMap<K, U>> Collector<T, ?, M> toConcurrentMap(
      final Function<? super T, ? extends K> keyMapper,
      final Function<? super T, ? extends U> valueMapper, final BinaryOperator<U> mergeFunction,
      Supplier<M> mapSupplier) {
    requireNonNull(keyMapper);
    requireNonNull(valueMapper);
    requireNonNull(mergeFunction);
    requireNonNull(mapSupplier);
    return new Impl<T, M, M>(mapSupplier, new BiConsumer<M, T>() {
      @Override
      public void accept(M m, T t) {
        m.merge(keyMapper.apply(t), valueMapper.apply(t), mergeFunction);
      }
    }, new BinaryOperator<M>() {
      @Override
      public M apply(M a, M b) {
        for (Map.Entry<K, U> e : b.entrySet()) {
          a.merge(e.getKey(), e.getValue(), mergeFunction);
        }
        return a;
      }
    }, Collectors.<M>castingIdentity(), CONCURRENT_ID);
  }

  public static <T> Collector<T, ?, IntSummaryStatistics> summarizingInt(
      final ToIntFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new Impl<T, IntSummaryStatistics, IntSummaryStatistics>(
        new Supplier<IntSummaryStatistics>() {
          @Override
          public IntSummaryStatistics get() {
            return new IntSummaryStatistics();
          }
        }, new BiConsumer<IntSummaryStatistics, T>() {
          @Override
          public void accept(IntSummaryStatistics s, T t) {
            s.accept(mapper.applyAsInt(t));
          }
        }, new BinaryOperator<IntSummaryStatistics>() {
          @Override
          public IntSummaryStatistics apply(IntSummaryStatistics a, IntSummaryStatistics b) {
            a.combine(b);
            return a;
          }
        }, Collectors.<IntSummaryStatistics>castingIdentity(), ID);
  }

  public static <T> Collector<T, ?, LongSummaryStatistics> summarizingLong(
      final ToLongFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new Impl<T, LongSummaryStatistics, LongSummaryStatistics>(
        new Supplier<LongSummaryStatistics>() {
          @Override
          public LongSummaryStatistics get() {
            return new LongSummaryStatistics();
          }
        }, new BiConsumer<LongSummaryStatistics, T>() {
          @Override
          public void accept(LongSummaryStatistics s, T t) {
            s.accept(mapper.applyAsLong(t));
          }
        }, new BinaryOperator<LongSummaryStatistics>() {
          @Override
          public LongSummaryStatistics apply(LongSummaryStatistics a, LongSummaryStatistics b) {
            a.combine(b);
            return a;
          }
        }, Collectors.<LongSummaryStatistics>castingIdentity(), ID);
  }

  public static <T> Collector<T, ?, DoubleSummaryStatistics> summarizingDouble(
      final ToDoubleFunction<? super T> mapper) {
    requireNonNull(mapper);
    return new Impl<T, DoubleSummaryStatistics, DoubleSummaryStatistics>(
        new Supplier<DoubleSummaryStatistics>() {
          @Override
          public DoubleSummaryStatistics get() {
            return new DoubleSummaryStatistics();
          }
        }, new BiConsumer<DoubleSummaryStatistics, T>() {
          @Override
          public void accept(DoubleSummaryStatistics s, T t) {
            s.accept(mapper.applyAsDouble(t));
          }
        }, new BinaryOperator<DoubleSummaryStatistics>() {
          @Override
          public DoubleSummaryStatistics apply(DoubleSummaryStatistics a,
              DoubleSummaryStatistics b) {
            a.combine(b);
            return a;
          }
        }, Collectors.<DoubleSummaryStatistics>castingIdentity(), ID);
  }
}

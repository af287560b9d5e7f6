package java.util.stream;

import java.util.Collections;
import java.util.EnumSet;
import java.util.Set;
import java.util.function.BiConsumer;
import java.util.function.BinaryOperator;
import java.util.function.Function;
import java.util.function.Supplier;

/** A mutable reduction: a container made, fed, merged and finished. */
public interface Collector<T, A, R> {
  Supplier<A> supplier();

  BiConsumer<A, T> accumulator();

  BinaryOperator<A> combiner();

  Function<A, R> finisher();

  Set<Characteristics> characteristics();

  static <T, R> Collector<T, R, R> of(Supplier<R> supplier, BiConsumer<R, T> accumulator,
      BinaryOperator<R> combiner, Characteristics... characteristics) {
    if (supplier == null || accumulator == null || combiner == null || characteristics == null) {
      throw new NullPointerException();
    }
    EnumSet<Characteristics> set = EnumSet.of(Characteristics.IDENTITY_FINISH, characteristics);
    return new Collectors.Impl<T, R, R>(supplier, accumulator, combiner,
        Collectors.<R>castingIdentity(), Collections.unmodifiableSet(set));
  }

  static <T, A, R> Collector<T, A, R> of(Supplier<A> supplier, BiConsumer<A, T> accumulator,
      BinaryOperator<A> combiner, Function<A, R> finisher, Characteristics... characteristics) {
    if (supplier == null || accumulator == null || combiner == null || finisher == null
        || characteristics == null) {
      throw new NullPointerException();
    }
    EnumSet<Characteristics> set = EnumSet.noneOf(Characteristics.class);
    Collections.addAll(set, characteristics);
    return new Collectors.Impl<T, A, R>(supplier, accumulator, combiner, finisher,
        Collections.unmodifiableSet(set));
  }

  /** Properties of a collector that let a stream take shortcuts. */
  enum Characteristics {
    CONCURRENT,
    UNORDERED,
    IDENTITY_FINISH
  }
}

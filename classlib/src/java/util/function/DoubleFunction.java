package java.util.function;

/** A function of one double argument. */
@FunctionalInterface
public interface DoubleFunction<R> {
  R apply(double value);
}

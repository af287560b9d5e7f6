package java.util.function;

/** A supplier of long values. */
@FunctionalInterface
public interface LongSupplier {
  long getAsLong();
}

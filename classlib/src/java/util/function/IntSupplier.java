package java.util.function;

/** A supplier of int values. */
@FunctionalInterface
public interface IntSupplier {
  int getAsInt();
}

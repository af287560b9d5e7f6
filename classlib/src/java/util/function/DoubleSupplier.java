package java.util.function;

/** A supplier of double values. */
@FunctionalInterface
public interface DoubleSupplier {
  double getAsDouble();
}

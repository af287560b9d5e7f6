package java.util.function;

/** A supplier of boolean values. */
@FunctionalInterface
public interface BooleanSupplier {
  boolean getAsBoolean();
}

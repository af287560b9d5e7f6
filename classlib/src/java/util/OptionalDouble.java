package java.util;

import java.util.function.Supplier;

/**
 * A double value that may be absent. The members that take the primitive consumer and supplier
 * interfaces wait for those interfaces.
 */
public final class OptionalDouble {
  private static final OptionalDouble EMPTY = new OptionalDouble(false, 0);

  private final boolean isPresent;
  private final double value;

  private OptionalDouble(boolean isPresent, double value) {
    this.isPresent = isPresent;
    this.value = value;
  }

  public static OptionalDouble empty() {
    return EMPTY;
  }

  public static OptionalDouble of(double value) {
    return new OptionalDouble(true, value);
  }

  public double getAsDouble() {
    if (!isPresent) {
      throw new NoSuchElementException("No value present");
    }
    return value;
  }

  public boolean isPresent() {
    return isPresent;
  }

  public double orElse(double other) {
    return isPresent ? value : other;
  }

  public <X extends Throwable> double orElseThrow(Supplier<X> exceptionSupplier) throws X {
    if (isPresent) {
      return value;
    }
    throw exceptionSupplier.get();
  }

  @Override
  public boolean equals(Object obj) {
    if (this == obj) {
      return true;
    }
    if (!(obj instanceof OptionalDouble)) {
      return false;
    }
    OptionalDouble other = (OptionalDouble) obj;
    return isPresent && other.isPresent ? Double.compare(value, other.value) == 0 : isPresent == other.isPresent;
  }

  @Override
  public int hashCode() {
    return isPresent ? Double.hashCode(value) : 0;
  }

  @Override
  public String toString() {
    return isPresent ? "OptionalDouble[" + value + "]" : "OptionalDouble.empty";
  }
}

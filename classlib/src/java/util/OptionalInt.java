package java.util;

import java.util.function.Supplier;

/**
 * An int value that may be absent. The members that take the primitive consumer and supplier
 * interfaces wait for those interfaces.
 */
public final class OptionalInt {
  private static final OptionalInt EMPTY = new OptionalInt(false, 0);

  private final boolean isPresent;
  private final int value;

  private OptionalInt(boolean isPresent, int value) {
    this.isPresent = isPresent;
    this.value = value;
  }

  public static OptionalInt empty() {
    return EMPTY;
  }

  public static OptionalInt of(int value) {
    return new OptionalInt(true, value);
  }

  public int getAsInt() {
    if (!isPresent) {
      throw new NoSuchElementException("No value present");
    }
    return value;
  }

  public boolean isPresent() {
    return isPresent;
  }

  public int orElse(int other) {
    return isPresent ? value : other;
  }

  public <X extends Throwable> int orElseThrow(Supplier<X> exceptionSupplier) throws X {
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
    if (!(obj instanceof OptionalInt)) {
      return false;
    }
    OptionalInt other = (OptionalInt) obj;
    return isPresent && other.isPresent ? value == other.value : isPresent == other.isPresent;
  }

  @Override
  public int hashCode() {
    return isPresent ? Integer.hashCode(value) : 0;
  }

  @Override
  public String toString() {
    return isPresent ? "OptionalInt[" + value + "]" : "OptionalInt.empty";
  }
}

package java.util;

import java.util.function.Supplier;

/**
 * A long value that may be absent. The members that take the primitive consumer and supplier
 * interfaces wait for those interfaces.
 */
public final class OptionalLong {
  private static final OptionalLong EMPTY = new OptionalLong(false, 0);

  private final boolean isPresent;
  private final long value;

  private OptionalLong(boolean isPresent, long value) {
    this.isPresent = isPresent;
    this.value = value;
  }

  public static OptionalLong empty() {
    return EMPTY;
  }

  public static OptionalLong of(long value) {
    return new OptionalLong(true, value);
  }

  public long getAsLong() {
    if (!isPresent) {
      throw new NoSuchElementException("No value present");
    }
    return value;
  }

  public boolean isPresent() {
    return isPresent;
  }

  public long orElse(long other) {
    return isPresent ? value : other;
  }

  public <X extends Throwable> long orElseThrow(Supplier<X> exceptionSupplier) throws X {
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
    if (!(obj instanceof OptionalLong)) {
      return false;
    }
    OptionalLong other = (OptionalLong) obj;
    return isPresent && other.isPresent ? value == other.value : isPresent == other.isPresent;
  }

  @Override
  public int hashCode() {
    return isPresent ? Long.hashCode(value) : 0;
  }

  @Override
  public String toString() {
    return isPresent ? "OptionalLong[" + value + "]" : "OptionalLong.empty";
  }
}

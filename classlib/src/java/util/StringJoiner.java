package java.util;

/** Builds text from parts between a prefix and a suffix, a delimiter between each two parts. */
public final class StringJoiner {
  private final String prefix;
  private final String delimiter;
  private final String suffix;
  // The parts joined so far, without prefix and suffix; null until the first add.
  private StringBuilder value;
  private String emptyValue;

  public StringJoiner(CharSequence delimiter) {
    this(delimiter, "", "");
  }

  public StringJoiner(CharSequence delimiter, CharSequence prefix, CharSequence suffix) {
    Objects.requireNonNull(prefix, "The prefix must not be null");
    Objects.requireNonNull(delimiter, "The delimiter must not be null");
    Objects.requireNonNull(suffix, "The suffix must not be null");
    this.prefix = prefix.toString();
    this.delimiter = delimiter.toString();
    this.suffix = suffix.toString();
    this.emptyValue = this.prefix + this.suffix;
  }

  public StringJoiner setEmptyValue(CharSequence emptyValue) {
    this.emptyValue =
        Objects.requireNonNull(emptyValue, "The empty value must not be null").toString();
    return this;
  }

  @Override
  public String toString() {
    if (value == null) {
      return emptyValue;
    }
    return prefix + value + suffix;
  }

  public StringJoiner add(CharSequence newElement) {
    if (value == null) {
      value = new StringBuilder();
    } else {
      value.append(delimiter);
    }
    value.append(newElement);
    return this;
  }

  public StringJoiner merge(StringJoiner other) {
    Objects.requireNonNull(other);
    if (other.value != null) {
      // Read first: other may be this joiner.
      String parts = other.value.toString();
      if (value == null) {
        value = new StringBuilder();
      } else {
        value.append(delimiter);
      }
      value.append(parts);
    }
    return this;
  }

  public int length() {
    return value == null
        ? emptyValue.length()
        : prefix.length() + value.length() + suffix.length();
  }
}

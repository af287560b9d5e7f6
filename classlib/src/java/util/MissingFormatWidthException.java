package java.util;

/** A format specifier whose flags need a width it does not give. */
public class MissingFormatWidthException extends IllegalFormatException {
  private final String specifier;

  public MissingFormatWidthException(String specifier) {
    if (specifier == null) {
      throw new NullPointerException();
    }
    this.specifier = specifier;
  }

  public String getFormatSpecifier() {
    return specifier;
  }

  @Override
  public String getMessage() {
    return specifier;
  }
}

package java.util;

/** An argument whose class the conversion cannot format. */
public class IllegalFormatConversionException extends IllegalFormatException {
  private final char conversion;
  private final Class<?> argumentClass;

  public IllegalFormatConversionException(char conversion, Class<?> argumentClass) {
    if (argumentClass == null) {
      throw new NullPointerException();
    }
    this.conversion = conversion;
    this.argumentClass = argumentClass;
  }

  public char getConversion() {
    return conversion;
  }

  public Class<?> getArgumentClass() {
    return argumentClass;
  }

  @Override
  public String getMessage() {
    return conversion + " != " + argumentClass.getName();
  }
}

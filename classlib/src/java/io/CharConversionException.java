package java.io;

/** Thrown when a character conversion fails. */
public class CharConversionException extends IOException {
  public CharConversionException() {}

  public CharConversionException(String s) {
    super(s);
  }
}

package java.lang;

/** A text could not be converted to a number. */
public class NumberFormatException extends IllegalArgumentException {
  public NumberFormatException() {
    super();
  }

  public NumberFormatException(String message) {
    super(message);
  }

  /** The exception for an input that is not a number in the expected form. */
  static NumberFormatException forInput(String text) {
    return forInput(text, 10);
  }

  /** The same, naming the radix when it is not 10. */
  static NumberFormatException forInput(String text, int radix) {
    return new NumberFormatException("For input string: \"" + text + "\""
        + (radix == 10 ? "" : " under radix " + radix));
  }
}

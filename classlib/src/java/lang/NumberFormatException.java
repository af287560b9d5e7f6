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
    return new NumberFormatException("For input string: \"" + text + "\"");
  }
}

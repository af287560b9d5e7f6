package java.util;

/** Thrown by Scanner when the next token does not match the expected type's syntax. */
public class InputMismatchException extends NoSuchElementException {
  public InputMismatchException() {
    super();
  }

  public InputMismatchException(String s) {
    super(s);
  }
}

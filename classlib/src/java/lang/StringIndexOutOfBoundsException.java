package java.lang;

/** A string was indexed outside its bounds. */
public class StringIndexOutOfBoundsException extends IndexOutOfBoundsException {
  public StringIndexOutOfBoundsException() {
    super();
  }

  public StringIndexOutOfBoundsException(int index) {
    super("String index out of range: " + index);
  }

  public StringIndexOutOfBoundsException(String message) {
    super(message);
  }
}

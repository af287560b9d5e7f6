package java.lang;

/** An array was indexed outside its bounds. */
public class ArrayIndexOutOfBoundsException extends IndexOutOfBoundsException {
  public ArrayIndexOutOfBoundsException() {
    super();
  }

  public ArrayIndexOutOfBoundsException(int index) {
    super("Array index out of range: " + index);
  }

  public ArrayIndexOutOfBoundsException(String message) {
    super(message);
  }
}

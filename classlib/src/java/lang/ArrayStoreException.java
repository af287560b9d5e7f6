package java.lang;

/** The ArrayStoreException of the platform's exception hierarchy. */
public class ArrayStoreException extends RuntimeException {
  public ArrayStoreException() {
    super();
  }

  public ArrayStoreException(String message) {
    super(message);
  }
}

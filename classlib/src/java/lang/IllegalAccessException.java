package java.lang;

/** The IllegalAccessException of the platform's exception hierarchy. */
public class IllegalAccessException extends ReflectiveOperationException {
  public IllegalAccessException() {
    super();
  }

  public IllegalAccessException(String message) {
    super(message);
  }
}

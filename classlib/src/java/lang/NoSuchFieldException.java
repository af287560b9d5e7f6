package java.lang;

/** The NoSuchFieldException of the platform's exception hierarchy. */
public class NoSuchFieldException extends ReflectiveOperationException {
  public NoSuchFieldException() {
    super();
  }

  public NoSuchFieldException(String message) {
    super(message);
  }
}

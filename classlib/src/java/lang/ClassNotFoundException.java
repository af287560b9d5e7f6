package java.lang;

/** A class of the given name could not be found. */
public class ClassNotFoundException extends ReflectiveOperationException {
  private Throwable ex;

  public ClassNotFoundException() {
    super((Throwable) null);
  }

  public ClassNotFoundException(String message) {
    super(message, null);
  }

  public ClassNotFoundException(String message, Throwable ex) {
    super(message, null);
    this.ex = ex;
  }

  public Throwable getException() {
    return ex;
  }

  @Override
  public Throwable getCause() {
    return ex;
  }
}

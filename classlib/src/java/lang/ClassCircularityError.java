package java.lang;

/** The ClassCircularityError of the platform's exception hierarchy. */
public class ClassCircularityError extends LinkageError {
  public ClassCircularityError() {
    super();
  }

  public ClassCircularityError(String message) {
    super(message);
  }
}

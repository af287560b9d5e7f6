package java.lang;

/** The CloneNotSupportedException of the platform's exception hierarchy. */
public class CloneNotSupportedException extends Exception {
  public CloneNotSupportedException() {
    super();
  }

  public CloneNotSupportedException(String message) {
    super(message);
  }
}

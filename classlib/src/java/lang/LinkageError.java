package java.lang;

/** The LinkageError of the platform's exception hierarchy. */
public class LinkageError extends Error {
  public LinkageError() {
    super();
  }

  public LinkageError(String message) {
    super(message);
  }

  public LinkageError(String message, Throwable cause) {
    super(message, cause);
  }
}

package java.util.concurrent;

/**
 * Thrown when a computation that completes a result or task ends by an exception; the cause is
 * that exception.
 */
public class CompletionException extends RuntimeException {
  private static final long serialVersionUID = 7830266012832686185L;

  protected CompletionException() {}

  protected CompletionException(String message) {
    super(message);
  }

  public CompletionException(String message, Throwable cause) {
    super(message, cause);
  }

  public CompletionException(Throwable cause) {
    super(cause);
  }
}

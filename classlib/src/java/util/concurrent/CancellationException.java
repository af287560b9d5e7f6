package java.util.concurrent;

/** Thrown when the result of a task that was cancelled is asked for. */
public class CancellationException extends IllegalStateException {
  private static final long serialVersionUID = -9202173006928992231L;

  public CancellationException() {}

  public CancellationException(String message) {
    super(message);
  }
}

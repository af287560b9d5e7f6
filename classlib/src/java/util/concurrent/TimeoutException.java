package java.util.concurrent;

/** Thrown when a blocking operation's time runs out. */
public class TimeoutException extends Exception {
  private static final long serialVersionUID = 1900926677490660714L;

  public TimeoutException() {}

  public TimeoutException(String message) {
    super(message);
  }
}

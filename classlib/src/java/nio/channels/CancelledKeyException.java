package java.nio.channels;

/** A selection key used after it was cancelled. */
public class CancelledKeyException extends IllegalStateException {
  private static final long serialVersionUID = -8438032138028814268L;

  public CancelledKeyException() {}
}

package java.nio.channels;

/** The thread was interrupted while blocked in an operation on the channel, which is now closed. */
public class ClosedByInterruptException extends AsynchronousCloseException {
  private static final long serialVersionUID = -4488191543534286750L;

  public ClosedByInterruptException() {}
}

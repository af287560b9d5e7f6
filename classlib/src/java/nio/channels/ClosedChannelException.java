package java.nio.channels;

/** An operation on a channel that is closed, or closed to that operation. */
public class ClosedChannelException extends java.io.IOException {
  private static final long serialVersionUID = 882777185433553857L;

  public ClosedChannelException() {}
}

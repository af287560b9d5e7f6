package java.nio.channels;

/** A connection attempt on a socket channel that already has one in progress. */
public class ConnectionPendingException extends IllegalStateException {
  private static final long serialVersionUID = 2008393366501760879L;

  public ConnectionPendingException() {}
}

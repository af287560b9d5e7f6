package java.nio.channels;

/** A connection finished on a socket channel with none in progress. */
public class NoConnectionPendingException extends IllegalStateException {
  private static final long serialVersionUID = -8296561183633134743L;

  public NoConnectionPendingException() {}
}

package java.nio.channels;

/** An operation on a server socket channel that is not yet bound. */
public class NotYetBoundException extends IllegalStateException {
  private static final long serialVersionUID = 4640999303950202242L;

  public NotYetBoundException() {}
}

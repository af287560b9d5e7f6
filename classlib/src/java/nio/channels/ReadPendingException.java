package java.nio.channels;

/** A read on an asynchronous channel that has one in progress. */
public class ReadPendingException extends IllegalStateException {
  private static final long serialVersionUID = 1986315242191227217L;

  public ReadPendingException() {}
}

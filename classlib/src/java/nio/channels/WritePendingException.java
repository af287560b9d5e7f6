package java.nio.channels;

/** A write on an asynchronous channel that has one in progress. */
public class WritePendingException extends IllegalStateException {
  private static final long serialVersionUID = 7031871839266032276L;

  public WritePendingException() {}
}

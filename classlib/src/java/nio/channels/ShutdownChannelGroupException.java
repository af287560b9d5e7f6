package java.nio.channels;

/** An operation on a channel group that is shut down. */
public class ShutdownChannelGroupException extends IllegalStateException {
  private static final long serialVersionUID = -3903801676350154157L;

  public ShutdownChannelGroupException() {}
}

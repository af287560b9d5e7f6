package java.nio.channels;

/** A channel group that another provider made. */
public class IllegalChannelGroupException extends IllegalArgumentException {
  private static final long serialVersionUID = -2495041211157744253L;

  public IllegalChannelGroupException() {}
}

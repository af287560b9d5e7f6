package java.util;

/** Thrown when a unicast event source is given a second listener. */
public class TooManyListenersException extends Exception {
  public TooManyListenersException() {
    super();
  }

  public TooManyListenersException(String s) {
    super(s);
  }
}

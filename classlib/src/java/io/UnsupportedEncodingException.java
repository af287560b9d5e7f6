package java.io;

/** The UnsupportedEncodingException of the platform's exception hierarchy. */
public class UnsupportedEncodingException extends IOException {
  public UnsupportedEncodingException() {
    super();
  }

  public UnsupportedEncodingException(String message) {
    super(message);
  }
}

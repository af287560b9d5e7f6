package java.util.zip;

/** The ZipException of the platform's exception hierarchy. */
public class ZipException extends java.io.IOException {
  public ZipException() {
    super();
  }

  public ZipException(String message) {
    super(message);
  }
}

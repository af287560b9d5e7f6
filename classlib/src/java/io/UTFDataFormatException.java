package java.io;

/** The UTFDataFormatException of the platform's exception hierarchy. */
public class UTFDataFormatException extends IOException {
  public UTFDataFormatException() {
    super();
  }

  public UTFDataFormatException(String message) {
    super(message);
  }
}

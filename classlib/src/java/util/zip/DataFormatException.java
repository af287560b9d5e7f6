package java.util.zip;

/** The DataFormatException of the platform's exception hierarchy. */
public class DataFormatException extends Exception {
  public DataFormatException() {
    super();
  }

  public DataFormatException(String message) {
    super(message);
  }
}

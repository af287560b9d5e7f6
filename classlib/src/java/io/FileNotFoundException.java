package java.io;

/** The FileNotFoundException of the platform's exception hierarchy. */
public class FileNotFoundException extends IOException {
  public FileNotFoundException() {
    super();
  }

  public FileNotFoundException(String message) {
    super(message);
  }
}

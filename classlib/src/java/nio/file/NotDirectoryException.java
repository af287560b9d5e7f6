package java.nio.file;

/** The file is not a directory. */
public class NotDirectoryException extends FileSystemException {
  private static final long serialVersionUID = -9011457427178200199L;

  public NotDirectoryException(String file) {
    super(file);
  }
}

package java.nio.file;

/** The target file exists. */
public class FileAlreadyExistsException extends FileSystemException {
  private static final long serialVersionUID = 7579540934498831181L;

  public FileAlreadyExistsException(String file) {
    super(file);
  }

  public FileAlreadyExistsException(String file, String other, String reason) {
    super(file, other, reason);
  }
}

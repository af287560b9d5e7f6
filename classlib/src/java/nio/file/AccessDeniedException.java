package java.nio.file;

/** The file system refused access to the file. */
public class AccessDeniedException extends FileSystemException {
  private static final long serialVersionUID = 4943049599949219617L;

  public AccessDeniedException(String file) {
    super(file);
  }

  public AccessDeniedException(String file, String other, String reason) {
    super(file, other, reason);
  }
}

package java.nio.file;

/** A file tree walk that follows links met a directory that is its own ancestor. */
public class FileSystemLoopException extends FileSystemException {
  private static final long serialVersionUID = 4843039591949217617L;

  public FileSystemLoopException(String file) {
    super(file);
  }
}

package java.nio.file;

import java.io.IOException;
import java.util.ConcurrentModificationException;

/** An I/O failure while iterating the entries of a directory. */
public final class DirectoryIteratorException extends ConcurrentModificationException {
  private static final long serialVersionUID = -6012699886086212874L;

  public DirectoryIteratorException(IOException cause) {
    super(java.util.Objects.requireNonNull(cause));
  }

  @Override
  public IOException getCause() {
    return (IOException) super.getCause();
  }
}

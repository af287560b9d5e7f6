package java.io;

import java.util.Objects;

/** An IOException carried as an unchecked exception; the cause is never null. */
public class UncheckedIOException extends RuntimeException {
  private static final long serialVersionUID = -8134305061645241065L;

  public UncheckedIOException(String message, IOException cause) {
    super(message, Objects.requireNonNull(cause));
  }

  public UncheckedIOException(IOException cause) {
    super(Objects.requireNonNull(cause));
  }

  @Override
  public IOException getCause() {
    return (IOException) super.getCause();
  }
}

package java.io;

/** The SyncFailedException of the platform's exception hierarchy. */
public class SyncFailedException extends IOException {
  public SyncFailedException(String message) {
    super(message);
  }
}

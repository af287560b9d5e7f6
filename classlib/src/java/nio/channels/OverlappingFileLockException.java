package java.nio.channels;

/** A lock that overlaps a region this runtime already locks, or waits to lock, in the file. */
public class OverlappingFileLockException extends IllegalStateException {
  private static final long serialVersionUID = 2047812138163068433L;

  public OverlappingFileLockException() {}
}

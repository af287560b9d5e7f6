package sun.nio.ch;

/** The status values channel natives answer instead of a count. */
final class IOStatus {
  static final int EOF = -1;
  static final int UNAVAILABLE = -2;
  static final int INTERRUPTED = -3;
  static final int UNSUPPORTED = -4;
  static final int THROWN = -5;
  static final int UNSUPPORTED_CASE = -6;

  private IOStatus() {}

  /** A count as the channel answers it: unavailable is nothing read. */
  static int normalize(int n) {
    return n == UNAVAILABLE ? 0 : n;
  }
}

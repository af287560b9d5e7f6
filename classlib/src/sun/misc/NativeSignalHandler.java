package sun.misc;

/** A handler outside Java: the default action (0) or ignoring the signal (1). */
final class NativeSignalHandler implements SignalHandler {
  private final long handler;

  long getHandler() {
    return handler;
  }

  NativeSignalHandler(long handler) {
    this.handler = handler;
  }

  public void handle(Signal sig) {
    handle0(sig.getNumber(), handler);
  }

  private static native void handle0(int number, long handler);
}

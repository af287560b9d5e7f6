package sun.misc;

/** The action taken for an operating-system signal. */
public interface SignalHandler {
  /** The operating system's default action. */
  SignalHandler SIG_DFL = new NativeSignalHandler(0);
  /** The signal is ignored. */
  SignalHandler SIG_IGN = new NativeSignalHandler(1);

  void handle(Signal sig);
}

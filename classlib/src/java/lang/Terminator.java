package java.lang;

import sun.misc.Signal;
import sun.misc.SignalHandler;

/** Ends the process through Shutdown.exit (status 128 + the number) on SIGINT, SIGTERM, SIGHUP. */
class Terminator {
  private static SignalHandler handler;

  static void setup() {
    if (handler != null) {
      return;
    }
    SignalHandler terminate = new SignalHandler() {
      public void handle(Signal sig) {
        Shutdown.exit(sig.getNumber() + 0200);
      }
    };
    handler = terminate;
    String[] names = {"INT", "TERM", "HUP"};
    for (String name : names) {
      try {
        Signal.handle(new Signal(name), terminate);
      } catch (IllegalArgumentException e) {
        // Java signals are off, or the signal is not this runtime's to handle.
      }
    }
  }
}

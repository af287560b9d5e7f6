package sun.misc;

import java.util.Hashtable;

/**
 * An operating-system signal by name ("HUP", "INT", "TERM", "BREAK"). Handlers installed with
 * {@link #handle} run on a new thread named after the signal, started by the runtime's "Signal
 * Dispatcher" thread.
 */
public final class Signal {
  private static final Hashtable<Signal, SignalHandler> handlers =
      new Hashtable<Signal, SignalHandler>(4);
  private static final Hashtable<Integer, Signal> signals = new Hashtable<Integer, Signal>(4);

  private final int number;
  private final String name;

  public Signal(String name) {
    if (name == null) {
      throw new NullPointerException("name");
    }
    this.name = name;
    this.number = findSignal(name);
    if (number < 0) {
      throw new IllegalArgumentException("Unknown signal: " + name);
    }
  }

  public int getNumber() {
    return number;
  }

  public String getName() {
    return name;
  }

  public boolean equals(Object other) {
    if (this == other) {
      return true;
    }
    if (!(other instanceof Signal)) {
      return false;
    }
    Signal signal = (Signal) other;
    return name.equals(signal.name) && number == signal.number;
  }

  public int hashCode() {
    return number;
  }

  public String toString() {
    return "SIG" + name;
  }

  /** Installs the handler and answers the one it replaces. */
  public static synchronized SignalHandler handle(Signal sig, SignalHandler handler)
      throws IllegalArgumentException {
    if (sig == null) {
      throw new NullPointerException("sig");
    }
    if (handler == null) {
      throw new NullPointerException("handler");
    }
    long newState = (handler instanceof NativeSignalHandler)
        ? ((NativeSignalHandler) handler).getHandler() : 2;
    long oldState = handle0(sig.number, newState);
    if (oldState == -1) {
      throw new IllegalArgumentException("Signal already used by VM or OS: " + sig);
    }
    signals.put(Integer.valueOf(sig.number), sig);
    synchronized (handlers) {
      SignalHandler oldHandler = handlers.get(sig);
      handlers.remove(sig);
      if (newState == 2) {
        handlers.put(sig, handler);
      }
      if (oldState == 0) {
        return SignalHandler.SIG_DFL;
      } else if (oldState == 1) {
        return SignalHandler.SIG_IGN;
      } else if (oldState == 2) {
        return oldHandler;
      }
      return new NativeSignalHandler(oldState);
    }
  }

  /** Raises the signal in this process; only a signal with a Java handler. */
  public static void raise(Signal sig) throws IllegalArgumentException {
    if (sig == null) {
      throw new NullPointerException("sig");
    }
    if (handlers.get(sig) == null) {
      throw new IllegalArgumentException("Unhandled signal: " + sig);
    }
    raise0(sig.number);
  }

  /** Called by the runtime's "Signal Dispatcher" thread for each signal handed to Java. */
  private static void dispatch(int number) {
    final Signal sig = signals.get(Integer.valueOf(number));
    if (sig == null) {
      return;
    }
    final SignalHandler handler = handlers.get(sig);
    if (handler == null) {
      return;
    }
    Runnable body = new Runnable() {
      public void run() {
        handler.handle(sig);
      }
    };
    new Thread(body, sig + " handler").start();
  }

  private static native int findSignal(String name);

  private static native long handle0(int number, long state);

  private static native void raise0(int number);
}
